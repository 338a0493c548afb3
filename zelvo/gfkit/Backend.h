// Where windows go: the headless backend keeps them as image surfaces only; the
// SDL2 backend shows each in a real window. Both are driven the same way.
#pragma once

#include <memory>
#include <string>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFMessages.h>

namespace gf {

struct WindowState;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  // Makes the native window (and a popup's owner window) at the first Show.
  virtual GFNativeWindow Create(WindowState& window) = 0;
  virtual void Destroy(WindowState& window) = 0;
  virtual void SetVisible(WindowState& window, bool visible) = 0;
  // The window's surface was painted; show it.
  virtual void Present(WindowState& window) = 0;
  virtual void Moved(WindowState& window) = 0;
  virtual void SetCursor(WindowState& window, const std::string& cursor) = 0;
  virtual void Raise(WindowState& window) = 0;
  virtual void SetTitle(WindowState& window) = 0;
  virtual void SetIcon(WindowState& window) = 0;
  virtual GFNativeWindow Foreground() = 0;
  virtual void SetForeground(GFNativeWindow window) = 0;
  virtual POINT CursorPos() = 0;
  // The framework took pointer input at this screen point (inside: over one of
  // its windows, else it left them). What CursorPos answers meanwhile is that
  // point, so that an element asking where the pointer is while it handles the
  // input hears what the framework hit-tested, not where the pointer went since.
  virtual void NotePointer(POINT screen, bool inside) = 0;
};

// The backend of the process, chosen at the first use (GFKIT_BACKEND, else SDL2
// when DISPLAY is set and it starts, else headless).
Backend& CurrentBackend();
// False once a window was made with another backend.
bool ChooseBackend(const std::string& name);
// Drops the backend (its display connection with it) once no window is left,
// so that the next use chooses again. False while windows exist.
bool ResetBackend();

// Tells the handler set by GFSetDisplayResizeHandler, if any, the screen's new size.
void DisplayResized(LONG width, LONG height);
void SetDisplayResizeHandler(GFDisplayResizeHandler handler, void* context);

std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeSdlBackend();  // null when SDL2 cannot start

}  // namespace gf
