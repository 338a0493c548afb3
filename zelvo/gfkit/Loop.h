// The framework's view of the UI run loop (the foundation library's): posted
// tasks, one-shot timers and the clock, which tests switch to manual.
#pragma once

#include <cstdint>
#include <functional>

namespace gf {

class Loop {
 public:
  using Task = std::function<void()>;
  static Loop& Get();

  // Runs task on a later turn of the loop, never inside the call.
  void Post(Task task);
  // Runs task once after ms on the loop's clock; the id cancels it.
  std::uint64_t SetTimeout(std::int64_t ms, Task task);
  void Cancel(std::uint64_t id);
  std::int64_t NowMs() const;

  // Runs posted tasks and due timers until none is left to run now.
  void RunPending();
  // Runs hook at the end of every turn, before the loop waits, for as long as
  // the framework is loaded.
  void AtEveryTurnEnd(Task hook);
  // Tests: the clock stops and moves only by Advance, which runs what falls due.
  void UseManualClock(bool manual);
  void Advance(std::int64_t ms);

 private:
  Loop() = default;
};

}  // namespace gf
