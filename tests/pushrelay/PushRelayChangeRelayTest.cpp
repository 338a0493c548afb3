// The change relay on a loop the test turns: commands arrive on a later turn,
// never inside the store call; each journal row once, whether it comes through a
// posted turn or the folder watch; filters; callbacks that change the store or
// remove themselves while they are called.
#include "ChangeRelay.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PushRelayTestSupport.h"

namespace {

using PushRelay::ChangeRelay;
using PushRelay::PushRelayStore;
using PushRelay::SystemPost;
using PushRelayTest::ManualLoop;
using PushRelayTest::TempRoot;

// Callbacks are plain functions; each records into its own slot.
std::array<std::vector<PushCommand>, 3> g_heard;
std::function<void(const PushCommand&)> g_onHeard;

template <int N>
void Record(const PushCommand* command) {
  g_heard[N].push_back(*command);
  if (N == 0 && g_onHeard) g_onHeard(*command);
}

class PushRelayChangeRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& heard : g_heard) heard.clear();
    g_onHeard = nullptr;
    store_ = PushRelayStore::Open(root_.Data()).store;
    ASSERT_TRUE(store_);
    relay_ = std::make_unique<ChangeRelay>(*store_, &loop_);
  }
  void TearDown() override { g_onHeard = nullptr; }

  DWORD Post(DWORD time) { return store_->PostSystem(SystemPost{.time = time, .title = "t"}).value(); }

  // Turns the loop until `slot` has heard `count` commands: the folder watch of
  // another connection's change comes when the kernel delivers it, so the turns
  // are bounded in number, not in time.
  void TurnUntilHeard(int slot, size_t count) {
    for (int turn = 0; turn < 200 && g_heard[slot].size() < count; ++turn) {
      loop_.RunPosted();
      loop_.PollOnce(100);
    }
  }

  TempRoot root_;
  std::unique_ptr<PushRelayStore> store_;
  ManualLoop loop_;
  std::unique_ptr<ChangeRelay> relay_;
};

TEST_F(PushRelayChangeRelayTest, AChangeIsHeardOnALaterTurnNeverInsideTheStoreCall) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  DWORD id = Post(100);
  EXPECT_TRUE(g_heard[0].empty());
  EXPECT_EQ(loop_.PendingTasks(), 1u);
  loop_.RunPosted();
  ASSERT_EQ(g_heard[0].size(), 1u);
  EXPECT_EQ(g_heard[0][0].kind, ToNumber(PushKindBit::System));
  EXPECT_EQ(g_heard[0][0].events, ToNumber(PushEventBit::New));
  EXPECT_EQ(g_heard[0][0].thirdKey, 100u);
  EXPECT_EQ(g_heard[0][0].msgId, id);
}

TEST_F(PushRelayChangeRelayTest, ACallbackThatChangesTheStoreHearsThatChangeOnTheNextTurn) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  // A row that deletes its own message must be removed by the notice, after its
  // click has returned.
  g_onHeard = [&](const PushCommand& command) {
    if (command.events & ToNumber(PushEventBit::New)) store_->DeleteSystem(command.msgId, command.thirdKey);
  };
  Post(100);
  loop_.RunPosted();
  ASSERT_EQ(g_heard[0].size(), 1u);
  loop_.RunPosted();
  ASSERT_EQ(g_heard[0].size(), 2u);
  EXPECT_EQ(g_heard[0][1].events, ToNumber(PushEventBit::Removed));
}

// The second change is this connection's, or another's that comes while this
// one's drain is posted: the folder watch leaves the journal to that drain.
TEST_F(PushRelayChangeRelayTest, EachChangeIsHeardOnceThroughBothRoutes) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  std::unique_ptr<PushRelayStore> other = PushRelayStore::Open(root_.Data()).store;
  struct Case {
    const char* what;
    PushRelayStore* second;
  } cases[] = {{"this connection", store_.get()}, {"another connection", other.get()}};
  DWORD time = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_heard[0].clear();
    Post(++time);
    ASSERT_TRUE(c.second->PostSystem(SystemPost{.time = ++time, .title = "second"}));
    EXPECT_EQ(loop_.PendingTasks(), 1u);  // one turn for the changes of this one
    // The signal file's write reaches the folder watch too.
    for (int turn = 0; turn < 50 && !loop_.PollOnce(100); ++turn) {
    }
    loop_.RunPosted();
    loop_.PollOnce(0);
    ASSERT_EQ(g_heard[0].size(), 2u);
    EXPECT_EQ(g_heard[0][0].thirdKey, time - 1);
    EXPECT_EQ(g_heard[0][1].thirdKey, time);
  }
}

TEST_F(PushRelayChangeRelayTest, AnotherConnectionsChangeArrivesThroughTheFolderWatch) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  ASSERT_TRUE(relay_->Watching());
  std::unique_ptr<PushRelayStore> other = PushRelayStore::Open(root_.Data()).store;
  ASSERT_TRUE(other->PostShare({.appId = 7, .shareKind = 1, .friendId = 3, .time = 500}) ==
              PushRelay::PostOutcome::Posted);
  EXPECT_EQ(loop_.PendingTasks(), 0u);  // nothing of this process posted it
  TurnUntilHeard(0, 1);
  ASSERT_EQ(g_heard[0].size(), 1u);
  PushCommand expected{2, 1, 7, 1, 500, 0};
  EXPECT_EQ(std::memcmp(&g_heard[0][0], &expected, sizeof expected), 0);
}

// The watch follows the signal file at its path: made by the first change,
// written by the next, deleted and made again, or replaced by another file.
TEST_F(PushRelayChangeRelayTest, AnotherConnectionsChangesAreHeardWhateverBecameOfTheSignalFile) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  std::unique_ptr<PushRelayStore> other = PushRelayStore::Open(root_.Data()).store;
  const std::filesystem::path signal = root_.Data() / PushRelayStore::kSignalFileName;
  ASSERT_FALSE(std::filesystem::exists(signal));
  struct Case {
    const char* what;
    std::function<void()> meddle;
  } cases[] = {
      {"the first change makes it", [] {}},
      {"written again", [] {}},
      {"deleted", [&] { std::filesystem::remove(signal); }},
      {"replaced",
       [&] {
         const std::filesystem::path other = root_.Data() / "other";
         std::ofstream(other) << "00000000000000000000\n";
         std::filesystem::rename(other, signal);
       }},
      {"written after the replacement", [] {}},
  };
  DWORD time = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.meddle();
    const size_t before = g_heard[0].size();
    ASSERT_TRUE(other->PostSystem(SystemPost{.time = ++time, .title = "t"}));
    TurnUntilHeard(0, before + 1);
    ASSERT_EQ(g_heard[0].size(), before + 1);
    EXPECT_EQ(g_heard[0].back().thirdKey, time);
  }
}

TEST_F(PushRelayChangeRelayTest, FiltersChooseWhatACallbackHears) {
  struct Case {
    const char* what;
    DWORD appId, shareKind, kindMask, eventMask;
    std::vector<DWORD> heardKinds;  // word 0 of what is heard, in order
  };
  // The changes: a system message, a share of app 7 (kind 2), a dynamic message of
  // app 8, the share read.
  const Case cases[] = {
      {"everything", 0, 0, kAllPushKinds, kAllPushEvents, {4, 2, 1, 2}},
      {"shares only", 0, 0, 2, kAllPushEvents, {2, 2}},
      {"new messages only", 0, 0, kAllPushKinds, 1, {4, 2, 1}},
      {"app 8 only", 8, 0, kAllPushKinds, kAllPushEvents, {1}},
      {"share kind 1 only (commands without a share kind pass)", 0, 1, kAllPushKinds, kAllPushEvents, {4, 1}},
      {"nothing", 0, 0, 0, kAllPushEvents, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_heard[0].clear();
    relay_->Add(&Record<0>, c.appId, c.shareKind, c.kindMask, c.eventMask);
    Post(1);
    store_->PostShare({.appId = 7, .shareKind = 2, .friendId = 1, .time = 2});
    store_->PostDynamic({.appId = 8, .time = 3, .text = "x"});
    store_->MarkShareRead(7, 2, true, 0);
    loop_.RunPosted();
    std::vector<DWORD> kinds;
    for (const PushCommand& command : g_heard[0]) kinds.push_back(command.kind);
    EXPECT_EQ(kinds, c.heardKinds);
    relay_->Remove(&Record<0>);
  }
}

TEST_F(PushRelayChangeRelayTest, ACallbackMayRemoveItselfWhileItIsCalled) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  relay_->Add(&Record<1>, 0, 0, kAllPushKinds, kAllPushEvents);
  relay_->Add(&Record<1>, 0, 0, kAllPushKinds, kAllPushEvents);  // again: still called once
  g_onHeard = [&](const PushCommand&) { relay_->Remove(&Record<0>); };
  Post(1);
  Post(2);
  loop_.RunPosted();
  EXPECT_EQ(g_heard[0].size(), 1u);
  EXPECT_EQ(g_heard[1].size(), 2u);
}

TEST_F(PushRelayChangeRelayTest, OnlyChangesAfterTheFirstCallbackAreHeard) {
  Post(1);
  loop_.RunPosted();
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  Post(2);
  loop_.RunPosted();
  ASSERT_EQ(g_heard[0].size(), 1u);
  EXPECT_EQ(g_heard[0][0].thirdKey, 2u);
  relay_->Remove(&Record<0>);
  EXPECT_EQ(loop_.WatchCount(), 0u);
  EXPECT_FALSE(relay_->Watching());
}

TEST_F(PushRelayChangeRelayTest, TheDescriptionIsTheLastDeliveredMyShares) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  EXPECT_EQ(relay_->CurrentDescription(), "");
  store_->PostShare(
      {.mine = true, .appId = 7, .shareKind = 2, .friendId = 1, .time = 5, .description = "album A"});
  EXPECT_EQ(relay_->CurrentDescription(), "");  // not delivered yet
  std::string seenInCallback;
  g_onHeard = [&](const PushCommand&) { seenInCallback = relay_->CurrentDescription(); };
  loop_.RunPosted();
  EXPECT_EQ(seenInCallback, "album A");
}

TEST_F(PushRelayChangeRelayTest, ARelayGoneBeforeItsTurnIsSkipped) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  Post(1);
  relay_.reset();
  loop_.RunPosted();
  EXPECT_TRUE(g_heard[0].empty());
}

// A posted turn thrown away unrun leaves the folder watch to hand out what
// comes next.
TEST_F(PushRelayChangeRelayTest, ADroppedTurnLeavesTheFolderWatchHearing) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  Post(100);
  loop_.DropPosted();
  std::unique_ptr<PushRelayStore> other = PushRelayStore::Open(root_.Data()).store;
  ASSERT_TRUE(other->PostSystem(SystemPost{.time = 200, .title = "other"}));
  TurnUntilHeard(0, 2);
  ASSERT_EQ(g_heard[0].size(), 2u);
  EXPECT_EQ(g_heard[0][0].thirdKey, 100u);
  EXPECT_EQ(g_heard[0][1].thirdKey, 200u);
}

// However many rows wait, each is handed out once and in order, around the
// relay's read batches.
TEST_F(PushRelayChangeRelayTest, ManyWaitingChangesAreHeardOnceInOrder) {
  relay_->Add(&Record<0>, 0, 0, kAllPushKinds, kAllPushEvents);
  DWORD time = 0;
  for (const int waiting : {1, 255, 256, 257, 600}) {
    g_heard[0].clear();
    const DWORD first = time + 1;
    ASSERT_TRUE(store_->InBatch([&] {
      for (int i = 0; i < waiting; ++i) Post(++time);
      return true;
    }));
    loop_.RunPosted();
    ASSERT_EQ(g_heard[0].size(), static_cast<size_t>(waiting)) << waiting << " waiting";
    for (int i = 0; i < waiting; ++i) EXPECT_EQ(g_heard[0][i].thirdKey, first + i) << waiting << " waiting";
  }
}

}  // namespace
