// What the change relay needs of the UI run loop: a task on a later turn, and a
// call when a descriptor becomes readable. The library runs on the foundation
// library's loop; tests may hand the relay a loop of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace PushRelay {

class RelayLoop {
 public:
  using WatchId = std::uint64_t;  // 0: no watch

  virtual ~RelayLoop() = default;
  virtual void Post(std::function<void()> task) = 0;
  virtual WatchId WatchReadable(int fd, std::function<void()> onReadable) = 0;
  virtual void Unwatch(WatchId watch) = 0;
};

// The process's UI run loop; null when the library was built without one.
std::unique_ptr<RelayLoop> MakeUiRelayLoop();

}  // namespace PushRelay
