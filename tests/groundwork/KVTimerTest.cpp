#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/KVTimer.h>

namespace {

class GroundworkTimer : public ::testing::Test {
 protected:
  void SetUp() override {
    KVRunLoop::Instance().ResetForTests();
    KVRunLoop::Instance().UseManualClock(0);
  }
  void TearDown() override { KVRunLoop::Instance().ResetForTests(); }
  void Advance(int ms) { KVRunLoop::Instance().AdvanceClock(ms); }
};

// An owner as the app's pages and widget are: it keeps its callback object
// through a pointer and detaches it when it goes.
struct Owner {
  Owner() : callback(new CKVTimerCallback<Owner>(this, &Owner::OnTimer)) {}
  ~Owner() { callback->Detach(); }
  int OnTimer(DWORD id) {
    calls.push_back({id, KVRunLoop::Instance().NowMs()});
    if (onCall) onCall(id);
    return returnValue;
  }
  CKVTimerCallbackPtr<CKVTimerCallback<Owner>> callback;
  std::vector<std::pair<DWORD, std::int64_t>> calls;
  std::function<void(DWORD)> onCall;
  int returnValue = 0;
};

TEST_F(GroundworkTimer, TimeoutFiresOnceWithItsId) {
  Owner o;
  EXPECT_TRUE(KVTimer::SetTimeout(1, o.callback, 7));
  Advance(100);
  ASSERT_EQ(o.calls.size(), 1u);
  EXPECT_EQ(o.calls[0], (std::pair<DWORD, std::int64_t>{7, 1}));
  EXPECT_FALSE(KVTimer::EraseTimerCallback(o.callback, 7));  // gone after firing
}

TEST_F(GroundworkTimer, IntervalKeepsRunningWhateverTheCallbackReturnsUntilErased) {
  Owner o;
  o.returnValue = 1;
  KVTimer::SetInterval(5000, o.callback, 10);
  Advance(15000);
  EXPECT_EQ(o.calls.size(), 3u);
  EXPECT_TRUE(KVTimer::EraseTimerCallback(o.callback, 10));
  Advance(15000);
  EXPECT_EQ(o.calls.size(), 3u);
}

TEST_F(GroundworkTimer, SameCallbackAndIdReplacesTheTimerOtherIdsAreSeparate) {
  Owner o;
  KVTimer::SetInterval(100, o.callback, 10);
  KVTimer::SetInterval(100, o.callback, 10);  // replaces, does not double
  KVTimer::SetInterval(150, o.callback, 20);
  Advance(300);
  // At 300 both are due; 20 was set again (at 150) before 10 was (at 200).
  std::vector<std::pair<DWORD, std::int64_t>> want = {{10, 100}, {20, 150}, {10, 200}, {20, 300}, {10, 300}};
  EXPECT_EQ(o.calls, want);
  EXPECT_TRUE(KVTimer::EraseTimerCallback(o.callback, KVTimer::kAllIds));
  Advance(1000);
  EXPECT_EQ(o.calls.size(), want.size());
}

TEST_F(GroundworkTimer, ErasingAndSettingFromInsideACallback) {
  Owner o;
  o.onCall = [&](DWORD id) {
    if (id == 10) {
      KVTimer::EraseTimerCallback(o.callback, 10);  // its own interval
      KVTimer::EraseTimerCallback(o.callback, 20);  // another, due at the same time
      KVTimer::SetTimeout(5, o.callback, 30);
    }
  };
  KVTimer::SetInterval(10, o.callback, 10);
  KVTimer::SetTimeout(10, o.callback, 20);
  Advance(100);
  std::vector<std::pair<DWORD, std::int64_t>> want = {{10, 10}, {30, 15}};
  EXPECT_EQ(o.calls, want);
}

TEST_F(GroundworkTimer, TimerKeepsItsCallbackAliveAndADetachedCallbackCallsNothing) {
  auto owner = std::make_unique<Owner>();
  IKVTimerCallback* raw = owner->callback.Get();
  KVTimer::SetTimeout(1, raw, 0);
  owner.reset();  // detaches and drops the owner's reference; the timer still holds one
  Advance(10);    // fires into a detached object: nothing is called, nothing crashes
  SUCCEED();
}

class CountedCallback : public IKVTimerCallback {
 public:
  CountedCallback(bool* destroyed, int* calls) : destroyed_(destroyed), calls_(calls) {}
  ~CountedCallback() override { *destroyed_ = true; }
  int OnTimer(DWORD) override {
    ++*calls_;
    return 0;
  }

 private:
  bool* destroyed_;
  int* calls_;
};

TEST_F(GroundworkTimer, CallbackObjectLivesUntilItsLastTimerIsDone) {
  bool destroyed = false;
  int calls = 0;
  CKVTimerCallbackPtr<> ptr(new CountedCallback(&destroyed, &calls));
  KVTimer::SetTimeout(10, ptr, 1);
  KVTimer::SetInterval(10, ptr, 2);
  ptr.Reset();
  EXPECT_FALSE(destroyed);
  Advance(10);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(destroyed);                // the interval still holds it
  KVRunLoop::Instance().ResetForTests();  // drops every timer
  EXPECT_TRUE(destroyed);
}

TEST_F(GroundworkTimer, NullCallbackIsRefused) {
  EXPECT_FALSE(KVTimer::SetTimeout(1, nullptr, 0));
  EXPECT_FALSE(KVTimer::SetInterval(1, nullptr, 0));
}

}  // namespace
