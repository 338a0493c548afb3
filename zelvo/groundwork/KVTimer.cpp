#include <zelvo/groundwork/KVTimer.h>

#include <map>
#include <utility>

#include <zelvo/groundwork/KVRunLoop.h>

namespace {
using TimerKey = std::pair<IKVTimerCallback*, DWORD>;

// (callback, id) -> the loop's timer. An entry lives exactly as long as its
// loop timer, which holds a reference to the callback, so a key's pointer
// cannot be reused while it is here.
std::map<TimerKey, KVRunLoop::TimerId>& Timers() {
  static auto* timers = new std::map<TimerKey, KVRunLoop::TimerId>();
  return *timers;
}

BOOL Set(DWORD delay, DWORD period, IKVTimerCallback* callback, DWORD id) {
  if (!callback) return 0;
  KVTimer::EraseTimerCallback(callback, id);
  TimerKey key{callback, id};
  CKVTimerCallbackPtr<> hold(callback);
  bool once = period == 0;
  KVRunLoop::TimerId timer = KVRunLoop::Instance().AddTimer(delay, period, [key, hold, once] {
    if (once) Timers().erase(key);
    hold->OnTimer(key.second);  // the return value does not stop an interval
  });
  Timers()[key] = timer;
  return 1;
}
}  // namespace

namespace KVTimer {
BOOL SetTimeout(DWORD ms, IKVTimerCallback* callback, DWORD id) {
  return Set(ms, 0, callback, id);
}

BOOL SetInterval(DWORD ms, IKVTimerCallback* callback, DWORD id) {
  if (ms == 0) ms = 1;
  return Set(ms, ms, callback, id);
}

BOOL EraseTimerCallback(IKVTimerCallback* callback, DWORD id) {
  auto& timers = Timers();
  BOOL erased = 0;
  auto it = id == kAllIds ? timers.lower_bound(TimerKey{callback, 0}) : timers.find(TimerKey{callback, id});
  while (it != timers.end() && it->first.first == callback && (id == kAllIds || it->first.second == id)) {
    KVRunLoop::Instance().CancelTimer(it->second);  // releases the loop's hold on the callback
    it = timers.erase(it);
    erased = 1;
  }
  return erased;
}
}  // namespace KVTimer
