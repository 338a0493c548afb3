// The one UI run loop of the process. It lives in libGroundwork.so, so the app,
// the UI framework, the push store and the host all share it.
//
// A turn: run the tasks posted so far, fire the timers that are due, call the
// before-wait hooks, wait (for a ready watched descriptor, a wake-up from Post,
// or the next timer), then call back the ready descriptors.
//
// Threads: everything runs on the thread that runs the loop. Post and Quit are
// the only calls allowed from other threads; every other member is for the
// loop thread only (callbacks may add and remove timers, watches and hooks,
// their own included).
//
// Clocks: NowMs() is a monotonic millisecond count. Tests switch to a manual
// clock, which moves only through AdvanceClock: advancing runs exactly the
// timers that fall due in that span, in due order (ties in the order they were
// set), with NowMs() equal to each timer's due time while it runs.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <zelvo/groundwork/GroundworkExport.h>

// Waits for the loop. The default one polls the descriptors and a wake-up
// eventfd; a window backend (SDL2, say) can own the wait instead, waiting in its
// own event call and making Wake push an event that ends it.
class IKVLoopWaiter {
 public:
  virtual ~IKVLoopWaiter() = default;
  // Loop thread. Returns when a descriptor of fds is ready (revents filled),
  // when Wake has been called since the last Wait returned, or after timeoutMs
  // (-1: no limit; 0: do not block).
  virtual void Wait(pollfd* fds, std::size_t count, int timeoutMs) = 0;
  // Any thread.
  virtual void Wake() = 0;
};

class GW_API KVRunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;  // 0 is never an id
  using WatchId = std::uint64_t;  // 0 is never an id
  using HookId = std::uint64_t;   // 0 is never an id
  // Ready events of a watch: POLLIN, POLLOUT, POLLERR, POLLHUP as poll(2) gives them.
  using WatchCallback = std::function<void(int fd, short revents)>;

  // The process's loop.
  static KVRunLoop& Instance();

  // Any thread: runs task on the loop thread in a later turn, in posting order,
  // and wakes the loop.
  void Post(Task task);

  // Timers. delayMs from now; periodMs 0 fires once, otherwise repeats every
  // periodMs after the first firing.
  TimerId AddTimer(std::uint32_t delayMs, std::uint32_t periodMs, Task callback);
  // False when the timer is not there (fired once already, or cancelled).
  bool CancelTimer(TimerId id);
  std::size_t TimerCount() const;

  // Descriptor watches: events is POLLIN and/or POLLOUT; the callback gets the
  // ready events (errors and hang-ups included) on the loop thread.
  WatchId AddWatch(int fd, short events, WatchCallback callback);
  bool RemoveWatch(WatchId id);

  // Called every turn before the wait (the UI framework paints there).
  HookId AddBeforeWaitHook(Task hook);
  bool RemoveBeforeWaitHook(HookId id);

  // One turn. maxWaitMs bounds the wait (-1: until something happens; 0: do
  // not block). Returns false once Quit was called.
  bool RunOnce(int maxWaitMs = -1);
  // Turns until Quit; clears the quit request on return, so Run can run again.
  void Run();
  // Any thread. Ends Run (or the next Run, when none is running).
  void Quit();

  // Runs what is ready without blocking: posted tasks, due timers and ready
  // descriptors, turn after turn, until a turn finds nothing to do (bounded, so
  // that a task posting itself cannot keep it forever). A pending Quit does not
  // stop it (it is for the last deliveries after Run has ended).
  void RunPending();

  // The loop's time in milliseconds.
  std::int64_t NowMs() const;

  // Any thread. A count that moves when a turn begins, when its wait ends, when
  // it ends, around each timer AdvanceClock fires, and at ResetForTests; never
  // back. What was learnt at one value (that another process had not written a
  // file, say) may be taken as still so while the value holds: no wait of the
  // loop, and no other turn's work, comes in between.
  std::uint64_t TurnNumber() const;

  // Manual clock for tests: from now on the time is startMs and moves only by
  // AdvanceClock. Timers already set keep their distance from now.
  void UseManualClock(std::int64_t startMs = 0);
  void UseSystemClock();
  bool IsManualClock() const;
  // Manual clock only: moves the time by ms, firing the due timers as said at
  // the top. Does nothing with the system clock.
  void AdvanceClock(std::int64_t ms);

  // Replaces the wait; null restores the default. The waiter must outlive its
  // use; set it from the loop thread while the loop is not waiting.
  void SetWaiter(IKVLoopWaiter* waiter);

  // Drops every timer, watch, hook and pending task, back to the system clock
  // and the default waiter. For tests, between cases.
  void ResetForTests();

  KVRunLoop(const KVRunLoop&) = delete;
  KVRunLoop& operator=(const KVRunLoop&) = delete;

 private:
  KVRunLoop();
  ~KVRunLoop();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
