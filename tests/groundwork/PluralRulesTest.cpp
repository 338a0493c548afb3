// The bundle's plural forms against ICU's plural rules (CLDR's), for every
// locale the platform knows: the texts choose their forms without loading ICU,
// and must choose exactly what it would.
#include <gtest/gtest.h>
#include <unicode/upluralrules.h>

#include <string>
#include <vector>

#include <zelvo/groundwork/KVI18N.h>
#include <zelvo/groundwork/KVStringBundle.h>

namespace {

// The counts where rules differ: the small ones whole, and around each power
// of ten and whole millions, each also negative. ICU takes a double, which
// holds every whole count only up to 2^53: past that it is not told the count
// itself, so the two are compared up to there (far past any count a text shows).
std::vector<long long> Counts() {
  constexpr long long kExactInDouble = 1LL << 53;
  std::vector<long long> counts;
  for (long long n = 0; n <= 1200; ++n) counts.push_back(n);
  for (long long power = 1000; power <= 1000000000000000LL; power *= 10)
    for (long long k : {1LL, 2LL, 3LL, 5LL, 11LL, 21LL})
      for (long long d = -25; d <= 25; ++d)
        if (power * k + d <= kExactInDouble) counts.push_back(power * k + d);
  const std::size_t positive = counts.size();
  for (std::size_t i = 0; i < positive; ++i) counts.push_back(-counts[i]);
  return counts;
}

// Categories are ASCII words.
std::string IcuCategory(UPluralRules* rules, long long count) {
  UChar keyword[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uplrules_select(rules, static_cast<double>(count), keyword, 16, &status);
  if (U_FAILURE(status) || length <= 0 || length >= 16) return "(failed)";
  return std::string(keyword, keyword + length);
}

TEST(GroundworkBundle, PluralCategoriesAreIcusForEveryKnownLocale) {
  // Each form says its category, so the text chosen is the category itself.
  const std::string texts =
      "Count.zero=zero\nCount.one=one\nCount.two=two\nCount.few=few\nCount.many=many\nCount.other=other\n";
  const std::vector<long long> counts = Counts();
  int locales = 0;
  for (DWORD lcid = 1; lcid <= 0xFFFF; ++lcid) {
    const std::string name = KVI18N::LocaleNameFromLCID(lcid);
    if (name.empty()) continue;
    ++locales;
    UErrorCode status = U_ZERO_ERROR;
    UPluralRules* rules = uplrules_open(name.c_str(), &status);
    ASSERT_TRUE(U_SUCCESS(status)) << name;
    ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"plural", texts.data(), texts.size(), nullptr, 0, lcid), S_OK);
    int wrong = 0;
    for (long long count : counts) {
      const std::string got = KVStringBundle::LoadPluralStringW(u"plural:Count", count).ToUtf8();
      const std::string want = IcuCategory(rules, count);
      if (got != want && ++wrong <= 5) {
        ADD_FAILURE() << name << " (" << lcid << ") " << count << ": " << got << ", ICU says " << want;
      }
    }
    uplrules_close(rules);
  }
  KVStringBundle::UnloadBundle(u"plural");
  EXPECT_GT(locales, 0) << "the platform knows no locale";
}

}  // namespace
