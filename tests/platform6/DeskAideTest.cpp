// The desktop helper as the app meets it: loaded from a root's bin, headless,
// answering from the journal's answers and the world, recording each call.
#include <gtest/gtest.h>

#include <zelvo/libs/DeskAideApi.h>

#include "platform6/LoadedLibraries.h"
#include "state/WorldTestRoot.h"

namespace {

using ZelvoState::PlatformJournal;

// Each test gets its own root with an open world, and calls the helper through function pointers
// looked up by name, as the app would. What the helper did is read back from the journal that the
// tests and the library share.
class DeskAideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = ZelvoState::OpenSharedWorld(root_.Path());
    ASSERT_TRUE(world_);
    messageBox_ =
        libraries_.Export<DeskAideApi::ZDMessageBoxFn>("deskaide.so", DeskAideApi::Names::ZDMessageBox);
    offline_ =
        libraries_.Export<DeskAideApi::ZDOfflineLogicFn>("deskaide.so", DeskAideApi::Names::ZDOfflineLogic);
    animation_ = libraries_.Export<DeskAideApi::ZDDoPreInstallAnimationFn>(
        "deskaide.so", DeskAideApi::Names::ZDDoPreInstallAnimation);
    // Checked here once, so the tests can call all three without looking for null.
    ASSERT_TRUE(messageBox_ && offline_ && animation_);
  }
  static std::vector<std::string> Journal() { return PlatformJournal::Instance().Lines(); }

  WorldTestRoot root_;
  // Has to stay below root_: members are built in the order declared, and this one needs the
  // root's bin. The reverse order at the end lets the libraries go before the root does.
  LoadedLibraries libraries_{root_.Bin()};
  ZelvoState::World* world_ = nullptr;
  DeskAideApi::ZDMessageBoxFn messageBox_ = nullptr;
  DeskAideApi::ZDOfflineLogicFn offline_ = nullptr;
  DeskAideApi::ZDDoPreInstallAnimationFn animation_ = nullptr;
};

TEST_F(DeskAideTest, MessageBoxAnswersTheHostsChoiceAndRecordsWhatItShowed) {
  // With no answer set the box returns 0.
  const struct {
    std::optional<std::uint32_t> answer;
    int expected;
  } cases[] = {{std::nullopt, 0}, {6, 6}, {7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Without these two calls the answer of the case before would carry over and its line would
    // still be in the journal.
    PlatformJournal::Instance().ClearAnswers();
    PlatformJournal::Instance().Clear();
    if (c.answer) PlatformJournal::Instance().SetAnswer("ZDMessageBox", *c.answer);
    // The owner's value is not recorded, only that there was one: 0x1234 gives owner=window, and 0
    // gives owner=none in the next test.
    EXPECT_EQ(messageBox_(0x1234, "清空所有消息?", "提示", 0x44), c.expected);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{
                  "ZDMessageBox text=\"清空所有消息?\" caption=\"提示\" style=0x44 owner=window"}));
  }
}

TEST_F(DeskAideTest, MessageBoxQuotesItsTextsAndTakesMissingOnes) {
  // The line break is written as \x0a and the quotes get a backslash, so one call stays one
  // readable line. A null caption is recorded as an empty one.
  EXPECT_EQ(messageBox_(0, "line one\n\"two\"", nullptr, 0x30), 0);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{
                "ZDMessageBox text=\"line one\\x0a\\\"two\\\"\" caption=\"\" style=0x30 owner=none"}));
}

TEST_F(DeskAideTest, ResponderSeesTheLineItAnswers) {
  // The responder is handed the finished journal line. Returning nullopt leaves the call
  // unanswered, so the second box falls back to 0.
  PlatformJournal::Instance().SetResponder("ZDMessageBox", [](const std::string& line) {
    return line.find("style=0x44") != std::string::npos ? std::optional<std::uint32_t>(6) : std::nullopt;
  });
  EXPECT_EQ(messageBox_(0, "a", "b", 0x44), 6);
  EXPECT_EQ(messageBox_(0, "a", "b", 0x30), 0);
}

TEST_F(DeskAideTest, OnlineCheckFollowsTheWorldUnlessAnswered) {
  // A set answer wins over the world both ways: online with answer 0 gives 0, offline with answer
  // 1 gives 1. The untouched world must come first, since SetOnline in a later case stays in force
  // for those after it.
  const struct {
    std::optional<bool> online;
    std::optional<std::uint32_t> answer;
    DWORD expected;
  } cases[] = {
      {std::nullopt, std::nullopt, 1},  // never told: online
      {true, std::nullopt, 1},         {false, std::nullopt, 0}, {true, 0, 0}, {false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.online.value_or(true) << " " << c.answer.value_or(99));
    PlatformJournal::Instance().ClearAnswers();
    if (c.online) {
      ASSERT_TRUE(world_->SetOnline(*c.online));
    }
    if (c.answer) PlatformJournal::Instance().SetAnswer("ZDOfflineLogic", *c.answer);
    EXPECT_EQ(offline_(3, 0x99, 0, 0), c.expected);
  }
  EXPECT_EQ(Journal().back(), "ZDOfflineLogic action=3 owner=window args=0,0");
}

TEST_F(DeskAideTest, OnlineCheckWithoutAWorldLetsTheActionGoOn) {
  // Closing the shared world and removing the path leave the helper without a world to ask; it
  // then answers 1, as when online.
  ZelvoState::CloseSharedWorld();
  unsetenv("ZelvoBinPath");
  EXPECT_EQ(offline_(3, 0, 0, 0), 1u);
}

TEST_F(DeskAideTest, FlyInIsRecordedWithItsIconAndRectangle) {
  // The rectangle starts left of zero to show that the sign is kept. It is 48 wide and 48 high:
  // -10 to 38 and 20 to 68.
  animation_(2001, "/root/Data/AppIcons/2001_48.png", -10, 20, 38, 68);
  animation_(7, nullptr, 0, 0, 0, 0);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{
                "ZDDoPreInstallAnimation app=2001 icon=\"/root/Data/AppIcons/2001_48.png\" rect=-10,20,38,68",
                "ZDDoPreInstallAnimation app=7 icon=\"\" rect=0,0,0,0"}));
}

}  // namespace
