// The bubbles headless on the run loop's manual clock.
#include <gtest/gtest.h>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFMessages.h>

#include "BubbleStack.h"
#include "../support/TempDir.h"

namespace {

using namespace DeskNotices;

// Shows bubbles without a display and moves time by hand, so expiry can be checked to the
// millisecond. Tests call Show through Stack, then advance the run loop's clock or inject pointer
// messages through PointAt. Each ending reaches the callback, which records id and reason in
// ended_. Backend, metrics and clock are global to the process, so SetUp must set them before the
// first bubble exists and TearDown puts clock and metrics back.
class Bubbles : public ::testing::Test {
 protected:
  void SetUp() override {
    GFSetBackend("headless");
    GFSetFixedMetrics(6, 12);
    KVRunLoop::Instance().UseManualClock(0);
  }
  void TearDown() override {
    // Dropped while ended_ still exists: as a later member it would be destroyed before stack_,
    // and the callback writes to it. Pending work then runs before the loop is reset.
    stack_.reset();
    GFRunPending();
    KVRunLoop::Instance().ResetForTests();
    GFSetFixedMetrics(0, 0);
  }
  BubbleStack& Stack() {
    // Created on first use, after SetUp has chosen the backend and the clock.
    if (!stack_)
      stack_ = std::make_unique<BubbleStack>(1000, [this](std::uint32_t id, BubbleStack::End end) {
        ended_.push_back({id, end});
      }, dir_.Path());
    return *stack_;
  }
  // Passing nullopt for showMs makes a bubble that doesn't expire.
  static BubbleStack::Content Notice(std::uint32_t id, std::optional<std::uint32_t> showMs = 5000) {
    return {.id = id, .appName = "Builder", .summary = "Build finished", .body = "All 418 tests passed & <b>ok</b>",
            .showMs = showMs};
  }
  // Offsets count from the window's top left corner and are turned into the absolute position that
  // the injection takes; a negative dx lands left of the bubble.
  void PointAt(std::uint32_t id, LONG dx, LONG dy, DWORD msg = GFMSG_MOUSEMOVE) {
    IGFWin* window = Stack().Window(id);
    ASSERT_NE(window, nullptr);
    POINT at{};
    window->GetPosition(&at);
    GFInjectPointer(window, msg, at.x + dx, at.y + dy, 0);
  }

  TempDir dir_;
  std::unique_ptr<BubbleStack> stack_;
  std::vector<std::pair<std::uint32_t, BubbleStack::End>> ended_;
};

TEST_F(Bubbles, ABubbleIsDrawnAndGoesWhenItsTimeIsUpButNotWhileThePointerIsOverIt) {
  Stack().Show(Notice(1));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_.Path()) / "bubble-1.png"));
  // One millisecond short of the 5000 it is shown for, so the next step hits the limit exactly.
  KVRunLoop::Instance().AdvanceClock(4999);
  EXPECT_TRUE(Stack().Has(1));
  KVRunLoop::Instance().AdvanceClock(1);
  EXPECT_FALSE(Stack().Has(1));
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].second, BubbleStack::End::Expired);

  Stack().Show(Notice(2));
  PointAt(2, 100, 60);
  // Twelve times the showing time passes under the pointer without ending the bubble.
  KVRunLoop::Instance().AdvanceClock(60000);
  EXPECT_TRUE(Stack().Has(2));
  PointAt(2, -50, 60);  // away again: a whole time from now
  KVRunLoop::Instance().AdvanceClock(5000);
  EXPECT_FALSE(Stack().Has(2));
}

TEST_F(Bubbles, ACriticalOrNeverExpiringBubbleStaysUntilDismissed) {
  Stack().Show(Notice(3, std::nullopt));
  KVRunLoop::Instance().AdvanceClock(3600000);
  EXPECT_TRUE(Stack().Has(3));
  // A click takes both a press and a release at the same spot.
  PointAt(3, BubbleStack::kWidth - 16, 16, GFMSG_LBUTTONDOWN);  // the close button
  PointAt(3, BubbleStack::kWidth - 16, 16, GFMSG_LBUTTONUP);
  EXPECT_FALSE(Stack().Has(3));
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].second, BubbleStack::End::Dismissed);
}

TEST_F(Bubbles, AClickOnTheBubbleIsHeardAsAClick) {
  Stack().Show(Notice(4));
  PointAt(4, 100, 60, GFMSG_LBUTTONDOWN);
  PointAt(4, 100, 60, GFMSG_LBUTTONUP);
  ASSERT_EQ(ended_.size(), 1u);
  // The press and release give one ending, and it is a click rather than a dismissal.
  EXPECT_EQ(ended_[0], std::make_pair(4u, BubbleStack::End::Clicked));
}

TEST_F(Bubbles, AtMostThreeShowNewestOnTopAndTheRestWait) {
  // Bubbles 5, 4 and 3 end up on screen while 2 and 1 wait. Removing 5 brings back 2, the newest
  // of those waiting, and leaves 1.
  for (std::uint32_t id = 1; id <= 5; ++id) Stack().Show(Notice(id));
  EXPECT_EQ(Stack().Waiting(), 2u);
  EXPECT_EQ(Stack().Window(1), nullptr);
  POINT newest{}, older{};
  Stack().Window(5)->GetPosition(&newest);
  Stack().Window(3)->GetPosition(&older);
  // Screen y grows downwards, so the smaller value is the higher bubble.
  EXPECT_LT(newest.y, older.y);
  Stack().Remove(5);
  EXPECT_NE(Stack().Window(2), nullptr);
  EXPECT_EQ(Stack().Waiting(), 1u);
}

}  // namespace
