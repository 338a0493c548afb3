/*
 * Pins down the order in which the process-wide run loop does its work: timers, tasks posted from
 * other threads, descriptor watches, hooks before the wait, quitting and a plugged-in waiter. The
 * tests share one loop instance, which the fixture resets around each of them. Timer tests move
 * time with AdvanceClock and so never sleep, while the cross-thread tests first switch to the
 * system clock and let Run or RunOnce(-1) block until work arrives.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>

namespace {

class GroundworkRunLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.ResetForTests();
    // Manual time starts at 1000, not 0, so a callback that sees 1010 was run by a timer set 10 ms
    // ahead.
    loop.UseManualClock(1000);
  }
  void TearDown() override { loop.ResetForTests(); }
  KVRunLoop& loop = KVRunLoop::Instance();
};

TEST_F(GroundworkRunLoop, AdvanceRunsDueTimersInDueOrderEachAtItsDueTime) {
  std::vector<std::string> fired;
  // The returned closure outlives this call, so it holds name by value. It reads the clock when it
  // fires, not when it is set, which gives entries such as "a@1010".
  auto record = [&](const char* name) {
    return [&, name] { fired.push_back(name + std::to_string(loop.NowMs())); };
  };
  loop.AddTimer(30, 0, record("c@"));
  loop.AddTimer(10, 0, record("a@"));
  loop.AddTimer(20, 0, record("b@"));
  loop.AddTimer(10, 0, record("a2@"));  // same due time: in the order they were set
  loop.AddTimer(31, 0, record("late@"));

  // One advance crosses several due times, and the clock must stop at each: the callbacks see
  // 1010, 1010, 1020 and 1030, not 1030 throughout. The timer at 1031 stays one millisecond away.
  loop.AdvanceClock(30);
  EXPECT_EQ(fired, (std::vector<std::string>{"a@1010", "a2@1010", "b@1020", "c@1030"}));
  EXPECT_EQ(loop.NowMs(), 1030);
  loop.AdvanceClock(1);
  EXPECT_EQ(fired.back(), "late@1031");
}

TEST_F(GroundworkRunLoop, IntervalsRepeatAtTheirPeriodAndCancelFromInside) {
  std::vector<std::int64_t> at;
  KVRunLoop::TimerId id = 0;
  // The first firing comes after the delay of 5, the later ones at the period of 10: 1005, 1015,
  // 1025. The callback reads id by reference, since AddTimer returns it only after the closure is
  // made.
  id = loop.AddTimer(5, 10, [&] {
    at.push_back(loop.NowMs());
    if (at.size() == 3) loop.CancelTimer(id);  // the timer stops itself
  });
  // The advance reaches 1100, so without the cancel there would be seven more firings, from 1035
  // to 1095.
  loop.AdvanceClock(100);
  EXPECT_EQ(at, (std::vector<std::int64_t>{1005, 1015, 1025}));
  EXPECT_EQ(loop.TimerCount(), 0u);
}

TEST_F(GroundworkRunLoop, TimerSetInsideACallbackFiresWithinTheSameAdvanceWhenDue) {
  std::vector<std::int64_t> at;
  loop.AddTimer(10, 0, [&] {
    at.push_back(loop.NowMs());
    // Delays set in a callback count from its own time, 1010, not from the target of the advance,
    // 1020: this one is due at 1015 and still runs, the next at 1060 and does not.
    loop.AddTimer(5, 0, [&] { at.push_back(loop.NowMs()); });
    loop.AddTimer(50, 0, [&] { at.push_back(loop.NowMs()); });
  });
  loop.AdvanceClock(20);
  EXPECT_EQ(at, (std::vector<std::int64_t>{1010, 1015}));
}

TEST_F(GroundworkRunLoop, CancellingAnotherDueTimerFromACallbackStopsIt) {
  bool secondRan = false;
  KVRunLoop::TimerId second = 0;
  // Both timers are due at 1010 and this one was set first. The loop must therefore notice a
  // cancel made between two callbacks of the same due time.
  loop.AddTimer(10, 0, [&] { EXPECT_TRUE(loop.CancelTimer(second)); });
  second = loop.AddTimer(10, 0, [&] { secondRan = true; });
  loop.AdvanceClock(10);
  EXPECT_FALSE(secondRan);
  EXPECT_FALSE(loop.CancelTimer(second));
}

TEST_F(GroundworkRunLoop, ManualClockFiresNothingOnItsOwn) {
  bool ran = false;
  loop.AddTimer(0, 0, [&] { ran = true; });
  loop.RunOnce(0);
  EXPECT_FALSE(ran);  // only AdvanceClock moves manual time
  // Advancing by 0 moves no time but still runs what is due now.
  loop.AdvanceClock(0);
  EXPECT_TRUE(ran);
}

TEST_F(GroundworkRunLoop, TasksPostedFromOtherThreadsRunOnTheLoopInOrder) {
  loop.UseSystemClock();
  // Needs no lock: the tasks run inside RunOnce on this thread, and the poster only queues them.
  std::vector<int> order;
  std::atomic<int> ran{0};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i)
      loop.Post([&, i] {
        order.push_back(i);
        ++ran;
      });
  });
  poster.join();
  while (ran < 100) loop.RunOnce(-1);  // the post wakes the wait
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(GroundworkRunLoop, QuitFromAnotherThreadEndsRun) {
  loop.UseSystemClock();
  std::thread quitter([&] { loop.Post([&] { loop.Quit(); }); });
  loop.Run();  // would block forever without the wake-up
  quitter.join();
  EXPECT_TRUE(loop.RunOnce(0));  // Run cleared the request
}

TEST_F(GroundworkRunLoop, RunPendingDeliversEvenAfterQuit) {
  int ran = 0;
  // RunPending neither obeys nor clears the quit request. RunOnce reports it by returning false,
  // and the next Run returns at once and uses it up.
  loop.Quit();  // as when the app ends before the loop ever ran
  loop.Post([&] { ++ran; });
  loop.RunPending();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(loop.RunOnce(0));  // the request still ends the next Run
  loop.Run();
  EXPECT_TRUE(loop.RunOnce(0));
}

// What was learnt at one turn number may be taken as still so until it moves:
// it must move between any two pieces of work that another process's writes
// could come between, and never come back to a value it had.
TEST_F(GroundworkRunLoop, TurnNumberMovesBetweenWorkThatAWaitCanSeparate) {
  std::vector<std::uint64_t> seen;
  auto note = [&] { seen.push_back(loop.TurnNumber()); };
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const struct {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"a turn with nothing to do", [&] { loop.RunOnce(0); }},
      {"pending work", [&] { loop.RunPending(); }},
      {"the clock advanced without a timer", [&] { loop.AdvanceClock(5); }},
      {"two timers of one advance", [&] {
         // Both callbacks take a note, so the number must move between two timers even when a
         // single AdvanceClock runs both.
         loop.AddTimer(1, 0, note);
         loop.AddTimer(2, 0, note);
         loop.AdvanceClock(2);
       }},
      {"a task and a descriptor of one turn", [&] {
         const KVRunLoop::WatchId watch = loop.AddWatch(fds[0], POLLIN, [&](int fd, short) {
           char c;
           EXPECT_EQ(::read(fd, &c, 1), 1);
           note();
         });
         // The task is queued and the byte written before the turn, so one RunOnce has both to
         // serve.
         loop.Post(note);
         ASSERT_EQ(::write(fds[1], "x", 1), 1);
         loop.RunOnce(0);
         loop.RemoveWatch(watch);
       }},
      {"a reset for the next test", [&] {
         // A reset must not restart the numbering, or a number remembered from before could come
         // round again.
         loop.ResetForTests();
         loop.UseManualClock(0);
       }},
  };
  note();
  for (const auto& step : steps) {
    step.run();
    note();
    SCOPED_TRACE(step.name);
    // Compares the last number of the previous step, those noted during this one and the one noted
    // after it. Two timers give four numbers, each greater than the one before.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << "at " << i;
    seen.erase(seen.begin(), seen.end() - 1);
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(GroundworkRunLoop, WatchReportsReadableDescriptorAndCanBeRemovedInside) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int calls = 0;
  short seen = 0;
  KVRunLoop::WatchId id = 0;
  id = loop.AddWatch(fds[0], POLLIN, [&](int fd, short revents) {
    ++calls;
    seen = revents;
    char c;
    EXPECT_EQ(::read(fd, &c, 1), 1);
    // The watch removes itself while its own callback is still running.
    loop.RemoveWatch(id);
  });
  ASSERT_NE(id, 0u);
  loop.RunOnce(0);
  EXPECT_EQ(calls, 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  loop.RunOnce(-1);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen & POLLIN);
  // This byte is never read, so the descriptor stays readable; that calls stays at 1 shows the
  // watch is gone.
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  loop.RunOnce(0);
  EXPECT_EQ(calls, 1);  // removed
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(GroundworkRunLoop, HangUpOfAWatchedPipeIsReported) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  short seen = 0;
  // Only POLLIN is asked for: poll reports POLLHUP whether or not it was requested.
  loop.AddWatch(fds[0], POLLIN, [&](int, short revents) { seen = revents; });
  ::close(fds[1]);
  loop.RunOnce(-1);
  EXPECT_TRUE(seen & POLLHUP);
  ::close(fds[0]);
}

// A waiter as a window backend would plug in: it records its use and ends
// its wait at once.
class RecordingWaiter : public IKVLoopWaiter {
 public:
  void Wait(pollfd*, std::size_t count, int timeoutMs) override {
    ++waits;
    lastCount = count;
    lastTimeout = timeoutMs;
  }
  void Wake() override { ++wakes; }
  int waits = 0;
  std::size_t lastCount = 0;
  int lastTimeout = 0;
  // Atomic because Wake is called on the thread that posts.
  std::atomic<int> wakes{0};
};

TEST_F(GroundworkRunLoop, PluggedWaiterOwnsTheWaitAndIsWokenByPost) {
  RecordingWaiter waiter;
  loop.SetWaiter(&waiter);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  loop.AddWatch(fds[0], POLLIN, [](int, short) {});
  loop.RunOnce(250);
  EXPECT_EQ(waiter.waits, 1);
  // The one watch alone: nothing the loop might use to wake itself is handed to a plugged waiter.
  EXPECT_EQ(waiter.lastCount, 1u);
  EXPECT_EQ(waiter.lastTimeout, 250);
  std::thread([&] { loop.Post([] {}); }).join();
  EXPECT_EQ(waiter.wakes.load(), 1);
  loop.RunOnce(250);
  EXPECT_EQ(waiter.lastTimeout, 0);  // work was done this turn: no blocking
  // The waiter lives on this stack frame, so the loop must let go of it before the test returns.
  loop.SetWaiter(nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(GroundworkRunLoop, BeforeWaitHooksRunEveryTurn) {
  int runs = 0;
  KVRunLoop::HookId id = loop.AddBeforeWaitHook([&] { ++runs; });
  loop.RunOnce(0);
  loop.RunOnce(0);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(loop.RemoveBeforeWaitHook(id));
  loop.RunOnce(0);
  EXPECT_EQ(runs, 2);
}

TEST_F(GroundworkRunLoop, SwitchingClocksKeepsTimersDistanceFromNow) {
  bool ran = false;
  loop.AddTimer(100, 0, [&] { ran = true; });
  // The timer was due at 1100 with 100 ms to go, so it moves to 50100. Had it kept its absolute
  // time, it would be long overdue and fire on the first advance.
  loop.UseManualClock(50000);
  loop.AdvanceClock(99);
  EXPECT_FALSE(ran);
  loop.AdvanceClock(1);
  EXPECT_TRUE(ran);
}

}  // namespace
