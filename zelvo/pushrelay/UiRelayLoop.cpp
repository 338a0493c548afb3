/*
 * Runs the relay's tasks and descriptor watches on the process-wide KVRunLoop when groundwork is
 * built in. The adapter holds no state, so its instances all share that one loop. Without
 * groundwork the factory returns null, which callers must test for.
 */
#include "RelayLoop.h"

#ifdef PUSHRELAY_WITH_GROUNDWORK
#include <zelvo/groundwork/KVRunLoop.h>
#endif

namespace PushRelay {

#ifdef PUSHRELAY_WITH_GROUNDWORK
namespace {
class UiRelayLoop final : public RelayLoop {
 public:
  void Post(std::function<void()> task) override { KVRunLoop::Instance().Post(std::move(task)); }

  // The descriptor and event arguments of the loop's callback are dropped.
  WatchId WatchReadable(int fd, std::function<void()> onReadable) override {
    return KVRunLoop::Instance().AddWatch(fd, POLLIN,
                                          [onReadable = std::move(onReadable)](int, short) { onReadable(); });
  }

  void Unwatch(WatchId watch) override { KVRunLoop::Instance().RemoveWatch(watch); }
};
}  // namespace

std::unique_ptr<RelayLoop> MakeUiRelayLoop() {
  // Made before the caller's own statics, so the loop outlives them at exit.
  KVRunLoop::Instance();
  return std::make_unique<UiRelayLoop>();
}
#else
std::unique_ptr<RelayLoop> MakeUiRelayLoop() {
  return nullptr;
}
#endif

}  // namespace PushRelay
