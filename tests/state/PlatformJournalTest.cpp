/*
 * Checks the journal that stands in for platform calls, and the clock that the state code reads.
 * Asking the journal records the line, passes it to the sink if one is set, and returns an answer
 * if one was given for that call. Journal and run loop are shared by the whole process, so each
 * test that changes them holds a WorldTestRoot.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "ZelvoState.h"
#include "state/WorldTestRoot.h"

namespace {

using ZelvoState::PlatformJournal;

TEST(ZelvoStateJournal, AskRecordsAndAnswersWhatWasSet) {
  WorldTestRoot root;  // puts the journal back afterwards
  PlatformJournal& journal = PlatformJournal::Instance();
  std::vector<std::string> sunk;
  journal.SetSink([&](const std::string& line) { sunk.push_back(line); });

  EXPECT_FALSE(journal.Ask("ZCRunApp", "ZCRunApp app=1"));
  journal.SetAnswer("ZCRunApp", 0);
  // 0 is an answer too: the optional holds a value, unlike the empty one returned before.
  EXPECT_EQ(journal.Ask("ZCRunApp", "ZCRunApp app=2"), 0u);
  EXPECT_FALSE(journal.Ask("CurrentTime", "CurrentTime"));  // answers are per call
  journal.SetResponder("ZCRunApp", [](const std::string& line) -> std::optional<std::uint32_t> {
    return line.find("app=3") != std::string::npos ? std::optional<std::uint32_t>(7) : std::nullopt;
  });
  EXPECT_EQ(journal.Ask("ZCRunApp", "ZCRunApp app=3"), 7u);
  // The responder declines this line, and the 0 set earlier does not come back in its place.
  EXPECT_FALSE(journal.Ask("ZCRunApp", "ZCRunApp app=4"));
  journal.SetResponder("ZCRunApp", nullptr);
  EXPECT_FALSE(journal.Ask("ZCRunApp", "ZCRunApp app=3"));

  const std::vector<std::string> expected{"ZCRunApp app=1", "ZCRunApp app=2", "CurrentTime",
                                          "ZCRunApp app=3", "ZCRunApp app=4", "ZCRunApp app=3"};
  EXPECT_EQ(journal.Lines(), expected);
  EXPECT_EQ(sunk, expected);
  journal.SetSink(nullptr);
  journal.Record("unsunk");
  EXPECT_EQ(sunk.size(), expected.size());
  journal.Clear();
  EXPECT_TRUE(journal.Lines().empty());
}

TEST(ZelvoStateJournal, QuotedTextCannotEndItsQuotes) {
  const struct {
    std::string text;
    // Quotes and backslashes gain a backslash, control bytes become \x and two hex digits, and
    // UTF-8 text passes unchanged.
    std::string quoted;
  } cases[] = {
      {"mode=app&startSource=msg_center_dynamic", "\"mode=app&startSource=msg_center_dynamic\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nfeed\x01", "\"line\\x0afeed\\x01\""},
      {"中文", "\"中文\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ZelvoState::JournalQuote(c.text), c.quoted) << c.text;
}

TEST(ZelvoStateClock, EpochMovesWithTheManualClock) {
  WorldTestRoot root;
  KVRunLoop& loop = KVRunLoop::Instance();
  loop.UseManualClock(5000);
  // Ties this second to the clock's present reading of 5000 ms; 999 ms more is still the same
  // second.
  ZelvoState::SetClockEpoch(1767225600);
  EXPECT_EQ(ZelvoState::NowSeconds(), 1767225600u);
  loop.AdvanceClock(999);
  EXPECT_EQ(ZelvoState::NowSeconds(), 1767225600u);
  loop.AdvanceClock(1);
  EXPECT_EQ(ZelvoState::NowSeconds(), 1767225601u);
  loop.AdvanceClock(3600 * 1000);
  EXPECT_EQ(ZelvoState::NowSeconds(), 1767225601u + 3600);
  ZelvoState::ClearClockEpoch();  // back to the system's time
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  const std::uint32_t now = ZelvoState::NowSeconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, static_cast<std::uint32_t>(std::time(nullptr)));
}

}  // namespace
