/*
 * Moves elements by giving each a new rectangle at every tick of a timer that is armed again while
 * runs remain. AnimRun copies the current from and to rectangles into a Run, so later setters do
 * not redirect it, while step, easing and duration are read live and affect moves under way.
 * Progress comes from the loop's clock, so a late tick jumps ahead instead of lengthening the
 * move. The waiting timer holds a reference to the object, so moves go on after the caller lets go
 * of it.
 */
#include "SlideAnimation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <zelvo/gf/GFClassIds.h>

#include "Loop.h"

namespace gf {
namespace {

constexpr LONG kDefaultStepMs = 25;
constexpr LONG kDefaultDurationMs = 300;

class SlideAnimation : public ComObject<SlideAnimation, IGFSlideAnimation> {
 public:
  ~SlideAnimation() override { Cancel(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == CLSID_GFSlideAnimation) return ComObject::QueryInterface(IGFSlideAnimation::iid, object);
    return ComObject::QueryInterface(riid, object);
  }
  HRESULT AnimSetStep(LONG ms) override {
    if (ms <= 0) return E_INVALIDARG;
    step_ = ms;
    return S_OK;
  }
  HRESULT AnimSetEasing(LONG easing) override {
    if (easing < -100 || easing > 100) return E_INVALIDARG;
    easing_ = easing;
    return S_OK;
  }
  HRESULT AnimSetDuration(LONG ms) override {
    if (ms <= 0) return E_INVALIDARG;
    duration_ = ms;
    return S_OK;
  }
  HRESULT AnimSetFrom(const RECT* from) override {
    if (!from) return E_POINTER;
    from_ = *from;
    return S_OK;
  }
  HRESULT AnimSetTo(const RECT* to) override {
    if (!to) return E_POINTER;
    to_ = *to;
    return S_OK;
  }
  HRESULT AnimRun(IGFElement* element) override {
    if (!element) return E_POINTER;
    // A new run on an element that is moving replaces its old one.
    runs_.erase(
        std::remove_if(runs_.begin(), runs_.end(), [element](auto& r) { return r.element.Get() == element; }),
        runs_.end());
    runs_.push_back({ComPtr<IGFElement>(element), from_, to_, Loop::Get().NowMs()});
    HRESULT hr = element->SetRect(&from_);
    if (FAILED(hr)) {
      runs_.pop_back();
      return hr;
    }
    Schedule();
    return S_OK;
  }
  HRESULT AnimStop() override {
    runs_.clear();
    Cancel();
    return S_OK;
  }
  LONG AnimRunningCount() override { return static_cast<LONG>(runs_.size()); }

 private:
  struct Run {
    ComPtr<IGFElement> element;
    RECT from, to;
    std::int64_t start;
  };

  double Ease(double t) const {
    // The exponent runs from 1 to 3. Halfway through, an easing of 100 gives 0.125, a slow start,
    // and -100 gives 0.875, a fast one.
    double p = 1.0 + 2.0 * std::abs(easing_) / 100.0;
    if (easing_ < 0) return 1.0 - std::pow(1.0 - t, p);
    if (easing_ > 0) return std::pow(t, p);
    return t;
  }

  void Schedule() {
    // One timer serves all runs, so a run added while it waits joins its next tick.
    if (timer_ || runs_.empty()) return;
    ComPtr<SlideAnimation> self(this);
    timer_ = Loop::Get().SetTimeout(step_, [self] {
      // Cleared before Tick, since Schedule arms nothing while timer_ is set and the animation
      // would stop after one step.
      self->timer_ = 0;
      self->Tick();
    });
  }

  void Cancel() {
    if (timer_) Loop::Get().Cancel(timer_);
    timer_ = 0;
  }

  void Tick() {
    std::int64_t now = Loop::Get().NowMs();
    auto runs = runs_;  // a SetRect may start or stop runs through the app's handlers
    for (auto& r : runs) {
      // With a duration of 300, 150 ms gives 0.5. The clamp makes a late last tick land exactly on
      // the target.
      double t = std::clamp(double(now - r.start) / duration_, 0.0, 1.0);
      double k = Ease(t);
      auto mix = [k](LONG a, LONG b) { return static_cast<LONG>(std::lround(a + (b - a) * k)); };
      RECT rect{mix(r.from.left, r.to.left), mix(r.from.top, r.to.top), mix(r.from.right, r.to.right),
                mix(r.from.bottom, r.to.bottom)};
      bool failed = FAILED(r.element->SetRect(&rect));
      if (t >= 1.0 || failed) {
        // Looked up afresh because handlers may have changed runs_. Comparing the start too spares
        // a newer run of the same element that began at another time.
        auto it = std::find_if(runs_.begin(), runs_.end(),
                               [&](auto& x) { return x.element == r.element && x.start == r.start; });
        if (it != runs_.end()) runs_.erase(it);
      }
    }
    Schedule();
  }

  LONG step_ = kDefaultStepMs;
  LONG easing_ = 0;
  LONG duration_ = kDefaultDurationMs;
  RECT from_{}, to_{};
  std::vector<Run> runs_;
  std::uint64_t timer_ = 0;
};

}  // namespace

ComPtr<IGFSlideAnimation> MakeSlideAnimation() {
  return ComPtr<IGFSlideAnimation>::Attach(new SlideAnimation);
}

}  // namespace gf
