/*
 * Names the plural form that a count takes in a locale. The PluralRules constructor turns the
 * locale id into a name through KVI18N and picks one rule function from a table; Category then
 * calls it with the size of the count. The rules keep no state and return string literals, so
 * nothing has to be freed, and KVStringBundle appends the result to a key, as in "KEY.few".
 */
#include "KVStringBundlePlurals.h"

#include <string>
#include <string_view>

#include <zelvo/groundwork/KVI18N.h>

namespace groundwork {
namespace {

bool In(unsigned long long n, unsigned long long low, unsigned long long high) {
  return n >= low && n <= high;
}

const char16_t* OtherOnly(unsigned long long) {
  return u"other";
}

const char16_t* OneForOne(unsigned long long n) {
  return n == 1 ? u"one" : u"other";
}

// French and Brazilian Portuguese: 0 and 1 are singular.
const char16_t* OneForZeroAndOne(unsigned long long n) {
  return n <= 1 ? u"one" : u"other";
}

// Languages with a form for whole millions ("de millions").
const char16_t* Millions(unsigned long long n, const char16_t* (*small)(unsigned long long)) {
  // Zero divides evenly too, so it is kept out. 2000000 gives "many", while 1500000 goes on to the
  // small rule.
  if (n != 0 && n % 1000000 == 0) return u"many";
  return small(n);
}

const char16_t* OneForOneOrMillions(unsigned long long n) {
  return Millions(n, OneForOne);
}

const char16_t* OneForZeroAndOneOrMillions(unsigned long long n) {
  return Millions(n, OneForZeroAndOne);
}

// Russian and Ukrainian: by the last digit, 11 to 14 apart.
const char16_t* EastSlavic(unsigned long long n) {
  // 21 gives "one" and 22 "few", but 11 and 12 both give "many".
  const unsigned long long last = n % 10, lastTwo = n % 100;
  if (last == 1 && lastTwo != 11) return u"one";
  if (In(last, 2, 4) && !In(lastTwo, 12, 14)) return u"few";
  return u"many";
}

const char16_t* Polish(unsigned long long n) {
  // Only 1 itself is "one" here: 21 gives "many", where EastSlavic gives "one".
  if (n == 1) return u"one";
  const unsigned long long last = n % 10, lastTwo = n % 100;
  if (In(last, 2, 4) && !In(lastTwo, 12, 14)) return u"few";
  return u"many";
}

const char16_t* Czech(unsigned long long n) {
  if (n == 1) return u"one";
  // Compares the whole number, not its last digit, so 22 gives "other".
  return In(n, 2, 4) ? u"few" : u"other";
}

const char16_t* Arabic(unsigned long long n) {
  if (n == 0) return u"zero";
  if (n == 1) return u"one";
  if (n == 2) return u"two";
  // 103 gives "few" and 111 "many", while 100, 101 and 102 are left for "other".
  const unsigned long long lastTwo = n % 100;
  if (In(lastTwo, 3, 10)) return u"few";
  return In(lastTwo, 11, 99) ? u"many" : u"other";
}

const char16_t* Hebrew(unsigned long long n) {
  if (n == 1) return u"one";
  return n == 2 ? u"two" : u"other";
}

struct LanguageRule {
  std::string_view name;  // a language, or language_TERRITORY where the territory differs
  const char16_t* (*rule)(unsigned long long);
};

// The territory's own entry first, then its language.
constexpr LanguageRule kRules[] = {
    {"zh", OtherOnly},
    {"ja", OtherOnly},
    {"ko", OtherOnly},
    {"th", OtherOnly},
    {"vi", OtherOnly},
    {"id", OtherOnly},
    {"en", OneForOne},
    {"de", OneForOne},
    {"nl", OneForOne},
    {"sv", OneForOne},
    {"da", OneForOne},
    {"fi", OneForOne},
    {"nb", OneForOne},
    {"tr", OneForOne},
    {"hu", OneForOne},
    {"el", OneForOne},
    {"es", OneForOneOrMillions},
    {"it", OneForOneOrMillions},
    {"pt_BR", OneForZeroAndOneOrMillions},
    {"pt", OneForOneOrMillions},
    {"fr", OneForZeroAndOneOrMillions},
    {"ru", EastSlavic},
    {"uk", EastSlavic},
    {"pl", Polish},
    {"cs", Czech},
    {"ar", Arabic},
    {"he", Hebrew},
};

}  // namespace

// OtherOnly stays in place for an id without a name, such as 0, so rule_ can always be called.
PluralRules::PluralRules(DWORD lcid) : rule_(OtherOnly) {
  const std::string name = KVI18N::LocaleNameFromLCID(lcid);
  if (name.empty()) return;
  const std::string_view language = std::string_view(name).substr(0, name.find('_'));
  // The full name is tried against the whole table before the language. 1046 finds "pt_BR" itself,
  // while 2070 is "pt_PT", has no entry and takes the rule of "pt".
  for (std::string_view wanted : {std::string_view(name), language})
    for (const auto& r : kRules)
      if (r.name == wanted) {
        rule_ = r.rule;
        return;
      }
}

const char16_t* PluralRules::Category(long long count) const {
  // The size taken without negating the type's least value, which has no positive.
  const unsigned long long n =
      count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
  // The sign plays no part, so -1 gets the same form as 1.
  return rule_(n);
}

}  // namespace groundwork
