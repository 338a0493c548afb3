// Windows that exist only as image surfaces: for tests, and for the run command
// without a display. The pointer is wherever synthetic input last put it.
#include "Backend.h"
#include "Window.h"

namespace gf {
namespace {

class HeadlessBackend : public Backend {
 public:
  const char* Name() const override { return "headless"; }
  GFNativeWindow Create(WindowState& window) override {
    if (window.self->kind() == Kind::PopupWindow) window.owner = next_++;
    return next_++;
  }
  void Destroy(WindowState& window) override {
    if (foreground_ == window.native) foreground_ = 0;
  }
  void SetVisible(WindowState&, bool) override {}
  void Present(WindowState&) override {}
  void Moved(WindowState&) override {}
  void SetCursor(WindowState&, const std::string&) override {}
  void Raise(WindowState&) override {}
  void SetTitle(WindowState&) override {}
  void SetIcon(WindowState&) override {}
  GFNativeWindow Foreground() override { return foreground_; }
  void SetForeground(GFNativeWindow window) override { foreground_ = window; }
  POINT CursorPos() override { return cursor_; }
  void NotePointer(POINT screen, bool) override { cursor_ = screen; }

 private:
  GFNativeWindow next_ = 0x1000;
  GFNativeWindow foreground_ = 0;
  POINT cursor_{};
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() {
  return std::make_unique<HeadlessBackend>();
}

}  // namespace gf
