// GDBus hands its calls to GLib's default main context; this process runs the
// foundation library's run loop (the UI framework's bubbles and the store's
// journal live there). The pump runs the context's ready work every turn and
// lets the loop wait on the context's descriptors, so one thread serves both.
#pragma once

#include <zelvo/groundwork/KVRunLoop.h>

#include <vector>

namespace DeskNotices {

class GLibPump {
 public:
  GLibPump();
  ~GLibPump();
  GLibPump(const GLibPump&) = delete;
  GLibPump& operator=(const GLibPump&) = delete;

  // Runs what the context has ready now (tests call it between steps).
  static void RunReady();

 private:
  void BeforeWait();

  KVRunLoop::HookId hook_ = 0;
  std::vector<KVRunLoop::WatchId> watches_;
};

}  // namespace DeskNotices
