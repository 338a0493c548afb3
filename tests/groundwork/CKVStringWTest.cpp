/*
 * Checks the UTF-16 string class CKVStringW and the BSTR holder CKVBSTR through their results:
 * text, lengths, counts and comparisons. The cases lean towards the edges, such as null text,
 * counts out of range, and arguments that point into the string being changed.
 */
#include <gtest/gtest.h>

#include <zelvo/groundwork/CKVBSTR.h>
#include <zelvo/groundwork/CKVStringW.h>

#include "TestPrint.h"

namespace {

TEST(GroundworkString, ReplaceReplacesEveryOccurrenceAndCounts) {
  struct Case {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    const char16_t* want;
    int count;
  } cases[] = {
      {u"a-b-c", u"-", u"+", u"a+b+c", 2}, {u"aaaa", u"aa", u"b", u"bb", 2},
      {u"abc", u"x", u"y", u"abc", 0},     {u"abc", u"", u"y", u"abc", 0},
      {u"abc", u"b", u"", u"ac", 1},       {u"{N}{N}", u"{N}", u"{N}{N}", u"{N}{N}{N}{N}", 2},
  };
  // Matches do not overlap, so "aaaa" holds "aa" twice. Inserted text is not searched again:
  // "{N}{N}" grows to four and stops. An empty search text matches nothing.
  for (const auto& c : cases) {
    CKVStringW s(c.text);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << s.ToUtf8();
    EXPECT_EQ(s, c.want) << s.ToUtf8();
  }
}

TEST(GroundworkString, ReplaceWithTextFromItself) {
  CKVStringW s(u"ab");
  s.Replace(u"a", s.c_str());  // `to` points into the string being changed
  EXPECT_EQ(s, u"abb");
}

TEST(GroundworkString, TrimLeftMidCompare) {
  // The trailing part includes U+3000, the ideographic space, so trimming must go beyond ASCII
  // blanks.
  CKVStringW s(u" \t name \u3000\r\n");
  s.Trim();
  EXPECT_EQ(s, u"name");
  EXPECT_EQ(CKVStringW(u"   ").Trim().GetLength(), 0);
  EXPECT_EQ(s.Left(2), u"na");
  EXPECT_EQ(s.Left(10), u"name");
  EXPECT_TRUE(s.Left(-1).IsEmpty());
  EXPECT_EQ(s.Right(2), u"me");
  EXPECT_EQ(s.Mid(1, 2), u"am");
  EXPECT_TRUE(s.Mid(9).IsEmpty());
  EXPECT_EQ(s.Find(u"me"), 2);
  EXPECT_EQ(s.Find(u'z'), -1);
  EXPECT_EQ(s.Compare(u"name"), 0);
  EXPECT_LT(s.Compare(u"namf"), 0);
  EXPECT_GT(s.Compare(nullptr), 0);
  EXPECT_EQ(s.CompareNoCase(u"NAME"), 0);
  EXPECT_TRUE(CKVStringW(u"a") < CKVStringW(u"b"));
  EXPECT_TRUE(CKVStringW(u"a") != u"b");
}

TEST(GroundworkString, ConcatenationAndBuffer) {
  CKVStringW s = CKVStringW(u"a") + u"b" + CKVStringW(u"c");
  s += u'd';
  EXPECT_EQ(s, u"abcd");
  WCHAR* p = s.GetBuffer(8);
  p[0] = u'z';
  // The zero marks the new end, and ReleaseBuffer takes the length from it, leaving "z" out of
  // "abcd".
  p[1] = 0;
  s.ReleaseBuffer();
  EXPECT_EQ(s, u"z");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  CKVStringW n(static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(n.IsEmpty());
}

TEST(GroundworkString, FormatMember) {
  CKVStringW s;
  s.Format(u"(%lu)", DWORD{12345});
  EXPECT_EQ(s, u"(12345)");
  s.AppendFormat(u"-%s", CKVStringW(u"x"));
  EXPECT_EQ(s, u"(12345)-x");
  CKVBSTR b(u"bstr");
  // The string objects are passed to Format directly; %5s pads "ab" with three spaces on the left.
  s.Format(u"%s|%5s", b, CKVStringW(u"ab"));
  EXPECT_EQ(s, u"bstr|   ab");
}

TEST(GroundworkBSTR, HoldsLengthPrefixedCopies) {
  CKVStringW w(u"hello");
  BSTR b = w.GetBSTR();
  EXPECT_EQ(SysStringLen(b), 5u);
  EXPECT_EQ(std::u16string(b), u"hello");
  SysFreeString(b);

  CKVBSTR x(u"ab");
  x += u"cd";
  EXPECT_EQ(x, u"abcd");
  CKVBSTR y(w);
  EXPECT_EQ(y, u"hello");
  EXPECT_NE(x, y);
  CKVBSTR copy = x;
  EXPECT_EQ(copy, x);
  CKVBSTR empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty, u"");
  // Taking the address empties the holder, ready to be filled as an out parameter.
  BSTR* out = &x;  // frees what it held
  EXPECT_EQ(*out, nullptr);
  *out = SysAllocString(u"filled");
  EXPECT_EQ(x, u"filled");
  // The source is the holder's own buffer, so it must not be freed before it is copied.
  x = x.Get();  // assigning its own text
  EXPECT_EQ(x, u"filled");
}

}  // namespace
