// The window operations of Element; other kinds answer E_NOTIMPL.
#include "Backend.h"
#include "Element.h"
#include "Loop.h"
#include "Utf.h"
#include "Window.h"

namespace gf {

// Once the out pointer is known to be good it is cleared, so the later failures leave 0 there.
// S_FALSE with 0 means the window has no native counterpart yet, so test for S_OK or look at the
// handle.
HRESULT Element::GetHostWindow(GFNativeWindow* window) {
  if (!window) return E_POINTER;
  *window = 0;
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  *window = window_->native;
  return window_->native ? S_OK : S_FALSE;
}

HRESULT Element::GetOwnerWindow(GFNativeWindow* owner) {
  if (!owner) return E_POINTER;
  *owner = 0;
  if (kind_ != Kind::PopupWindow) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  *owner = window_->owner;
  return window_->owner ? S_OK : S_FALSE;
}

HRESULT Element::Close() {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  // A second call before the posted Destroy has run succeeds without posting another.
  if (window_->closing) return S_OK;
  window_->closing = true;
  // Destruction waits for the loop, so a handler that closes its own window can still return
  // through it; the captured reference keeps the element alive until then.
  ComPtr<Element> self(this);
  Loop::Get().Post([self] { self->Destroy(); });
  return S_OK;
}

HRESULT Element::BringToFront() {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  if (window_->native) {
    CurrentBackend().Raise(*window_);
    CurrentBackend().SetForeground(window_->native);
  }
  return S_OK;
}

HRESULT Element::GetPosition(POINT* position) {
  if (!position) return E_POINTER;
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  *position = POINT{rect_.left, rect_.top};
  return S_OK;
}

HRESULT Element::SetPosition(LONG x, LONG y) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  // The size is kept: a 300 by 200 window moved to (50, 40) gets the rectangle 50, 40, 350, 240.
  SetRectInternal(RECT{x, y, x + rect_.Width(), y + rect_.Height()}, false);
  return S_OK;
}

HRESULT Element::SetSmallIcon(LPCWSTR path) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  // A null path clears the icon. The string is stored in either case, but the backend is told only
  // when a native window exists.
  window_->smallIcon = path ? ToUtf8(path) : std::string();
  if (window_->native) CurrentBackend().SetIcon(*window_);
  return S_OK;
}

HRESULT Element::SetLargeIcon(LPCWSTR path) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  window_->largeIcon = path ? ToUtf8(path) : std::string();
  if (window_->native) CurrentBackend().SetIcon(*window_);
  return S_OK;
}

DWORD Element::GetExStyle() {
  // Other kinds report 0, which a caller cannot tell from a window whose style is 0.
  return IsWindowKind() ? window_->exStyle : 0;
}

HRESULT Element::SetExStyle(DWORD style) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  // Takes effect when the native window is made, at the first Show.
  window_->exStyle = style;
  return S_OK;
}

HRESULT Element::SetTitle(LPCWSTR title) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  window_->title = title ? ToUtf8(title) : std::string();
  if (window_->native) CurrentBackend().SetTitle(*window_);
  return S_OK;
}

HRESULT Element::SetWindowClass(LPCWSTR name) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  // Read when the native window is made: a window manager takes the class of
  // a window as it is mapped.
  window_->windowClass = name ? ToUtf8(name) : std::string();
  // S_FALSE says the name was stored but the native window exists already, made without it.
  return window_->native ? S_FALSE : S_OK;
}

HRESULT Element::SaveSnapshot(const char* pngPath) {
  if (!IsWindowKind()) return E_NOTIMPL;
  if (destroyed_) return E_FAIL;
  return window_->Snapshot(pngPath);
}

}  // namespace gf
