// One SDL2 window per GF window, with mouse input, cursor shapes and the
// desktop's foreground window through Xlib where SDL2 has no call. With the
// foundation library, SDL2 owns the run loop's wait: the waiter polls the
// loop's descriptors together with the X connection and dispatches SDL events.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <vector>

#include "Backend.h"
#include "Paths.h"
#include "SdlLibrary.h"
#include "Window.h"

#include <zelvo/groundwork/KVRunLoop.h>

namespace gf {
namespace {

// The functions of SDL2 and Xlib, set when the backend first starts.
const SdlLibrary::Sdl* sdl = nullptr;
const SdlLibrary::Xlib* xlib = nullptr;

// Null once Destroy has run, so callers that may come later test the result.
SDL_Window* SdlOf(WindowState& w) {
  return static_cast<SDL_Window*>(w.backendData);
}

// A window that went away between a look-up and a call is no reason to end the
// process, which is what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// Create stores the state under "gf" and Destroy clears it, so an event still queued for a window
// that is gone finds null here.
WindowState* StateOf(Uint32 windowId) {
  SDL_Window* win = sdl->GetWindowFromID(windowId);
  return win ? static_cast<WindowState*>(sdl->GetWindowData(win, "gf")) : nullptr;
}

// Backend and loop waiter in one: the run loop calls Wait, which polls and then has Dispatch pass
// each SDL event through Handle to the WindowState it belongs to. Two X connections are in use,
// SDL's own for its windows and input, and display_ for focus, popup owners and the root window's
// size. Requests on one are not ordered against requests on the other.
class SdlBackend : public Backend, public IKVLoopWaiter {
 public:
  bool Start() {
    // SDL otherwise asks the compositor to step aside for its windows.
    sdl->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The click that brings a window to the front is also delivered as a click, so a button in an
    // inactive window works at once.
    sdl->SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The X11 framebuffer, not a renderer's: a renderer would make the window
    // anew on the first present, and its native handle would change.
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (sdl->Init(SDL_INIT_VIDEO) != 0) return false;
    display_ = xlib->OpenDisplay(nullptr);
    // Xlib keeps one error handler for the whole process, so this covers SDL's connection as well
    // as display_.
    xlib->SetErrorHandler(IgnoreXError);
    if (!display_) {
      sdl->Quit();
      return false;
    }
    WatchScreenSize();
    // Non-blocking, because Wait reads it after every poll, also when nobody has called Wake.
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    KVRunLoop::Instance().SetWaiter(this);
    return true;
  }
  ~SdlBackend() override {
    // The loop has to let go of the waiter before the descriptors it polls are closed.
    KVRunLoop::Instance().SetWaiter(nullptr);
    for (auto& [name, c] : cursors_) sdl->FreeCursor(c);
    if (wake_ >= 0) close(wake_);
    if (display_) xlib->CloseDisplay(display_);
    sdl->Quit();
  }

  const char* Name() const override { return "sdl"; }

  GFNativeWindow Create(WindowState& w) override {
    const RECT& r = w.self->rect();
    // The window stays hidden until SetVisible, so its owner, class and icon are set before the
    // window manager first shows it.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    bool popup = w.self->kind() == Kind::PopupWindow;
    if (popup) flags |= SDL_WINDOW_BORDERLESS;
    if (popup || (w.exStyle & GF_WS_EX_TOOLWINDOW)) flags |= SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY;
    // X11 has no windows of zero size, so an element still 0 by 0 gets a window of 1 by 1.
    SDL_Window* win = sdl->CreateWindow(w.title.c_str(), r.left, r.top, std::max<LONG>(1, r.Width()),
                                        std::max<LONG>(1, r.Height()), flags);
    if (!win) return 0;
    sdl->SetWindowData(win, "gf", &w);
    w.backendData = win;
    SDL_SysWMinfo info;
    // SDL fills in the info only when told which version of the struct the caller was built with.
    SDL_VERSION(&info.version);
    GFNativeWindow xid = 0;
    if (sdl->GetWindowWMInfo(win, &info) && info.subsystem == SDL_SYSWM_X11) xid = info.info.x11.window;
    if (popup && xid) {
      // The hidden window that owns the popup; destroying it closes the popup.
      Window owner = xlib->CreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
      xlib->SetTransientForHint(info.info.x11.display, xid, owner);
      // The owner was made on display_ and the hint set on SDL's connection, each with its own
      // output buffer; this sends the creation without waiting for a later call.
      xlib->Flush(display_);
      w.owner = owner;
    }
    if (xid && !w.windowClass.empty()) {
      // Xlib copies the strings into the window's property, so the hint may borrow the buffer of
      // windowClass.
      XClassHint hint;
      hint.res_name = w.windowClass.data();
      hint.res_class = w.windowClass.data();
      xlib->SetClassHint(info.info.x11.display, xid, &hint);
    }
    w.backendData = win;
    SetIcon(w);
    // Without X11 there is no window id, and SDL's pointer stands in as a handle that differs from
    // the 0 of a failed creation.
    return xid ? xid : reinterpret_cast<GFNativeWindow>(win);
  }

  void Destroy(WindowState& w) override {
    if (SDL_Window* win = SdlOf(w)) {
      sdl->SetWindowData(win, "gf", nullptr);
      sdl->DestroyWindow(win);
    }
    // The owner is not SDL's, so destroying the SDL window does not take it along.
    if (w.owner) {
      xlib->DestroyWindow(display_, w.owner);
      xlib->Flush(display_);
    }
    w.backendData = nullptr;
  }

  void SetVisible(WindowState& w, bool visible) override {
    if (SDL_Window* win = SdlOf(w)) visible ? sdl->ShowWindow(win) : sdl->HideWindow(win);
  }

  void Present(WindowState& w) override {
    // Again at every present: a loop reset (between test cases) drops the waiter.
    KVRunLoop::Instance().SetWaiter(this);
    SDL_Window* win = SdlOf(w);
    if (!win || !w.surface) return;
    // Asked for at each present, since a resize makes the surface SDL gave before invalid.
    SDL_Surface* target = sdl->GetWindowSurface(win);
    if (!target) return;
    // Borrows Cairo's pixels without a copy, so the wrapper must be freed while w.surface still
    // holds them. Cairo's ARGB32 and SDL's ARGB8888 are both native-endian 0xAARRGGBB words, so no
    // channels need swapping.
    SDL_Surface* source = sdl->CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(w.surface), cairo_image_surface_get_width(w.surface),
        cairo_image_surface_get_height(w.surface), 32, cairo_image_surface_get_stride(w.surface),
        SDL_PIXELFORMAT_ARGB8888);
    // SDL blends a surface with alpha by default; transparent pixels would then mix with the last
    // frame instead of replacing it.
    sdl->SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    sdl->UpperBlit(source, nullptr, target, nullptr);
    sdl->FreeSurface(source);
    sdl->UpdateWindowSurface(win);
  }

  // Only a difference is sent to SDL, so a position that SDL itself reported through OnWindowEvent
  // is not sent back to it.
  void Moved(WindowState& w) override {
    SDL_Window* win = SdlOf(w);
    if (!win) return;
    const RECT& r = w.self->rect();
    int x, y, cw, ch;
    sdl->GetWindowPosition(win, &x, &y);
    sdl->GetWindowSize(win, &cw, &ch);
    if (x != r.left || y != r.top) sdl->SetWindowPosition(win, r.left, r.top);
    if (cw != r.Width() || ch != r.Height())
      sdl->SetWindowSize(win, std::max<LONG>(1, r.Width()), std::max<LONG>(1, r.Height()));
  }

  void SetCursor(WindowState&, const std::string& name) override {
    SDL_SystemCursor id = name == "hand" ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW;
    // Each shape is made once and kept until the destructor frees it. A failed creation leaves
    // null in the map, so the shown cursor stays and the next call tries again.
    SDL_Cursor*& c = cursors_[id];
    if (!c) c = sdl->CreateSystemCursor(id);
    if (c) sdl->SetCursor(c);
  }

  void Raise(WindowState& w) override {
    if (SDL_Window* win = SdlOf(w)) sdl->RaiseWindow(win);
  }

  void SetTitle(WindowState& w) override {
    if (SDL_Window* win = SdlOf(w)) sdl->SetWindowTitle(win, w.title.c_str());
  }

  GFNativeWindow Foreground() override {
    Window focus = 0;
    int revert = 0;
    xlib->GetInputFocus(display_, &focus, &revert);
    // None is 0 and PointerRoot is 1; neither is a window, so both give 0.
    return focus > PointerRoot ? focus : 0;
  }

  void SetForeground(GFNativeWindow window) override {
    if (!window) return;
    XWindowAttributes attrs;
    // Only a mapped window can take the focus; one that is not is left alone.
    if (xlib->GetWindowAttributes(display_, window, &attrs) && attrs.map_state == IsViewable)
      xlib->SetInputFocus(display_, window, RevertToParent, CurrentTime);
    xlib->Flush(display_);
  }

  POINT CursorPos() override {
    // While the pointer is inside, the answer is the last point given to NotePointer; otherwise
    // SDL is asked for the desktop-wide position.
    if (pointerInside_) return pointer_;
    int x = 0, y = 0;
    sdl->GetGlobalMouseState(&x, &y);
    return POINT{x, y};
  }

  void NotePointer(POINT screen, bool inside) override {
    pointer_ = screen;
    pointerInside_ = inside;
  }

  // Events already in SDL's queue do not show on a descriptor, so they are handled first; if there
  // were any, the poll only looks and returns, because the handlers may have given the loop new
  // work. Otherwise it sleeps 50 ms at most: a timeout of 200 or -1 gives 50, one of 10 gives 10.
  // It can thus return before the timeout is over, with nothing ready.
  void Wait(pollfd* fds, std::size_t count, int timeoutMs) override {
    if (Dispatch()) timeoutMs = 0;
    // The caller's descriptors go first, so that all[i] still matches fds[i] when the results are
    // copied back.
    std::vector<pollfd> all(fds, fds + count);
    all.push_back({ConnectionNumber(display_), POLLIN, 0});
    all.push_back({wake_, POLLIN, 0});
    // SDL reads the X connection on its own display; wake often enough to pump it.
    int slice = timeoutMs < 0 ? 50 : std::min(timeoutMs, 50);
    ::poll(all.data(), all.size(), slice);
    for (std::size_t i = 0; i < count; ++i) fds[i].revents = all[i].revents;
    std::uint64_t drained;
    // One read takes the sum of all wakes so far and resets the counter, so several wakes end one
    // wait. A failed read only means there were none.
    if (read(wake_, &drained, sizeof drained) < 0) drained = 0;
    Dispatch();
  }
  void Wake() override {
    // The count stays until it is read, so a wake that comes just before the poll still ends it at
    // once.
    std::uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) one = 0;
  }

  // Hands the queued SDL events to their windows; true when there were any.
  bool Dispatch() {
    bool any = ReadRootEvents();
    SDL_Event e;
    // PollEvent also reads SDL's own X connection, which is how new input gets into the queue.
    while (sdl->PollEvent(&e)) {
      any = true;
      Handle(e);
    }
    return any;
  }

 private:
  // A live window of ours for an SDL window id, kept alive for the call.
  static ComPtr<Element> Live(Uint32 windowId) {
    WindowState* w = StateOf(windowId);
    // An earlier event of the same batch may have destroyed the window; what is left for it is
    // dropped.
    if (!w || w->self->destroyed()) return nullptr;
    return ComPtr<Element>(w->self);
  }
  // SDL gives window points; the framework takes screen points.
  static POINT ScreenPoint(WindowState& w, int x, int y) {
    int wx = 0, wy = 0;
    sdl->GetWindowPosition(SdlOf(w), &wx, &wy);
    // With the window at 300, 200, the point 12, 8 inside it becomes 312, 208.
    return POINT{wx + x, wy + y};
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION:
        OnMotion(e.motion);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        OnButton(e.button);
        break;
      case SDL_MOUSEWHEEL:
        OnWheel(e.wheel);
        break;
      case SDL_KEYDOWN:
        OnKey(e.key);
        break;
      case SDL_WINDOWEVENT:
        OnWindowEvent(e.window);
        break;
      case SDL_DISPLAYEVENT:
        // The display event does not carry the root's size, so the server is asked.
        NoteScreenSize(RootSize());
        break;
      default:
        break;
    }
  }

  void OnMotion(const SDL_MouseMotionEvent& m) {
    if (ComPtr<Element> w = Live(m.windowID)) w->window()->PointerMove(ScreenPoint(*w->window(), m.x, m.y));
  }

  void OnButton(const SDL_MouseButtonEvent& b) {
    if (b.button != SDL_BUTTON_LEFT) return;
    ComPtr<Element> w = Live(b.windowID);
    if (!w) return;
    POINT p = ScreenPoint(*w->window(), b.x, b.y);
    b.type == SDL_MOUSEBUTTONDOWN ? w->window()->PointerDown(p) : w->window()->PointerUp(p);
  }

  void OnWheel(const SDL_MouseWheelEvent& wheel) {
    ComPtr<Element> w = Live(wheel.windowID);
    if (!w) return;
    int x = 0, y = 0;
    // The pointer's place is asked for separately, in window points, as the event is used only for
    // its steps.
    sdl->GetMouseState(&x, &y);
    // With natural scrolling SDL reports the opposite sign; turning it back gives the wheel's own
    // direction, so a flipped y of -1 counts as 1.
    int steps = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    w->window()->Wheel(ScreenPoint(*w->window(), x, y), steps);
  }

  void OnKey(const SDL_KeyboardEvent& k) {
    ComPtr<Element> w = Live(k.windowID);
    DWORD key = KeyCode(k.keysym.sym);
    // A key code of 0 marks a key the framework has no code for, and the press is dropped.
    if (!w || !key) return;
    DWORD mods = 0;
    // Each KMOD mask covers the left and the right key.
    if (k.keysym.mod & KMOD_SHIFT) mods |= GF_MOD_SHIFT;
    if (k.keysym.mod & KMOD_CTRL) mods |= GF_MOD_CTRL;
    if (k.keysym.mod & KMOD_ALT) mods |= GF_MOD_ALT;
    w->window()->Key(key, mods);
  }

  static DWORD KeyCode(SDL_Keycode sym) {
    // Letters give their upper-case code whether or not Shift is down: SDLK_c is 2 past SDLK_a, so
    // it gives 'A' + 2, which is 'C'.
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<DWORD>('A' + (sym - SDLK_a));
    switch (sym) {
      case SDLK_TAB:
        return GF_VK_TAB;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        return GF_VK_RETURN;
      case SDLK_ESCAPE:
        return GF_VK_ESCAPE;
      case SDLK_SPACE:
        return GF_VK_SPACE;
      case SDLK_PAGEUP:
        return GF_VK_PRIOR;
      case SDLK_PAGEDOWN:
        return GF_VK_NEXT;
      case SDLK_END:
        return GF_VK_END;
      case SDLK_HOME:
        return GF_VK_HOME;
      case SDLK_LEFT:
        return GF_VK_LEFT;
      case SDLK_UP:
        return GF_VK_UP;
      case SDLK_RIGHT:
        return GF_VK_RIGHT;
      case SDLK_DOWN:
        return GF_VK_DOWN;
      default:
        return 0;
    }
  }

  void OnWindowEvent(const SDL_WindowEvent& e) {
    ComPtr<Element> keep = Live(e.windowID);
    if (!keep) return;
    WindowState* w = keep->window();
    const RECT& r = w->self->rect();
    switch (e.event) {
      case SDL_WINDOWEVENT_ENTER: {
        // The enter event has no position, so it is asked for; what is under the pointer then
        // reacts without waiting for the next motion.
        int x = 0, y = 0;
        sdl->GetMouseState(&x, &y);
        w->PointerMove(ScreenPoint(*w, x, y));
        break;
      }
      case SDL_WINDOWEVENT_LEAVE:
        w->PointerLeave();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        // Dirty areas are in window coordinates, hence the origin at 0, 0 and not at the window's
        // place on the screen.
        w->AddDirty(RECT{0, 0, r.Width(), r.Height()});
        break;
      case SDL_WINDOWEVENT_CLOSE:
        w->self->Close();
        break;
      case SDL_WINDOWEVENT_MOVED:
        // The event gives the new top left corner and the size is kept: a window of 300 by 200
        // moved to 50, 40 gets the rect 50, 40, 350, 240.
        w->self->SetRectInternal(RECT{e.data1, e.data2, e.data1 + r.Width(), e.data2 + r.Height()}, false);
        break;
      default:
        break;
    }
  }

  // The screen's size is the root window's. SDL2 reports a display connected
  // or turned, but not resized: the root's own size changes are read on this
  // backend's X connection, which nothing else selects events on.
  void WatchScreenSize() {
    // Events are selected before the size is read, so a change just after the reading still brings
    // an event.
    xlib->SelectInput(display_, DefaultRootWindow(display_), StructureNotifyMask);
    screenSize_ = RootSize();
  }
  SIZE RootSize() {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // If the server does not answer, the last known size is returned, which NoteScreenSize takes
    // as no change.
    if (!xlib->GetGeometry(display_, DefaultRootWindow(display_), &root, &x, &y, &width, &height, &border,
                           &depth))
      return screenSize_;
    return SIZE{static_cast<LONG>(width), static_cast<LONG>(height)};
  }
  bool ReadRootEvents() {
    bool any = false;
    // NextEvent would block on an empty queue, so Pending is asked each time. Events of other
    // types are taken off and dropped.
    while (xlib->Pending(display_) > 0) {
      XEvent event;
      xlib->NextEvent(display_, &event);
      any = true;
      if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(display_))
        NoteScreenSize(SIZE{event.xconfigure.width, event.xconfigure.height});
    }
    return any;
  }
  // Told once per new size, whichever way it was seen.
  void NoteScreenSize(SIZE size) {
    if (size.cx == screenSize_.cx && size.cy == screenSize_.cy) return;
    // Stored before the call, so a second report of the same size, even one made during
    // DisplayResized, ends at the test above.
    screenSize_ = size;
    DisplayResized(size.cx, size.cy);
  }

  void SetIcon(WindowState& w) override {
    SDL_Window* win = SdlOf(w);
    if (!win) return;
    // The small icon is preferred and the large one is used only when there is no small one.
    std::string path = w.smallIcon.empty() ? w.largeIcon : w.smallIcon;
    if (path.empty()) return;
    auto image = Image::LoadFile(ResolvePath(path), false);
    if (!image) return;
    cairo_surface_t* s = image->FrameAt(0).surface;
    SDL_Surface* icon =
        sdl->CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(s), image->Width(), image->Height(),
                                            32, cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_ARGB8888);
    // SDL makes its own copy of the picture, so the wrapper, and the image whose pixels it
    // borrows, can go when this returns.
    sdl->SetWindowIcon(win, icon);
    sdl->FreeSurface(icon);
  }

  // Opened by Start, apart from the connection SDL keeps for itself.
  Display* display_ = nullptr;
  SIZE screenSize_{};
  // The eventfd that Wake writes to and Wait polls; negative when there is none to close.
  int wake_ = -1;
  // As last given to NotePointer; CursorPos uses it only while pointerInside_ is true.
  POINT pointer_{};
  bool pointerInside_ = false;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
};

}  // namespace

// Null when the libraries cannot be loaded or when SDL's video or the X display cannot be opened;
// only the first case prints a message here.
std::unique_ptr<Backend> MakeSdlBackend() {
  std::string error;
  const SdlLibrary* library = SdlLibrary::Load(&error);
  if (!library) {
    std::fprintf(stderr, "gfkit: SDL2 is not available: %s\n", error.c_str());
    return nullptr;
  }
  // Both tables must be set before Start, which already calls through them.
  sdl = &library->sdl;
  xlib = &library->xlib;
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Start()) return nullptr;
  return backend;
}

}  // namespace gf
