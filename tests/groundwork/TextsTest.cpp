/*
 * Follows a display text from the locale to the finished string. The environment or a configured
 * default gives a locale id, KVI18N loads the files named by such ids, KVStringBundle parses them
 * and answers by key or plural form, and CFmtString fills in named values. Bundles and environment
 * variables belong to the whole process, so the bundle tests unload what they loaded and the
 * locale tests set the variables they depend on first.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <zelvo/groundwork/CFmtString.h>
#include <zelvo/groundwork/KVI18N.h>
#include <zelvo/groundwork/KVStringBundle.h>

#include "TestPrint.h"
#include "support/TempDir.h"

namespace {

TEST(GroundworkFmtString, ReplacesNamedPlaceholders) {
  CFmtString fmt;
  fmt.PropertyDWord(u"COUNT", 3, u"%lu");
  fmt.PropertyStr(u"APPNAME", u"Notes");
  // The sign counts towards the width: -2 already fills two places, so %02d adds no zero.
  fmt.PropertyLong(u"DAY", -2, u"%02d");
  fmt.PropertyDWord(u"HEX", 255, u"%X");
  // A doubled brace writes one brace and leaves the name after it alone. A single brace that
  // starts no known name is kept, and scanning goes on behind it, so "open { and {COUNT}" still
  // gets its 3. Names are matched by case.
  struct {
    const char16_t* tmpl;
    const char16_t* want;
  } cases[] = {
      {u"{APPNAME} has {COUNT} new", u"Notes has 3 new"},
      {u"{COUNT}{COUNT}", u"33"},
      {u"{DAY} {HEX}", u"-2 FF"},
      {u"{UNKNOWN} stays", u"{UNKNOWN} stays"},
      {u"{{COUNT} is written as it is", u"{COUNT} is written as it is"},
      {u"open { and {COUNT}", u"open { and 3"},
      {u"no close {COUNT", u"no close {COUNT"},
      {u"{count} is another name", u"{count} is another name"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt.DoFormat(c.tmpl), c.want) << CKVStringW(c.tmpl).ToUtf8();
  fmt.PropertyStr(u"APPNAME", u"Mail");  // set again: replaced
  EXPECT_EQ(fmt.DoFormat(u"{APPNAME}"), u"Mail");
  EXPECT_TRUE(fmt.DoFormat(nullptr).IsEmpty());
}

TEST(GroundworkBundle, ParsesWellFormedTextAndRejectsTheRest) {
  // The parse is all or nothing: "A=1" followed by a bad line reports 0 entries, not 1. Error
  // lines count from 1, and 0 means no error. A last line without a line break is accepted, as the
  // byte order mark row shows; its literal is split because "\xBFA" would be read as one longer
  // hex escape.
  struct {
    const char* name;
    std::string text;
    HRESULT hr;
    int entries;
    int errorLine;
  } cases[] = {
      {"keys, comments, blanks", "# c\n\nA=1\r\n  B = two words  \n", S_OK, 2, 0},
      {"escapes", "A=line\\nnext\\t\\\\\\s\n", S_OK, 1, 0},
      {"empty value", "A=\n", S_OK, 1, 0},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "A=1",
       S_OK, 1, 0},
      {"no equals sign", "A=1\nB\n", KV_E_BADFORMAT, 0, 2},
      {"empty key", "=x\n", KV_E_BADFORMAT, 0, 1},
      {"space in key", "A B=x\n", KV_E_BADFORMAT, 0, 1},
      {"unknown escape", "A=\\q\n", KV_E_BADFORMAT, 0, 1},
      {"backslash at the end", "A=x\\\n", KV_E_BADFORMAT, 0, 1},
      {"invalid UTF-8", "A=\xC3\x28\n", KV_E_BADFORMAT, 0, 1},
      {"duplicate key", "A=1\nA=2\n", KV_E_BADFORMAT, 0, 2},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that both results are written on success as well as on failure.
    int entries = -1, line = -1;
    EXPECT_EQ(KVStringBundle::ParseBundleText(c.text.data(), c.text.size(), &entries, &line), c.hr) << c.name;
    EXPECT_EQ(entries, c.entries) << c.name;
    EXPECT_EQ(line, c.errorLine) << c.name;
  }
}

TEST(GroundworkBundle, LoadStringFindsKeysByBundleWithFallback) {
  std::string main = "Time_Item_Now=just now\nESCAPED=a\\nb\n";
  // The repeated key must lose to the main texts; the other one is found only because the fallback
  // is asked key by key.
  std::string fallback = "Time_Item_Now=ignored\nOnlyFallback=from default\n";
  ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"platform", main.data(), main.size(), fallback.data(),
                                            fallback.size()),
            S_OK);
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:Time_Item_Now"), u"just now");
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:OnlyFallback"), u"from default");
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:ESCAPED"), u"a\nb");
  // Without a bundle name the key is still found, while a wrong bundle name two lines down finds
  // nothing and does not search the other bundles.
  EXPECT_EQ(KVStringBundle::LoadStringW(u"Time_Item_Now"), u"just now");
  EXPECT_TRUE(KVStringBundle::LoadStringW(u"platform:Unknown").IsEmpty());
  EXPECT_TRUE(KVStringBundle::LoadStringW(u"other:Time_Item_Now").IsEmpty());
  EXPECT_TRUE(KVStringBundle::LoadStringW(nullptr).IsEmpty());

  std::string bad = "broken line\n";
  // A load that fails must leave the loaded bundle as it was, so the new texts may take its place
  // only once they have parsed completely.
  EXPECT_EQ(KVStringBundle::LoadBundleTexts(u"platform", bad.data(), bad.size(), nullptr, 0), KV_E_BADFORMAT);
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:Time_Item_Now"), u"just now");  // the old texts stay
  KVStringBundle::UnloadBundle(u"platform");
  EXPECT_TRUE(KVStringBundle::LoadStringW(u"platform:Time_Item_Now").IsEmpty());
}

TEST(GroundworkBundle, PluralFormsFollowTheLocaleRules) {
  // One rule a row: English one/other, Chinese a single form, Russian
  // one/few/many (a language that does not end at two forms), no locale.
  const std::string english = "Days.one={N} day\nDays.other={N} days\n";
  const std::string chinese = "Days={N}\xE5\xA4\xA9\n";
  const std::string russian = "Days.one=one\nDays.few=few\nDays.many=many\nDays.other=other\n";
  // Russian goes by the last digits: 21 ends in 1 and is "one", but 11 is "many"; 3 is "few" and 5
  // is "many". English takes "one" for 1 alone, so 21 is "other". With locale 0 or an unknown id
  // even 1 takes "other". The Chinese texts have only the bare key, which serves every count. {N}
  // stays in the result, since choosing a form does not fill it in.
  struct {
    const char* name;
    const std::string* texts;
    DWORD locale;
    long long count;
    std::u16string want;
  } cases[] = {
      {"English 1", &english, 1033, 1, u"{N} day"},      {"English 0", &english, 1033, 0, u"{N} days"},
      {"English 2", &english, 1033, 2, u"{N} days"},     {"English 21", &english, 1033, 21, u"{N} days"},
      {"Chinese 1", &chinese, 2052, 1, u"{N}\u5929"},     {"Chinese 2", &chinese, 2052, 2, u"{N}\u5929"},
      {"Russian 1", &russian, 1049, 1, u"one"},          {"Russian 21", &russian, 1049, 21, u"one"},
      {"Russian 3", &russian, 1049, 3, u"few"},          {"Russian 5", &russian, 1049, 5, u"many"},
      {"Russian 11", &russian, 1049, 11, u"many"},       {"no locale 1", &english, 0, 1, u"{N} days"},
      {"unknown locale 1", &english, 9999, 1, u"{N} days"},
  };
  for (const auto& c : cases) {
    // Loading under the same name replaces the previous row's texts and its plural rules.
    ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"plural", c.texts->data(), c.texts->size(), nullptr, 0, c.locale),
              S_OK);
    EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"plural:Days", c.count), c.want) << c.name;
  }
  KVStringBundle::UnloadBundle(u"plural");
}

TEST(GroundworkBundle, PluralFormsStayInOneLanguage) {
  // English main texts with a fallback in Chinese: a key only Chinese has is
  // taken whole from the Chinese texts, with Chinese rules; a form English
  // lacks falls back to its own "other", never to the Chinese text.
  const std::string main = "Days.one=a day\nDays.other=days\nHours.other=hours\n";
  // Hours.one is a trap: a search that went form by form through both texts would answer H1 for a
  // count of 1.
  const std::string fallback = "Days=D\nHours.one=H1\nMonths=M\n";
  ASSERT_EQ(KVStringBundle::LoadBundleTexts(u"plural", main.data(), main.size(), fallback.data(), fallback.size(),
                                            1033, 2052),
            S_OK);
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"plural:Days", 1), u"a day");
  // English rules ask for "one", the main texts have no Hours.one, and the search ends at their
  // Hours.other.
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"plural:Hours", 1), u"hours");
  // Only the fallback has this key, and only in its bare form, which then serves as the single
  // form.
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"plural:Months", 1), u"M");
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"Days", 2), u"days") << "without a bundle name";
  EXPECT_TRUE(KVStringBundle::LoadPluralStringW(u"plural:Unknown", 1).IsEmpty());
  EXPECT_TRUE(KVStringBundle::LoadPluralStringW(nullptr, 1).IsEmpty());
  EXPECT_EQ(KVStringBundle::LoadStringW(u"plural:Days.one"), u"a day") << "forms are plain keys to LoadStringW";
  KVStringBundle::UnloadBundle(u"plural");
}

TEST(GroundworkI18N, LocaleIdFromTheEnvironment) {
  // LC_ALL outranks LC_MESSAGES, which outranks LANG, and an empty value counts as unset, so the
  // row with two empty strings reaches zh_TW. The encoding after the dot is ignored. An unknown
  // country falls back to its language (fr_XX gives 1036), while C, POSIX, an unknown language or
  // no variable gives 2052.
  struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    DWORD want;
  } cases[] = {
      {nullptr, nullptr, "zh_CN.UTF-8", 2052},
      {nullptr, nullptr, "en_US.UTF-8", 1033},
      {nullptr, "de_DE.UTF-8", "zh_CN.UTF-8", 1031},
      {"ja_JP.UTF-8", "de_DE", "zh_CN", 1041},
      {"", "", "zh_TW", 1028},
      {nullptr, nullptr, "C", 2052},
      {nullptr, nullptr, "POSIX", 2052},
      {nullptr, nullptr, "fr_XX", 1036},  // the language alone is known
      {nullptr, nullptr, "xx_YY", 2052},
      {nullptr, nullptr, nullptr, 2052},
  };
  for (const auto& c : cases) {
    // Null removes the variable and an empty string sets it to empty, so the rows can tell the two
    // apart.
    auto set = [](const char* var, const char* value) {
      if (value)
        setenv(var, value, 1);
      else
        unsetenv(var);
    };
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    // The variables change with each row, so GetLCID has to read them anew on each call.
    EXPECT_EQ(KVI18N::GetLCID(), c.want) << (c.lang ? c.lang : "(no LANG)");
  }
  // A hyphen is taken as well as an underscore. The name lookup itself has no default: an empty
  // name gives 0, and 2052 comes in only with GetLCID.
  EXPECT_EQ(KVI18N::LCIDFromLocaleName("pt-BR"), 1046u);
  EXPECT_EQ(KVI18N::LCIDFromLocaleName(""), 0u);
}

// Gives each test a temporary folder for bundle files, English as the user's locale and 2052 as
// the configured default. The bundle outlives the fixture unless TearDown unloads it.
class GroundworkI18NConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both outrank LANG, so a value left by the machine or an earlier test would hide the locale
    // set below.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);
    Util::Data::CreateKVData(config.Put());
    config->SetString(u"path", u"");
    config->SetString(u"default", u"2052");
  }
  void TearDown() override { KVStringBundle::UnloadBundle(u"platform"); }
  // The folder is given with an OSRoot: prefix and backslashes, while the tests write the same
  // files with forward slashes, so loading depends on the path being mapped.
  CKVStringW Folder() const { return CKVStringW::FromUtf8("OSRoot:" + dir.Path()) + u"\\Bundle\\I18N\\"; }
  TempDir dir;
  ComPtr<IKVData> config;
};

TEST_F(GroundworkI18NConfig, UserLocaleFirstThenTheDefaultLocaleKeyByKey) {
  dir.Write("Bundle/I18N/1033.txt", "Greeting=Hello\n");
  dir.Write("Bundle/I18N/2052.txt", "Greeting=\xE4\xBD\xA0\xE5\xA5\xBD\nOnlyChinese=\xE4\xB8\xAD\n");
  ASSERT_TRUE(KVI18N::SetConfigByKVData(u"platform", Folder(), config.Get()));
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:Greeting"), u"Hello");
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:OnlyChinese"), u"\u4e2d");
}

TEST_F(GroundworkI18NConfig, EachFileTakesItsLocaleRules) {
  // English the user's locale, Chinese the default: "1 day" in English; a key
  // only Chinese has keeps its single form for 1.
  dir.Write("Bundle/I18N/1033.txt", "Days.one=day\nDays.other=days\n");
  // Chinese rules know only "other", so Hours.one must not be chosen for 1, although the key is
  // there.
  dir.Write("Bundle/I18N/2052.txt", "Days=D\nHours=H\nHours.one=wrong\n");
  ASSERT_TRUE(KVI18N::SetConfigByKVData(u"platform", Folder(), config.Get()));
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"platform:Days", 1), u"day");
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"platform:Days", 2), u"days");
  EXPECT_EQ(KVStringBundle::LoadPluralStringW(u"platform:Hours", 1), u"H");
  EXPECT_EQ(KVI18N::LocaleNameFromLCID(2052), "zh_CN");
  EXPECT_EQ(KVI18N::LocaleNameFromLCID(0), "");
}

TEST_F(GroundworkI18NConfig, MissingOrMalformedFiles) {
  EXPECT_FALSE(KVI18N::SetConfigByKVData(u"platform", Folder(), config.Get()));  // neither file
  // A malformed file for the user's locale counts like a missing one: the default locale's texts
  // still load and the call succeeds.
  dir.Write("Bundle/I18N/1033.txt", "not a bundle line\n");
  dir.Write("Bundle/I18N/2052.txt", "Greeting=default text\n");
  ASSERT_TRUE(KVI18N::SetConfigByKVData(u"platform", Folder(), config.Get()));
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:Greeting"), u"default text");
  EXPECT_FALSE(KVI18N::SetConfigByKVData(u"platform", nullptr, config.Get()));
}

TEST_F(GroundworkI18NConfig, DefaultLocaleByNameAndWithoutConfiguration) {
  // No 1041.txt is ever written, so the texts can come only from the default locale, here given by
  // name instead of by number.
  setenv("LANG", "ja_JP.UTF-8", 1);
  dir.Write("Bundle/I18N/1033.txt", "Greeting=Hello\n");
  config->SetString(u"default", u"en_US");
  ASSERT_TRUE(KVI18N::SetConfigByKVData(u"platform", Folder(), config.Get()));
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:Greeting"), u"Hello");
  // Without this, the English text loaded above could still answer if the next load failed.
  KVStringBundle::UnloadBundle(u"platform");
  dir.Write("Bundle/I18N/2052.txt", "Greeting=你好\n");
  ASSERT_TRUE(KVI18N::SetConfigByKVData(u"platform", Folder(), nullptr));  // 2052 when nothing says
  EXPECT_EQ(KVStringBundle::LoadStringW(u"platform:Greeting"), u"你好");
}

}  // namespace
