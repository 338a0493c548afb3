// Launch strings: the pairs they give, and the window and kind they choose.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "hosting/LaunchArguments.h"

namespace {

std::string Label(const char16_t* text) {
  std::string label;
  for (const char16_t* p = text; *p; ++p) label += *p < 0x80 ? static_cast<char>(*p) : '?';
  return label;
}

// Gives fixed counts and adds one to asked on each query, so a test can see how many counts were
// needed. The comma expression returns the count itself, not asked.
struct FixedCounts : UnreadCounts {
  DWORD dynamic = 0, shares = 0, system = 0;
  int asked = 0;
  FixedCounts(DWORD d, DWORD s, DWORD y) : dynamic(d), shares(s), system(y) {}
  DWORD UnreadDynamic() override { return ++asked, dynamic; }
  DWORD UnreadShares() override { return ++asked, shares; }
  DWORD NewSystem() override { return ++asked, system; }
};

TEST(LaunchArguments, ParsesPairs) {
  struct Case {
    const char16_t* text;
    LaunchArgumentMap expected;
  };
  // Empty pieces between "&" are skipped, but a piece of one byte stops the parse, so "a" hides
  // the msgType=3 after it and "x" alone gives nothing. A piece is split at its first "=", and
  // either side may be empty. Keys and values come out as UTF-8.
  const std::vector<Case> cases = {
      {u"mode=app", {{"mode", "app"}}},
      {u"mode=app&msgType=2", {{"mode", "app"}, {"msgType", "2"}}},
      {u"&&mode=app&&&x=1&", {{"mode", "app"}, {"x", "1"}}},
      {u"mode=app&a&msgType=3", {{"mode", "app"}}},             // a one-byte piece ends the parse
      {u"flag&mode=app", {{"flag", ""}, {"mode", "app"}}},      // no "=": the whole piece is the key
      {u"url=a=b=c", {{"url", "a=b=c"}}},                       // further "=" stay in the value
      {u"msgType=2&msgType=3", {{"msgType", "3"}}},             // the last one wins
      {u"k=%41+ ", {{"k", "%41+ "}}},                           // values as they stand
      {u"MODE=app", {{"MODE", "app"}}},
      {u"=v&k=", {{"", "v"}, {"k", ""}}},
      {u"", {}},
      {u"x", {}},
      {u"名字=值", {{"\xE5\x90\x8D\xE5\xAD\x97", "\xE5\x80\xBC"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLaunchArguments(c.text), c.expected) << Label(c.text);
  }
  // Null stands outside the table because Label would dereference it.
  EXPECT_TRUE(ParseLaunchArguments(nullptr).empty());
}

TEST(LaunchArguments, LongTextIsCutAtTheLastWholeCharacter) {
  // 255 ASCII bytes, then three-byte characters: 258 bytes fit the 259-byte
  // limit, and the character that would straddle it is dropped whole.
  std::u16string text = u"k=" + std::u16string(253, u'a') + u"中中中";
  const LaunchArgumentMap args = ParseLaunchArguments(text.c_str());
  // Must be fatal, since at("k") throws when the key is missing.
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args.at("k"), std::string(253, 'a') + "\xE4\xB8\xAD");

  // Very long strings never crash, and pairs beyond the limit are dropped.
  std::u16string huge = u"mode=app&" + std::u16string(100000, u'z') + u"&msgType=3";
  // "mode=app&" takes 9 of the 259 bytes, so the run of z is cut after 250 and msgType=3 is not
  // reached. The pair before the cut survives intact.
  const LaunchArgumentMap cut = ParseLaunchArguments(huge.c_str());
  EXPECT_EQ(LaunchValue(cut, "mode"), "app");
  EXPECT_EQ(cut.count("msgType"), 0u);
}

TEST(LaunchArguments, LoneSurrogatesBecomeReplacementCharacters) {
  // 0xD800 opens a surrogate pair that "x" does not complete. It alone becomes U+FFFD, bytes EF BF
  // BD, and the "x" after it is kept. The final 0 ends the text.
  const char16_t text[] = {u'k', u'=', 0xD800, u'x', 0};
  EXPECT_EQ(ParseLaunchArguments(text).at("k"), "\xEF\xBF\xBDx");
}

TEST(LaunchArguments, ChoosesWindowAndKind) {
  struct Case {
    const char16_t* text;
    FixedCounts counts;
    LaunchWindow window;
    std::optional<long long> kind;
  };
  // A kind named in the launch wins over the counts and is passed on without a range check, so 7
  // and -2 come through, "abc" gives 0 and a number too large stops at LLONG_MAX. Otherwise the
  // first count above zero decides, in the order dynamic, shares, system: {4, 0, 2} gives 1 and
  // {0, 0, 5} gives 3. An empty msgType falls back to msgtype. Mode values ignore case, keys do
  // not.
  const std::vector<Case> cases = {
      {u"mode=app", {0, 3, 0}, LaunchWindow::MainWindow, 2},
      {u"mode=app", {4, 0, 2}, LaunchWindow::MainWindow, 1},
      {u"mode=app", {0, 0, 5}, LaunchWindow::MainWindow, 3},
      {u"mode=app", {0, 0, 0}, LaunchWindow::MainWindow, std::nullopt},
      {u"mode=app&msgType=4", {1, 1, 1}, LaunchWindow::MainWindow, 4},
      {u"mode=app&msgType=7", {0, 0, 0}, LaunchWindow::MainWindow, 7},
      {u"mode=app&msgType=abc", {0, 0, 0}, LaunchWindow::MainWindow, 0},
      {u"mode=app&msgType= +3x", {0, 0, 0}, LaunchWindow::MainWindow, 3},
      {u"mode=app&msgType=-2", {0, 0, 0}, LaunchWindow::MainWindow, -2},
      {u"mode=app&msgType=99999999999999999999999", {0, 0, 0}, LaunchWindow::MainWindow, LLONG_MAX},
      {u"mode=app&msgtype=3", {1, 0, 0}, LaunchWindow::MainWindow, 3},
      {u"mode=app&msgType=&msgtype=3", {1, 0, 0}, LaunchWindow::MainWindow, 3},
      {u"mode=app&msgType=2&msgtype=3", {0, 0, 0}, LaunchWindow::MainWindow, 2},
      {u"mode=app&a&msgType=3", {0, 7, 0}, LaunchWindow::MainWindow, 2},
      {u"mode=app&msgType=2&msgType=3", {0, 0, 0}, LaunchWindow::MainWindow, 3},
      {u"mode=APP", {0, 0, 0}, LaunchWindow::MainWindow, std::nullopt},
      {u"mode=Widget", {0, 0, 0}, LaunchWindow::Widget, std::nullopt},
      {u"MODE=app", {0, 0, 0}, LaunchWindow::None, std::nullopt},
      {u"mode=apps", {0, 0, 0}, LaunchWindow::None, std::nullopt},
      {u"", {0, 0, 0}, LaunchWindow::None, std::nullopt},
  };
  // Copies each case, because the count queries change asked and the table is const.
  for (Case c : cases) {
    const std::string label = Label(c.text);
    const LaunchArgumentMap args = ParseLaunchArguments(c.text);
    EXPECT_EQ(ChooseLaunchWindow(args), c.window) << label;
    EXPECT_EQ(ChooseLaunchKind(args, c.counts), c.kind) << label;
  }
}

// With counts 2, 9, 9 the first query already answers, so asked stays at 1. A launch that names
// its kind needs no query at all.
TEST(LaunchArguments, CountsAreAskedOnlyUntilOneIsAboveZero) {
  FixedCounts counts(2, 9, 9);
  ChooseLaunchKind(ParseLaunchArguments(u"mode=app"), counts);
  EXPECT_EQ(counts.asked, 1);
  FixedCounts named(2, 9, 9);
  ChooseLaunchKind(ParseLaunchArguments(u"mode=app&msgType=3"), named);
  EXPECT_EQ(named.asked, 0);
}

}  // namespace
