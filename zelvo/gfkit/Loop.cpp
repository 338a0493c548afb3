#include "Loop.h"

#ifdef GF_WITH_GROUNDWORK

#include "platform/KVRunLoop.h"

namespace gf {

Loop& Loop::Get() {
  static Loop loop;
  return loop;
}

void Loop::Post(Task task) {
  KVRunLoop::Instance().Post(std::move(task));
}

std::uint64_t Loop::SetTimeout(std::int64_t ms, Task task) {
  return KVRunLoop::Instance().AddTimer(static_cast<std::uint32_t>(ms < 0 ? 0 : ms), 0, std::move(task));
}

void Loop::Cancel(std::uint64_t id) {
  KVRunLoop::Instance().CancelTimer(id);
}

std::int64_t Loop::NowMs() const {
  return KVRunLoop::Instance().NowMs();
}

void Loop::RunPending() {
  KVRunLoop::Instance().RunPending();
}

void Loop::UseManualClock(bool manual) {
  if (manual)
    KVRunLoop::Instance().UseManualClock(KVRunLoop::Instance().NowMs());
  else
    KVRunLoop::Instance().UseSystemClock();
}

void Loop::Advance(std::int64_t ms) {
  KVRunLoop::Instance().RunPending();
  KVRunLoop::Instance().AdvanceClock(ms);
  KVRunLoop::Instance().RunPending();
}

}  // namespace gf

#else  // a queue of its own, for a build without the foundation library

#include <chrono>
#include <deque>
#include <map>
#include <vector>

namespace gf {

struct Loop::Impl {
  std::deque<Task> posted;
  struct Timer {
    std::int64_t due;
    std::uint64_t id;
    Task task;
  };
  std::map<std::uint64_t, Timer> timers;  // by id
  std::uint64_t nextId = 1;
  bool manual = false;
  std::int64_t manualNow = 0;

  std::int64_t Now() const {
    if (manual) return manualNow;
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  // One due timer, earliest first (ties by id, so in the order they were set).
  bool RunOneDue() {
    auto best = timers.end();
    for (auto it = timers.begin(); it != timers.end(); ++it) {
      if (it->second.due > Now()) continue;
      if (best == timers.end() || it->second.due < best->second.due) best = it;
    }
    if (best == timers.end()) return false;
    Task task = std::move(best->second.task);
    timers.erase(best);
    task();
    return true;
  }

  void Drain() {
    for (;;) {
      if (!posted.empty()) {
        Task task = std::move(posted.front());
        posted.pop_front();
        task();
        continue;
      }
      if (!RunOneDue()) break;
    }
  }
};

Loop& Loop::Get() {
  static Loop loop;
  return loop;
}

Loop::Impl& Loop::impl() const {
  static Impl impl;
  return impl;
}

void Loop::Post(Task task) {
  impl().posted.push_back(std::move(task));
}

std::uint64_t Loop::SetTimeout(std::int64_t ms, Task task) {
  Impl& i = impl();
  std::uint64_t id = i.nextId++;
  i.timers[id] = Impl::Timer{i.Now() + (ms < 0 ? 0 : ms), id, std::move(task)};
  return id;
}

void Loop::Cancel(std::uint64_t id) {
  impl().timers.erase(id);
}

std::int64_t Loop::NowMs() const {
  return impl().Now();
}

void Loop::RunPending() {
  impl().Drain();
}

void Loop::UseManualClock(bool manual) {
  Impl& i = impl();
  if (manual && !i.manual) i.manualNow = i.Now();
  i.manual = manual;
}

void Loop::Advance(std::int64_t ms) {
  Impl& i = impl();
  // Step to each due time in turn, so that a timer set by a timer falls due on
  // the clock value it asked for.
  std::int64_t end = i.manualNow + ms;
  i.Drain();
  for (;;) {
    std::int64_t next = end;
    for (auto& [id, t] : i.timers) next = std::min(next, std::max(t.due, i.manualNow));
    i.manualNow = next;
    i.Drain();
    if (next >= end) break;
  }
}

}  // namespace gf

#endif
