/*
 * Runs an event loop whose turn goes through posted tasks, due timers, before-wait hooks and then
 * a wait on the watched descriptors, whose callbacks come last. Run, RunOnce and RunPending drive
 * Impl::Turn. The task queue has a mutex and the quit flag, clock and waiter are atomic, so Post
 * and Quit can come from other threads; timers, watches and hooks have no lock and belong to the
 * loop's thread. Under the manual clock a turn leaves the timers alone, and AdvanceClock fires
 * them instead.
 */
#include <zelvo/groundwork/KVRunLoop.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// poll(2) on the watched descriptors plus an eventfd that Wake writes.
class PollWaiter : public IKVLoopWaiter {
 public:
  // Non-blocking, so that the read loop in Wait ends once the counter is empty instead of hanging.
  PollWaiter() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~PollWaiter() override {
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  void Wait(pollfd* fds, std::size_t count, int timeoutMs) override {
    // Works on a copy so that the wake descriptor can be added at the end; the caller's array gets
    // back only the results of its own entries.
    fds_.assign(fds, fds + count);
    fds_.push_back(pollfd{wakeFd_, POLLIN, 0});
    int r;
    do r = ::poll(fds_.data(), fds_.size(), timeoutMs);
    while (r < 0 && errno == EINTR);
    // After a timeout or an error the caller sees no events at all.
    for (std::size_t i = 0; i < count; ++i) fds[i].revents = r > 0 ? fds_[i].revents : 0;
    if (r > 0 && (fds_.back().revents & POLLIN)) {
      // Reading resets the counter, so many wakes count as one. Left unread, it would make each
      // later poll return at once.
      std::uint64_t drained;
      while (::read(wakeFd_, &drained, sizeof drained) > 0) {
      }
    }
  }
  void Wake() override {
    std::uint64_t one = 1;
    // The write fails when the counter is full, but the descriptor is readable then anyway, so the
    // loop still wakes.
    ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    (void)ignored;
  }

 private:
  int wakeFd_;
  std::vector<pollfd> fds_;
};

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Bounds the timers one AdvanceClock may fire, so that a callback that sets
// a zero-delay timeout for itself cannot hang a test.
constexpr int kMaxFiringsPerAdvance = 1000000;

}  // namespace

struct KVRunLoop::Impl {
  struct Timer {
    TimerId id;
    std::uint32_t period;
    std::shared_ptr<Task> callback;
  };
  using TimerKey = std::pair<std::int64_t, std::uint64_t>;  // due time, order of setting

  // Sorted by due time, then by order of setting, so begin() is the next to fire and equal times
  // fire in the order they were set. timerKeys leads from an id to its entry here, and the two
  // must change together.
  std::map<TimerKey, Timer> timers;
  std::unordered_map<TimerId, TimerKey> timerKeys;
  std::uint64_t nextSeq = 1;

  struct Watch {
    int fd;
    short events;
    std::shared_ptr<WatchCallback> callback;
  };
  std::map<WatchId, Watch> watches;
  std::map<HookId, std::shared_ptr<Task>> hooks;
  // Shared by timers, watches and hooks. It starts at 1, which leaves 0 free to mean failure, or
  // "no id to reuse" in Add.
  std::uint64_t nextId = 1;

  std::mutex taskMutex;
  std::deque<Task> tasks;

  std::atomic<std::uint64_t> turn{1};

  void NextTurn() { turn.fetch_add(1, std::memory_order_relaxed); }

  std::atomic<bool> quit{false};
  std::atomic<bool> manual{false};
  std::atomic<std::int64_t> manualNow{0};

  PollWaiter defaultWaiter;
  std::atomic<IKVLoopWaiter*> waiter{&defaultWaiter};

  std::int64_t Now() const { return manual.load() ? manualNow.load() : SteadyMs(); }

  // A repeating timer passes its old id as reuse, so the id its owner holds can still cancel it
  // after many firings.
  TimerId Add(std::int64_t due, std::uint32_t period, std::shared_ptr<Task> cb, TimerId reuse = 0) {
    TimerId id = reuse ? reuse : nextId++;
    TimerKey key{due, nextSeq++};
    timers.emplace(key, Timer{id, period, std::move(cb)});
    timerKeys[id] = key;
    return id;
  }

  // Fires the earliest timer if it is due by `limit` (and was set before
  // `seqLimit`); false when none is.
  bool FireOne(std::int64_t limit, std::uint64_t seqLimit) {
    if (timers.empty()) return false;
    auto it = timers.begin();
    // Turn passes the nextSeq it saw at the start, so a timer set by a callback waits for a later
    // turn and cannot keep this one from reaching the descriptors.
    if (it->first.first > limit || it->first.second >= seqLimit) return false;
    std::int64_t due = it->first.first;
    Timer t = std::move(it->second);
    timers.erase(it);
    timerKeys.erase(t.id);
    // The manual clock moves to the due time before the call, so the callback reads the moment it
    // was due.
    if (manual.load()) manualNow.store(due);
    if (t.period) {
      // Set again before the call, so that the callback can cancel it.
      std::int64_t next = due + t.period;
      // Keeps to the original rhythm unless a whole period was missed. With a period of 100 and a
      // due time of 1000, firing at 1030 sets 1100, while firing at 1350 sets 1450 and drops the
      // missed firings.
      if (!manual.load() && next <= SteadyMs()) next = SteadyMs() + t.period;
      Add(next, t.period, t.callback, t.id);
    }
    auto cb = t.callback;  // kept alive through the call even if cancelled
    (*cb)();
    return true;
  }

  int RunTasks() {
    // The queue is swapped out so that tasks run without the lock and may call Post; what they
    // post runs in the next turn.
    std::deque<Task> batch;
    {
      std::lock_guard lock(taskMutex);
      batch.swap(tasks);
    }
    int n = 0;
    for (auto& task : batch) {
      if (task) task();
      ++n;
    }
    return n;
  }

  bool HasTasks() {
    std::lock_guard lock(taskMutex);
    return !tasks.empty();
  }

  // Returns how many tasks, timers and watch callbacks ran, which RunPending uses to see when
  // nothing is left. Hooks are not counted. A negative maxWaitMs sets no limit on the wait.
  int Turn(int maxWaitMs) {
    NextTurn();
    int work = RunTasks();
    if (!manual.load()) {
      std::int64_t now = SteadyMs();
      std::uint64_t seqLimit = nextSeq;
      while (FireOne(now, seqLimit)) ++work;
    }
    // Goes through a copy of the ids and looks each one up again, since a hook may remove itself
    // or others.
    for (auto hookIds = HookIds(); HookId id : hookIds) {
      auto it = hooks.find(id);
      if (it == hooks.end()) continue;
      auto hook = it->second;
      (*hook)();
    }
    int timeout = maxWaitMs;
    // Tested after the hooks, because they may post tasks or quit, and the loop must not sleep on
    // that.
    if (work > 0 || HasTasks() || quit.load()) timeout = 0;
    if (timeout != 0 && !manual.load() && !timers.empty()) {
      // With 40 ms to the next timer, a limit of -1 becomes 40, while a limit of 10 stays 10.
      std::int64_t untilNext = timers.begin()->first.first - SteadyMs();
      if (untilNext < 0) untilNext = 0;
      if (timeout < 0 || untilNext < timeout)
        timeout = static_cast<int>(untilNext > INT32_MAX ? INT32_MAX : untilNext);
    }

    std::vector<pollfd> fds;
    // Runs parallel to fds, so that each result can be matched to its watch even after callbacks
    // have changed the map.
    std::vector<WatchId> ids;
    for (const auto& [id, w] : watches) {
      fds.push_back(pollfd{w.fd, w.events, 0});
      ids.push_back(id);
    }
    waiter.load()->Wait(fds.data(), fds.size(), timeout);
    NextTurn();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = watches.find(ids[i]);
      if (it == watches.end()) continue;  // removed by an earlier callback of this turn
      auto cb = it->second.callback;
      (*cb)(fds[i].fd, fds[i].revents);
      ++work;
    }
    NextTurn();
    return work;
  }

  std::vector<HookId> HookIds() const {
    std::vector<HookId> ids;
    for (const auto& entry : hooks) ids.push_back(entry.first);
    return ids;
  }

  // Moves each due time by the same amount, which keeps the time left and the order when the clock
  // changes. Going from 5000 to a manual 0, a timer due at 5200 becomes due at 200.
  void ShiftTimers(std::int64_t delta) {
    std::map<TimerKey, Timer> moved;
    for (auto& [key, t] : timers) {
      TimerKey k{key.first + delta, key.second};
      timerKeys[t.id] = k;
      moved.emplace(k, std::move(t));
    }
    timers.swap(moved);
  }
};

KVRunLoop& KVRunLoop::Instance() {
  // Never destroyed: workers may still post while the process exits.
  static KVRunLoop* loop = new KVRunLoop();
  return *loop;
}

KVRunLoop::KVRunLoop() : impl_(std::make_unique<Impl>()) {}
KVRunLoop::~KVRunLoop() = default;

void KVRunLoop::Post(Task task) {
  bool first;
  {
    std::lock_guard lock(impl_->taskMutex);
    first = impl_->tasks.empty();
    impl_->tasks.push_back(std::move(task));
  }
  // One wake serves every task queued behind it: the loop looks at the queue
  // before it waits, and takes the whole queue when it runs.
  if (first) impl_->waiter.load()->Wake();
}

KVRunLoop::TimerId KVRunLoop::AddTimer(std::uint32_t delayMs, std::uint32_t periodMs, Task callback) {
  return impl_->Add(impl_->Now() + delayMs, periodMs, std::make_shared<Task>(std::move(callback)));
}

bool KVRunLoop::CancelTimer(TimerId id) {
  auto it = impl_->timerKeys.find(id);
  // A one-shot timer is already gone while its own callback runs, so cancelling it there gives
  // false; a repeating one has been set again and can be cancelled.
  if (it == impl_->timerKeys.end()) return false;
  impl_->timers.erase(it->second);
  impl_->timerKeys.erase(it);
  return true;
}

std::size_t KVRunLoop::TimerCount() const {
  return impl_->timers.size();
}

KVRunLoop::WatchId KVRunLoop::AddWatch(int fd, short events, WatchCallback callback) {
  if (fd < 0 || !callback) return 0;
  WatchId id = impl_->nextId++;
  impl_->watches.emplace(id, Impl::Watch{fd, events, std::make_shared<WatchCallback>(std::move(callback))});
  return id;
}

bool KVRunLoop::RemoveWatch(WatchId id) {
  return impl_->watches.erase(id) > 0;
}

KVRunLoop::HookId KVRunLoop::AddBeforeWaitHook(Task hook) {
  if (!hook) return 0;
  HookId id = impl_->nextId++;
  impl_->hooks.emplace(id, std::make_shared<Task>(std::move(hook)));
  return id;
}

bool KVRunLoop::RemoveBeforeWaitHook(HookId id) {
  return impl_->hooks.erase(id) > 0;
}

bool KVRunLoop::RunOnce(int maxWaitMs) {
  if (impl_->quit.load()) return false;
  impl_->Turn(maxWaitMs);
  return !impl_->quit.load();
}

void KVRunLoop::Run() {
  while (RunOnce(-1)) {
  }
  // Cleared so that Run can be called again. A Quit made before Run ends that Run without a single
  // turn.
  impl_->quit.store(false);
}

void KVRunLoop::Quit() {
  // Set before the wake, so that the loop finds the flag once its wait returns.
  impl_->quit.store(true);
  impl_->waiter.load()->Wake();
}

void KVRunLoop::RunPending() {
  // The cap ends the loop even when tasks keep posting new ones.
  for (int turns = 0; turns < 1000; ++turns)
    if (impl_->Turn(0) == 0) break;
}

std::int64_t KVRunLoop::NowMs() const {
  return impl_->Now();
}

std::uint64_t KVRunLoop::TurnNumber() const {
  return impl_->turn.load(std::memory_order_relaxed);
}

void KVRunLoop::UseManualClock(std::int64_t startMs) {
  std::int64_t now = impl_->Now();
  // Shifted by the old clock's reading, so this has to come before the new time is stored.
  impl_->ShiftTimers(startMs - now);
  impl_->manualNow.store(startMs);
  impl_->manual.store(true);
}

void KVRunLoop::UseSystemClock() {
  if (!impl_->manual.load()) return;
  std::int64_t real = SteadyMs();
  impl_->ShiftTimers(real - impl_->manualNow.load());
  impl_->manual.store(false);
}

bool KVRunLoop::IsManualClock() const {
  return impl_->manual.load();
}

// Fires the timers in due order up to the target. From 0, a period of 30 advanced by 100 fires at
// 30, 60 and 90 and leaves the clock at 100. Timers set by the callbacks take part too, and a
// callback may switch back to the system clock, which ends the advance.
void KVRunLoop::AdvanceClock(std::int64_t ms) {
  if (!impl_->manual.load() || ms < 0) return;
  std::int64_t target = impl_->manualNow.load() + ms;
  // Each firing stands for a turn of its own, as it would with the system clock.
  for (int n = 0; n < kMaxFiringsPerAdvance && impl_->manual.load(); ++n) {
    impl_->NextTurn();
    if (!impl_->FireOne(target, UINT64_MAX)) break;
  }
  impl_->NextTurn();
  if (impl_->manual.load()) impl_->manualNow.store(target);
}

void KVRunLoop::SetWaiter(IKVLoopWaiter* waiter) {
  impl_->waiter.store(waiter ? waiter : &impl_->defaultWaiter);
}

void KVRunLoop::ResetForTests() {
  impl_->timers.clear();
  impl_->timerKeys.clear();
  impl_->watches.clear();
  impl_->hooks.clear();
  {
    std::lock_guard lock(impl_->taskMutex);
    impl_->tasks.clear();
  }
  impl_->manual.store(false);
  impl_->manualNow.store(0);
  impl_->quit.store(false);
  impl_->waiter.store(&impl_->defaultWaiter);
  impl_->NextTurn();  // on, never back: the next test starts on a turn of its own
}
