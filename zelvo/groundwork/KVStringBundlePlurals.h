// The plural category of a count in the languages the platform knows (the
// locales of KVI18N), by CLDR's rules. Counts are whole numbers, so only the
// integer side of each rule applies, and that fits in a few lines a language:
// the texts need no large library loaded to choose "1 day" or "2 days".
#pragma once

#include <zelvo/groundwork/KVTypes.h>

namespace groundwork {

class PluralRules {
 public:
  // A locale id KVI18N does not know (0 among them) has only "other".
  explicit PluralRules(DWORD lcid);

  // "zero", "one", "two", "few", "many" or "other"; a negative count takes
  // the category of its size.
  const char16_t* Category(long long count) const;

 private:
  using Rule = const char16_t* (*)(unsigned long long n);
  Rule rule_;
};

}  // namespace groundwork
