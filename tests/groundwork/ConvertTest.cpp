/*
 * Checks the conversions between UTF-8, UTF-16 and code page 936, and the formatting of integers
 * as text. The two UTF tests run a table of named cases through one conversion each and print the
 * case name on a mismatch. Bad input is expected to give replacement characters in the result, not
 * an error.
 */
#include <gtest/gtest.h>

#include <zelvo/groundwork/UtilConvert.h>

namespace {

// The number of U+FFFD matters: a cut but valid start such as E4 B8 becomes one, while in ED A0 80
// the A0 may not follow ED, so each of the three bytes is replaced alone.
TEST(GroundworkUtf, Utf8ToUtf16NeverFails) {
  struct {
    const char* name;
    std::string in;
    std::u16string want;
  } cases[] = {
      {"ascii", "abc", u"abc"},
      {"two and three bytes", "\xC3\xA9\xE4\xB8\xAD", u"\u00e9\u4e2d"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"truncated at the end", "a\xE4\xB8", u"a\uFFFD"},
      {"truncated in the middle",
       "\xE4\xB8"
       "a",
       u"\uFFFDa"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead", "\xFF", u"\uFFFD"},
      {"embedded zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::Convert::Utf8ToUtf16(c.in), c.want) << c.name;
}

TEST(GroundworkUtf, Utf16ToUtf8ReplacesLoneSurrogates) {
  struct {
    const char* name;
    std::u16string in;
    std::string want;
  } cases[] = {
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high", std::u16string(1, u'\xD800') + u"x", "\xEF\xBF\xBDx"},
      {"lone low", std::u16string(1, u'\xDC00'), "\xEF\xBF\xBD"},
      {"high at the end", u"a" + std::u16string(1, u'\xDBFF'), "a\xEF\xBF\xBD"},
      {"cjk", u"\u6d88\u606f", "\xE6\xB6\x88\xE6\x81\xAF"},
      {"empty", u"", ""},
      {"ascii only", u"msgcenter_tabbutton", "msgcenter_tabbutton"},
      {"ascii, then two bytes", u"ab\u00e9c", "ab\xC3\xA9" "c"},
      {"ascii, then a pair", u"ab\U0001F600c", "ab\xF0\x9F\x98\x80" "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(Util::Convert::Utf16ToUtf8(c.in), c.want) << c.name;
}

TEST(GroundworkUtf, CodePage936BothWays) {
  const std::string gbk = "\xD6\xD0\xCE\xC4";  // the two characters for "Chinese" in GBK
  EXPECT_EQ(Util::Convert::Cp936ToUtf16(gbk), u"\u4e2d\u6587");
  EXPECT_EQ(Util::Convert::Utf16ToCp936(u"\u4e2d\u6587"), gbk);
  // Only the FF is replaced; the b after it must survive.
  EXPECT_EQ(Util::Convert::Cp936ToUtf16("a\xFF"
                                        "b"),
            u"a\uFFFDb");
  // The surrogate pair is one character, so it gives one question mark, not two.
  EXPECT_EQ(Util::Convert::Utf16ToCp936(u"a\U0001F600b"), "a?b");  // no GBK form
}

TEST(GroundworkUtf, NumberToTextShowsTheNumber) {
  EXPECT_EQ(Util::Convert::NumberToText(DWORD{12345}), u"12345");
  EXPECT_EQ(Util::Convert::NumberToText(-5), u"-5");
  // Above 2147483647, so narrowing to a signed 32-bit type would show.
  EXPECT_EQ(Util::Convert::NumberToText(std::uint64_t{4000000000u}), u"4000000000");
}

}  // namespace
