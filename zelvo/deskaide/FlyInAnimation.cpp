/*
 * Plays icon fly-ins, each a popup window moved along by a repeating run loop timer. StartFlyIn
 * builds one through Start and keeps it in the list behind Running; from then on the timer calls
 * Step, which takes the next rectangle from RectAt until the steps run out and Stop ends timer and
 * window. An ended fly-in stays listed, without a window, until StartFlyIn or RunningFlyIns next
 * clears the list.
 */
#include "FlyInAnimation.h"

#include <algorithm>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace DeskAide {

namespace {

std::vector<std::unique_ptr<FlyInAnimation>>& Running() {
  static std::vector<std::unique_ptr<FlyInAnimation>> running;
  return running;
}

// Step leaves this to later calls, so that a fly-in does not delete itself inside its own timer
// callback.
void DropFinished() {
  auto& running = Running();
  running.erase(std::remove_if(running.begin(), running.end(), [](const auto& f) { return f->Finished(); }),
                running.end());
}

}  // namespace

RECT FlyInAnimation::RectAt(const RECT& from, LONG screenBottom, int step) {
  const double t = std::clamp(step, 0, kSteps) / static_cast<double>(kSteps);
  // Slow at first, then quicker, as a thing that falls; half its size at the end.
  const double scale = 1.0 - 0.5 * t;
  const double width = from.Width() * scale, height = from.Height() * scale;
  const double centreX = (from.left + from.right) / 2.0;
  const double startY = (from.top + from.bottom) / 2.0;
  const double endY = screenBottom - height / 2.0;
  // From {0, 0, 100, 100} with the bottom at 1000, step 10 of 20 has t = 0.5: the size is 75 by 75
  // and the centre a quarter of the way from 50 to 962.5, which gives {13, 241, 88, 316}.
  const double centreY = startY + (endY - startY) * t * t;
  const auto left = static_cast<LONG>(centreX - width / 2.0 + 0.5);
  const auto top = static_cast<LONG>(centreY - height / 2.0 + 0.5);
  return RECT{left, top, left + std::max<LONG>(1, static_cast<LONG>(width + 0.5)),
              top + std::max<LONG>(1, static_cast<LONG>(height + 0.5))};
}

std::unique_ptr<FlyInAnimation> FlyInAnimation::Start(const std::string& iconPath, const RECT& from,
                                                      LONG screenBottom) {
  if (from.Width() <= 0 || from.Height() <= 0) return nullptr;
  std::unique_ptr<FlyInAnimation> flyIn(new FlyInAnimation);
  GFCreateObject(&CLSID_GFPopupWindow, &IGFWin::iid, flyIn->window_.PutVoid());
  if (!flyIn->window_) return nullptr;
  flyIn->from_ = from;
  flyIn->screenBottom_ = screenBottom;
  flyIn->window_->SetExStyle(GF_WS_EX_TOOLWINDOW);
  flyIn->window_->SetRect(&from);
  ComPtr<IGFElement> icon;
  GFCreateObject(&CLSID_GFImage, &IGFElement::iid, icon.PutVoid());
  if (icon) {
    const RECT whole{0, 0, from.Width(), from.Height()};
    icon->SetRect(&whole);
    icon->SetAnchor(u"LEFT,TOP,RIGHT,BOTTOM");
    icon->SetImageFile(Util::Convert::Utf8ToUtf16(iconPath).c_str());
    icon->SetDrawMode(GF_IMAGE_STRETCH);
    icon->SetDrawQuality(GF_QUALITY_BEST);
    icon->Create(flyIn->window_.Get(), 0);
  }
  flyIn->window_->Show(GF_SW_SHOW);
  FlyInAnimation* self = flyIn.get();
  // The callback holds a bare pointer, so the object must keep its address, which the unique_ptr
  // sees to, and Stop must cancel the timer before the object goes.
  flyIn->timer_ = KVRunLoop::Instance().AddTimer(kStepMs, kStepMs, [self] { self->Step(); });
  return flyIn;
}

void FlyInAnimation::Step() {
  if (!window_) return;
  ++step_;
  if (step_ > kSteps) {
    Stop();
    return;
  }
  const RECT r = RectAt(from_, screenBottom_, step_);
  window_->SetRect(&r);
}

void FlyInAnimation::Stop() {
  if (timer_) KVRunLoop::Instance().CancelTimer(timer_);
  timer_ = 0;
  // window_ is emptied before Destroy, so a second Stop, as from the destructor, finds nothing
  // left to do.
  if (ComPtr<IGFWin> window = std::move(window_)) window->Destroy();
}

FlyInAnimation::~FlyInAnimation() {
  Stop();
}

void StartFlyIn(const std::string& iconPath, const RECT& from, LONG screenBottom) {
  DropFinished();
  if (auto flyIn = FlyInAnimation::Start(iconPath, from, screenBottom)) Running().push_back(std::move(flyIn));
}

std::size_t RunningFlyIns() {
  DropFinished();
  return Running().size();
}

}  // namespace DeskAide
