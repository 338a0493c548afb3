// zelvo-msgbox <style> <caption> <text> [owner]: shows the desktop helper's
// message box on the display and prints the answer of the button chosen.
// owner is the native window (an X11 window id) the box belongs to: the box is
// centred on it and kept above it. Without a display it prints 0 at once: no
// button was chosen.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVI18N.h>
#include <zelvo/groundwork/KVRunLoop.h>

#include "MessageBoxWindow.h"

#if DESKAIDE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

constexpr LONG kNoOwnerLeft = 360, kNoOwnerTop = 240;

#if DESKAIDE_X11
// The owner's screen rectangle; false when there is no such window.
bool OwnerRect(Display* display, Window owner, RECT* rect) {
  XWindowAttributes attributes;
  if (!owner || !XGetWindowAttributes(display, owner, &attributes)) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, owner, attributes.root, 0, 0, &x, &y, &child);
  *rect = RECT{x, y, x + attributes.width, y + attributes.height};
  return true;
}

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;  // an owner gone meanwhile leaves the box where it is
}
#endif

// Escape and Enter reach the box through SDL's own event queue, beside what
// the framework takes from it.
int WatchKeys(void* data, SDL_Event* event) {
  if (event->type != SDL_KEYDOWN || event->key.repeat) return 1;
  auto* box = static_cast<DeskAide::MessageBoxWindow*>(data);
  const SDL_Keycode key = event->key.keysym.sym;
  if (key == SDLK_ESCAPE) box->OnKey(DeskAide::BoxKey::kEscape);
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) box->OnKey(DeskAide::BoxKey::kEnter);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: zelvo-msgbox <style> <caption> <text> [owner]\n");
    return 2;
  }
  const DWORD style = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 0));
  const unsigned long owner = argc == 5 ? std::strtoul(argv[4], nullptr, 0) : 0;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || GFSetBackend("sdl") != S_OK) {
    std::printf("0\n");
    return 3;
  }
  const DWORD lcid = KVI18N::GetLCID();
  auto box = DeskAide::MessageBoxWindow::Make(argv[3], argv[2], style, kNoOwnerLeft, kNoOwnerTop, lcid);
  if (!box) {
    std::printf("0\n");
    return 1;
  }
#if DESKAIDE_X11
  Display* x = XOpenDisplay(nullptr);
  RECT ownerRect{};
  if (x) XSetErrorHandler(IgnoreXErrors);
  if (x && OwnerRect(x, static_cast<Window>(owner), &ownerRect)) {
    RECT frame{};
    box->Window()->GetRect(&frame);
    const POINT at = DeskAide::CentredOn(ownerRect, SIZE{frame.right - frame.left, frame.bottom - frame.top});
    const RECT centred{at.x, at.y, at.x + frame.right - frame.left, at.y + frame.bottom - frame.top};
    box->Window()->SetRect(&centred);
  }
#endif
  box->Window()->Show(GF_SW_SHOW);
#if DESKAIDE_X11
  GFNativeWindow self = 0;
  if (x && owner && SUCCEEDED(box->Window()->GetHostWindow(&self)) && self) {
    // Transient for its owner: the window manager keeps it above the owner,
    // and a click on the owner never buries it.
    XSetTransientForHint(x, static_cast<Window>(self), static_cast<Window>(owner));
    XFlush(x);
  }
#endif
  box->Window()->BringToFront();
  SDL_AddEventWatch(WatchKeys, box.get());
  KVRunLoop& loop = KVRunLoop::Instance();
  while (!box->Answer()) loop.RunOnce(100);
  SDL_DelEventWatch(WatchKeys, box.get());
  std::printf("%d\n", *box->Answer());
#if DESKAIDE_X11
  if (x) XCloseDisplay(x);
#endif
  return 0;
}
