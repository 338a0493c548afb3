// The step from what a program sends to what the store and the bubbles show.
#include <gtest/gtest.h>

#include "NoticeRecord.h"

namespace {

using namespace DeskNotices;

TEST(NoticeBody, MarkupIsReducedToPlainTextAndSafeLinks) {
  struct Case {
    const char* body;
    const char* plain;
  };
  // Links keep their target only for the web address here; the javascript and file ones leave just
  // their label. Unknown tags and character references that name no valid character stay as typed:
  // 0 and the surrogate D800 are not decoded, while 25991 is 0x6587 and is. Control characters go,
  // a tab becomes a space, and a line break is kept.
  const Case cases[] = {
      {"All <b>418</b> <i>tests</i> <u>passed</u>", "All 418 tests passed"},
      {"see <a href=\"https://ci.example/42\">the log</a>", "see the log <https://ci.example/42>"},
      {"<a href='javascript:alert(1)'>click</a>", "click"},
      {"<a href=\"file:///etc/passwd\">x</a>", "x"},
      {"<img src=\"/tmp/a.png\" alt=\"chart\"/> done", "[chart] done"},
      {"a &lt;b&gt; c &amp; d &#x4E2D;&#25991;", "a <b> c & d \u4E2D\u6587"},
      {"1 < 2 and <script>x</script>", "1 < 2 and <script>x</script>"},
      {"&bogus; &#0; &#xD800; &", "&bogus; &#0; &#xD800; &"},
      {"line one\nline\ttwo\x01\r", "line one\nline two"},
      {"<b>unclosed", "unclosed"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainBodyText(c.body), c.plain) << c.body;
}

TEST(NoticeRecord, TextsAreBoundedValidAndOneLineInTheStore) {
  NoticeRequest request;
  request.appName = "Ed\xFFitor\n";
  // The last two bytes start a three-byte UTF-8 character and never finish it.
  request.summary = std::string(100000, 's') + "\xE4\xB8";
  request.body = "first\nsecond";
  const NoticeRecord record = MakeNoticeRecord(request);
  EXPECT_EQ(record.appName, "Ed\uFFFDitor");
  EXPECT_EQ(record.appKey, "app-name:Ed\uFFFDitor");
  EXPECT_EQ(record.summary.size(), kSummaryLimit);
  EXPECT_EQ(record.body, "first\nsecond");
  // The body keeps its line break, but the joined text turns it into a space so that the store's
  // row is one line.
  EXPECT_EQ(record.text, record.summary + ": first second");

  // Without a summary the text is the body alone, with no leading ": ".
  NoticeRequest bodyOnly;
  bodyOnly.body = "only the body";
  EXPECT_EQ(MakeNoticeRecord(bodyOnly).text, "only the body");
  EXPECT_EQ(MakeNoticeRecord(bodyOnly).appName, "Desktop program");
}

TEST(NoticeRecord, TheDesktopEntryNamesTheProgramWhenItIsAPlainName) {
  struct Case {
    const char* hint;
    const char* key;
  };
  // The ".desktop" suffix is dropped so that both spellings lead to one program. A hint with
  // slashes, only dots or nothing falls back to the program's name.
  const Case cases[] = {
      {"org.example.Mail", "desktop-entry:org.example.Mail"},
      {"org.example.Mail.desktop", "desktop-entry:org.example.Mail"},
      {"../../etc/passwd", "app-name:Mail"},
      {"..", "app-name:Mail"},
      {"", "app-name:Mail"},
  };
  for (const Case& c : cases) {
    NoticeRequest request;
    request.appName = "Mail";
    request.desktopEntry = c.hint;
    EXPECT_EQ(MakeNoticeRecord(request).appKey, c.key) << c.hint;
  }
}

TEST(NoticeRecord, UrgencyAndTimeoutDecideHowLongTheBubbleShows) {
  struct Case {
    std::optional<std::uint8_t> urgency;
    std::int32_t timeout;
    std::optional<std::uint32_t> showMs;
    Urgency expected;
  };
  // A timeout of -1 gives the default time and 0 gives no limit. Critical urgency overrides the
  // timeout, so 1200 is ignored there; the unknown urgency 7 counts as normal.
  const Case cases[] = {
      {std::nullopt, -1, kDefaultShowMs, Urgency::Normal}, {std::nullopt, 0, std::nullopt, Urgency::Normal},
      {0, 1200, 1200u, Urgency::Low},                      {2, 1200, std::nullopt, Urgency::Critical},
      {7, -1, kDefaultShowMs, Urgency::Normal},
  };
  for (const Case& c : cases) {
    NoticeRequest request;
    request.urgency = c.urgency;
    request.expireTimeout = c.timeout;
    const NoticeRecord record = MakeNoticeRecord(request);
    EXPECT_EQ(record.showMs, c.showMs) << c.timeout;
    EXPECT_EQ(record.urgency, c.expected);
  }
}

TEST(NoticeRecord, ActionsComeInPairsAndTheDefaultOneIsNoted) {
  NoticeRequest request;
  // Seven strings make three pairs and a leftover. The pair with an empty key and the leftover are
  // dropped, which leaves "default" and "reply".
  request.actions = {"default", "Open", "", "No key", "reply", "Reply", "lonely"};
  const NoticeRecord record = MakeNoticeRecord(request);
  ASSERT_EQ(record.actions.size(), 2u);
  EXPECT_TRUE(record.hasDefault);
  EXPECT_EQ(record.actions[1].key, "reply");
  // These are 500 pairs with one and the same key; they are not merged, only cut at the limit.
  request.actions.assign(1000, "many");
  EXPECT_EQ(MakeNoticeRecord(request).actions.size(), kActionLimit);
}

}  // namespace
