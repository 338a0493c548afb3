// One SDL2 window per GF window, with mouse input, cursor shapes and the
// desktop's foreground window through Xlib where SDL2 has no call. With the
// foundation library, SDL2 owns the run loop's wait: the waiter polls the
// loop's descriptors together with the X connection and dispatches SDL events.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "Backend.h"
#include "Paths.h"
#include "Window.h"

#include <zelvo/groundwork/KVRunLoop.h>

namespace gf {
namespace {

SDL_Window* SdlOf(WindowState& w) {
  return static_cast<SDL_Window*>(w.backendData);
}

// A window that went away between a look-up and a call is no reason to end the
// process, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

WindowState* StateOf(Uint32 windowId) {
  SDL_Window* win = SDL_GetWindowFromID(windowId);
  return win ? static_cast<WindowState*>(SDL_GetWindowData(win, "gf")) : nullptr;
}

class SdlBackend : public Backend, public IKVLoopWaiter {
 public:
  bool Start() {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The X11 framebuffer, not a renderer's: a renderer would make the window
    // anew on the first present, and its native handle would change.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    display_ = XOpenDisplay(nullptr);
    XSetErrorHandler(IgnoreXError);
    if (!display_) {
      SDL_Quit();
      return false;
    }
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    KVRunLoop::Instance().SetWaiter(this);
    return true;
  }
  ~SdlBackend() override {
    KVRunLoop::Instance().SetWaiter(nullptr);
    for (auto& [name, c] : cursors_) SDL_FreeCursor(c);
    if (wake_ >= 0) close(wake_);
    if (display_) XCloseDisplay(display_);
    SDL_Quit();
  }

  const char* Name() const override { return "sdl"; }

  GFNativeWindow Create(WindowState& w) override {
    const RECT& r = w.self->rect();
    Uint32 flags = SDL_WINDOW_HIDDEN;
    bool popup = w.self->kind() == Kind::PopupWindow;
    if (popup) flags |= SDL_WINDOW_BORDERLESS;
    if (popup || (w.exStyle & GF_WS_EX_TOOLWINDOW)) flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
    SDL_Window* win = SDL_CreateWindow(w.title.c_str(), r.left, r.top, std::max<LONG>(1, r.Width()),
                                       std::max<LONG>(1, r.Height()), flags);
    if (!win) return 0;
    SDL_SetWindowData(win, "gf", &w);
    w.backendData = win;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    GFNativeWindow xid = 0;
    if (SDL_GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11) xid = info.info.x11.window;
    if (popup && xid) {
      // The hidden window that owns the popup; destroying it closes the popup.
      Window owner = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
      XSetTransientForHint(info.info.x11.display, xid, owner);
      XFlush(display_);
      w.owner = owner;
    }
    w.backendData = win;
    SetIcon(w);
    return xid ? xid : reinterpret_cast<GFNativeWindow>(win);
  }

  void Destroy(WindowState& w) override {
    if (SDL_Window* win = SdlOf(w)) {
      SDL_SetWindowData(win, "gf", nullptr);
      SDL_DestroyWindow(win);
    }
    if (w.owner) {
      XDestroyWindow(display_, w.owner);
      XFlush(display_);
    }
    w.backendData = nullptr;
  }

  void SetVisible(WindowState& w, bool visible) override {
    if (SDL_Window* win = SdlOf(w)) visible ? SDL_ShowWindow(win) : SDL_HideWindow(win);
  }

  void Present(WindowState& w) override {
    // Again at every present: a loop reset (between test cases) drops the waiter.
    KVRunLoop::Instance().SetWaiter(this);
    SDL_Window* win = SdlOf(w);
    if (!win || !w.surface) return;
    SDL_Surface* target = SDL_GetWindowSurface(win);
    if (!target) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(w.surface), cairo_image_surface_get_width(w.surface),
        cairo_image_surface_get_height(w.surface), 32, cairo_image_surface_get_stride(w.surface),
        SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(win);
  }

  void Moved(WindowState& w) override {
    SDL_Window* win = SdlOf(w);
    if (!win) return;
    const RECT& r = w.self->rect();
    int x, y, cw, ch;
    SDL_GetWindowPosition(win, &x, &y);
    SDL_GetWindowSize(win, &cw, &ch);
    if (x != r.left || y != r.top) SDL_SetWindowPosition(win, r.left, r.top);
    if (cw != r.Width() || ch != r.Height())
      SDL_SetWindowSize(win, std::max<LONG>(1, r.Width()), std::max<LONG>(1, r.Height()));
  }

  void SetCursor(WindowState&, const std::string& name) override {
    SDL_SystemCursor id = name == "hand" ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW;
    SDL_Cursor*& c = cursors_[id];
    if (!c) c = SDL_CreateSystemCursor(id);
    if (c) SDL_SetCursor(c);
  }

  void Raise(WindowState& w) override {
    if (SDL_Window* win = SdlOf(w)) SDL_RaiseWindow(win);
  }

  void SetTitle(WindowState& w) override {
    if (SDL_Window* win = SdlOf(w)) SDL_SetWindowTitle(win, w.title.c_str());
  }

  GFNativeWindow Foreground() override {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus > PointerRoot ? focus : 0;
  }

  void SetForeground(GFNativeWindow window) override {
    if (!window) return;
    XWindowAttributes attrs;
    // Only a mapped window can take the focus; one that is not is left alone.
    if (XGetWindowAttributes(display_, window, &attrs) && attrs.map_state == IsViewable)
      XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XFlush(display_);
  }

  POINT CursorPos() override {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
  }

  void NotePointer(POINT) override {}

  void Wait(pollfd* fds, std::size_t count, int timeoutMs) override {
    if (Dispatch()) timeoutMs = 0;
    std::vector<pollfd> all(fds, fds + count);
    all.push_back({ConnectionNumber(display_), POLLIN, 0});
    all.push_back({wake_, POLLIN, 0});
    // SDL reads the X connection on its own display; wake often enough to pump it.
    int slice = timeoutMs < 0 ? 50 : std::min(timeoutMs, 50);
    ::poll(all.data(), all.size(), slice);
    for (std::size_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
    std::uint64_t drained;
    if (read(wake_, &drained, sizeof drained) < 0) drained = 0;
    Dispatch();
  }
  void Wake() override {
    std::uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) one = 0;
  }

  // Hands the queued SDL events to their windows; true when there were any.
  bool Dispatch() {
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      any = true;
      Handle(e);
    }
    return any;
  }

 private:
  void Handle(const SDL_Event& e) {
    auto pointer = [](WindowState* w, DWORD msg, int x, int y, LONG wheel) {
      if (!w || w->self->destroyed()) return;
      ComPtr<Element> keep(w->self);
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(SdlOf(*w), &wx, &wy);
      w->Pointer(msg, POINT{wx + x, wy + y}, wheel);
    };
    switch (e.type) {
      case SDL_MOUSEMOTION:
        pointer(StateOf(e.motion.windowID), GFMSG_MOUSEMOVE, e.motion.x, e.motion.y, 0);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          pointer(StateOf(e.button.windowID),
                  e.type == SDL_MOUSEBUTTONDOWN ? GFMSG_LBUTTONDOWN : GFMSG_LBUTTONUP, e.button.x, e.button.y,
                  0);
        break;
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        pointer(StateOf(e.wheel.windowID), GFMSG_WHEEL, x, y, e.wheel.y);
        break;
      }
      case SDL_WINDOWEVENT: {
        WindowState* w = StateOf(e.window.windowID);
        if (!w || w->self->destroyed()) break;
        ComPtr<Element> keep(w->self);
        const RECT& r = w->self->rect();
        switch (e.window.event) {
          case SDL_WINDOWEVENT_LEAVE:
            w->Pointer(GFMSG_MOUSELEAVE, POINT{}, 0);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            w->AddDirty(RECT{0, 0, r.Width(), r.Height()});
            break;
          case SDL_WINDOWEVENT_CLOSE:
            w->self->Close();
            break;
          case SDL_WINDOWEVENT_MOVED:
            w->self->SetRectInternal(
                RECT{e.window.data1, e.window.data2, e.window.data1 + r.Width(), e.window.data2 + r.Height()},
                false);
            break;
          default:
            break;
        }
        break;
      }
      default:
        break;
    }
  }

  void SetIcon(WindowState& w) override {
    SDL_Window* win = SdlOf(w);
    if (!win) return;
    std::string path = w.smallIcon.empty() ? w.largeIcon : w.smallIcon;
    if (path.empty()) return;
    auto image = Image::LoadFile(ResolvePath(path), false);
    if (!image) return;
    cairo_surface_t* s = image->FrameAt(0).surface;
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(s), image->Width(), image->Height(),
                                           32, cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_ARGB8888);
    SDL_SetWindowIcon(win, icon);
    SDL_FreeSurface(icon);
  }

  Display* display_ = nullptr;
  int wake_ = -1;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Start()) return nullptr;
  return backend;
}

}  // namespace gf
