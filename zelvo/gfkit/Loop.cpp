/*
 * Forwards the framework's loop calls to the foundation library's one run loop, where posted
 * tasks, timers, hooks and the clock live. The only state kept here is the list of turn-end hook
 * ids, which are taken back when the list is destroyed.
 */
#include "Loop.h"

#include <zelvo/groundwork/KVRunLoop.h>

#include <vector>

namespace gf {

Loop& Loop::Get() {
  static Loop loop;
  return loop;
}

void Loop::Post(Task task) {
  KVRunLoop::Instance().Post(std::move(task));
}

std::uint64_t Loop::SetTimeout(std::int64_t ms, Task task) {
  // A negative delay becomes 0; cast to unsigned, -1 would turn into 4294967295 ms.
  return KVRunLoop::Instance().AddTimer(static_cast<std::uint32_t>(ms < 0 ? 0 : ms), 0, std::move(task));
}

void Loop::Cancel(std::uint64_t id) {
  KVRunLoop::Instance().CancelTimer(id);
}

std::int64_t Loop::NowMs() const {
  return KVRunLoop::Instance().NowMs();
}

namespace {

// The hooks go with the framework: the loop outlives an unloaded library.
struct TurnEndHooks {
  std::vector<KVRunLoop::HookId> ids;
  ~TurnEndHooks() {
    for (KVRunLoop::HookId id : ids) KVRunLoop::Instance().RemoveBeforeWaitHook(id);
  }
};
TurnEndHooks g_turnEndHooks;

}  // namespace

void Loop::AtEveryTurnEnd(Task hook) {
  g_turnEndHooks.ids.push_back(KVRunLoop::Instance().AddBeforeWaitHook(std::move(hook)));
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
  // What is already due runs at the old time; the second run takes what the move made due.
  KVRunLoop::Instance().RunPending();
  KVRunLoop::Instance().AdvanceClock(ms);
  KVRunLoop::Instance().RunPending();
}

}  // namespace gf
