/*
 * Checks KVFormatW, which fills printf-style UTF-16 formats by the type each argument really has,
 * not by the type the conversion letter claims. The tables run from matching arguments through
 * mismatched, missing and surplus ones, and a last test bounds the width.
 */
#include <gtest/gtest.h>

#include <zelvo/groundwork/CKVStringW.h>

namespace {

struct FormatCase {
  const char* name;
  std::u16string got;
  std::u16string want;
};

TEST(GroundworkFormat, ConversionsTakeEachArgumentAtItsOwnWidth) {
  // Above INT_MAX, so a signed 32-bit reading would print a negative number.
  const DWORD big = 4000000000u;
  const std::u16string text = u"text";
  // The argument's own width decides: -1 under %u is 4294967295, the 32-bit value, and %lu takes a
  // 32-bit DWORD without reading past it. Narrow text is taken as UTF-8, so the bytes C3 A9 become
  // one character.
  const FormatCase cases[] = {
      {"lu with a 32-bit value", KVFormatW(u"(%lu)", DWORD{12345}), u"(12345)"},
      {"lu with a value above INT_MAX", KVFormatW(u"%lu", big), u"4000000000"},
      {"d negative", KVFormatW(u"%d", -42), u"-42"},
      {"u of a negative 32-bit value", KVFormatW(u"%u", -1), u"4294967295"},
      {"x of a negative 32-bit value", KVFormatW(u"%x", -1), u"ffffffff"},
      {"X", KVFormatW(u"%X", 0xBEEFu), u"BEEF"},
      {"zero padded", KVFormatW(u"%02d:%02d", 5, 7), u"05:07"},
      {"negative zero padded", KVFormatW(u"%05d", -42), u"-0042"},
      {"left aligned", KVFormatW(u"[%-4d]", 7), u"[7   ]"},
      {"percent", KVFormatW(u"100%%"), u"100%"},
      {"64-bit", KVFormatW(u"%llu", std::uint64_t{18446744073709551615u}), u"18446744073709551615"},
      {"s UTF-16 pointer", KVFormatW(u"<%s>", u"wide"), u"<wide>"},
      {"s u16string", KVFormatW(u"<%s>", text), u"<text>"},
      {"s UTF-8", KVFormatW(u"<%s>", "caf\xC3\xA9"), u"<caf\u00e9>"},
      {"s precision", KVFormatW(u"%.2s", u"abcdef"), u"ab"},
      {"s width", KVFormatW(u"%5s|", u"ab"), u"   ab|"},
      {"c", KVFormatW(u"%c%c", u'o', 'k'), u"ok"},
      {"f", KVFormatW(u"%.2f", 3.14159), u"3.14"},
      {"hash x", KVFormatW(u"%#x", 255), u"0xff"},
      {"plus", KVFormatW(u"%+d", 5), u"+5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(GroundworkFormat, MismatchesAreFormattedAsBestTheyCanBe) {
  // A conversion that cannot be served is written out as it stands and uses up no argument: in
  // "%k%d" the 3 goes to %d, giving "%k3".
  const FormatCase cases[] = {
      {"number for s", KVFormatW(u"%s", 42), u"42"},
      {"text for d", KVFormatW(u"%d", u"seven"), u"seven"},
      {"missing argument stays", KVFormatW(u"%d and %s", 1), u"1 and %s"},
      {"extra arguments ignored", KVFormatW(u"%d", 1, 2, 3), u"1"},
      {"null text", KVFormatW(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {"unknown conversion stays", KVFormatW(u"%k%d", 3), u"%k3"},
      {"lone percent at the end", KVFormatW(u"50%"), u"50%"},
      {"float for d", KVFormatW(u"%d", 2.5), u"2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(GroundworkFormat, AbsurdWidthIsBounded) {
  // Taken literally, the width would ask for almost a billion characters. The bound must cut the
  // padding and not the value, hence the check that the digit still ends the text.
  std::u16string out = KVFormatW(u"%999999999d", 1);
  EXPECT_LE(out.size(), 4096u);
  EXPECT_EQ(out.back(), u'1');
}

}  // namespace
