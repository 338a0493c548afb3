// What a window element has beyond other elements: its native window, its
// surface and dirty region, and the router that turns pointer input into enter,
// leave, move, press, release and click messages and events.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "Element.h"

namespace gf {

struct WindowState {
  explicit WindowState(Element* self);
  ~WindowState();

  static void Register(Element* window);
  static std::vector<ComPtr<Element>> All();
  static void PaintAllPending();
  static Element* FindByNative(GFNativeWindow native);

  void Show(int command);
  void Moved(const RECT& old);
  void AddDirty(const RECT& rect);
  void Forget(Element* element);  // an element of this window goes
  void Teardown();
  void RefreshCursor();
  void PaintNow(bool whole);
  HRESULT Snapshot(const char* path);
  // Pointer input at a screen point: GFMSG_MOUSEMOVE, GFMSG_LBUTTONDOWN,
  // GFMSG_LBUTTONUP, GFMSG_WHEEL, or GFMSG_MOUSELEAVE when it left the window.
  void Pointer(DWORD msg, POINT screen, LONG wheel);

  Element* self;
  bool visible = false;
  bool closing = false;
  GFNativeWindow native = 0;
  GFNativeWindow owner = 0;
  void* backendData = nullptr;
  DWORD exStyle = 0;
  std::string title, smallIcon, largeIcon;
  cairo_surface_t* surface = nullptr;
  cairo_region_t* dirty = nullptr;
  std::string cursor = "arrow";
  std::u16string tipText;
  bool tipShown = false;
  POINT tipAt{};

 private:
  void UpdateHover(Element* hit, POINT screen);
  void Dispatch(Element* from, DWORD id, POINT screen, LONG wheel, BOOL* handled);
  void UpdateTooltip();
  void HideTooltip();
  void EnsureSurface();
  std::vector<ComPtr<Element>> hover_;  // the hovered chain, deepest first
  ComPtr<Element> pressed_;
  ComPtr<Element> pressedTarget_;
  ComPtr<Element> tipFor_;
  std::uint64_t tipTimer_ = 0;
  POINT lastPointer_{};
};

}  // namespace gf
