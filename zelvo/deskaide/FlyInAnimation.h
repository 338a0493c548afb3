// The install fly-in: an app's icon in a small borderless window that leaves
// the screen rectangle it was shown in and sinks toward the screen's bottom
// edge, shrinking, then goes away. It runs on the UI run loop's timers, so the
// call that starts it returns at once.
#pragma once

#include <memory>
#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVRunLoop.h>

namespace DeskAide {

class FlyInAnimation {
 public:
  static constexpr int kSteps = 20;
  static constexpr std::uint32_t kStepMs = 30;

  // Null when the rectangle is empty or no window can be made. `screenBottom`
  // is the y of the screen's bottom edge.
  static std::unique_ptr<FlyInAnimation> Start(const std::string& iconPath, const RECT& from,
                                               LONG screenBottom);
  ~FlyInAnimation();
  FlyInAnimation(const FlyInAnimation&) = delete;
  FlyInAnimation& operator=(const FlyInAnimation&) = delete;

  // The window's rectangle at step `step` (0 the start, kSteps the end).
  static RECT RectAt(const RECT& from, LONG screenBottom, int step);

  bool Finished() const { return !window_; }
  IGFWin* Window() const { return window_.Get(); }

 private:
  FlyInAnimation() = default;
  void Step();
  void Stop();

  ComPtr<IGFWin> window_;
  RECT from_{};
  LONG screenBottom_ = 0;
  int step_ = 0;
  KVRunLoop::TimerId timer_{};
};

// Keeps every running fly-in until it ends; the ones still running end with
// the library.
void StartFlyIn(const std::string& iconPath, const RECT& from, LONG screenBottom);
// Fly-ins still running (tests).
std::size_t RunningFlyIns();

}  // namespace DeskAide
