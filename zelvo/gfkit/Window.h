// What a window element has beyond other elements: its native window, its
// surface and dirty region, the router that turns pointer input into enter,
// leave, move, press, release and click messages and events, and the keyboard
// focus (WindowFocus.cpp).
#pragma once

#include <cairo.h>

#include <cstdint>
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
  // The paint tasks posted so far, for tests: one a turn however much is invalidated.
  static std::uint64_t PaintTasksPosted();
  static Element* FindByNative(GFNativeWindow native);
  // An element is freed: no window names it as what made an area dirty.
  static void ElementGone(const Element* element);

  void Show(int command);
  void Moved(const RECT& old);
  // `by` is the element whose look changed there, when one did.
  void AddDirty(const RECT& rect, const Element* by = nullptr);
  // What was made dirty since the last paint and by which element (null: not
  // one element, or not known), for a list to tell which of its moved rows
  // changed; not complete when there were too many to keep.
  struct DirtyBy {
    const Element* by;  // compared, never followed: it may be gone
    cairo_rectangle_int_t area;
  };
  // Replaces the dirty region (a list that moved its rows says what is left):
  // the areas of `placed` were made dirty by their elements, what made those
  // of `added` dirty is not known.
  void SetDirty(const cairo_region_t* region, const std::vector<DirtyBy>& placed, const cairo_region_t* added);
  const std::vector<DirtyBy>& DirtySources() const { return dirtyBy_; }
  bool DirtySourcesComplete() const { return dirtyByComplete_; }
  // Before the next paint, the pixels of area go dy lower (higher when
  // negative) on the surface; copies run in the order they were asked for.
  void QueueCopy(const cairo_region_t* area, LONG dy);
  // What the last paint drew, in window coordinates.
  const cairo_region_t* LastPainted() const { return lastPainted_; }
  void Forget(Element* element);  // an element of this window goes
  void Teardown();
  void RefreshCursor();
  void PaintNow(bool whole);
  HRESULT Snapshot(const char* path);
  // Pointer input at screen points, one call per message the backends deliver.
  // From a press to its release the pointer is captured: moves and the release
  // go to the pressed element, and the hover stays as it was at the press.
  void PointerMove(POINT screen);
  void PointerDown(POINT screen);
  void PointerUp(POINT screen);
  void Wheel(POINT screen, LONG steps);
  void PointerLeave();
  // The element under the pointer is found again where the tree may have moved
  // under a still pointer (a layout, a scroll, a removal); each paint does it.
  void RefreshHover();

  // The keyboard: a key for the focused element (the window itself when none);
  // what nothing takes moves the focus, presses, scrolls or goes to the
  // window's key listeners. See docs/gfkit/keyboard.md.
  void Key(DWORD key, DWORD mods);
  Element* focused() const { return focus_.Get(); }
  bool focusRingShown() const { return focusRing_; }
  void SetFocus(Element* element, bool ring);
  // A tab, or a button, does what a click on it does.
  static void Activate(Element* target, POINT screen);

  Element* self;
  bool visible = false;
  bool closing = false;
  GFNativeWindow native = 0;
  GFNativeWindow owner = 0;
  void* backendData = nullptr;
  DWORD exStyle = 0;
  std::string title, smallIcon, largeIcon, windowClass;
  cairo_surface_t* surface = nullptr;
  cairo_region_t* dirty = nullptr;
  std::string cursor = "arrow";
  std::u16string tipText;
  bool tipShown = false;
  POINT tipAt{};

 private:
  Element* HitAt(POINT screen);
  void NoteInput(POINT screen);
  void UpdateHover(Element* hit, POINT screen);
  ComPtr<Element> Dispatch(Element* from, const GFMessage& message);
  void Finish();
  void UpdateTooltip();
  void HideTooltip();
  void EnsureSurface();
  void RunCopies();
  void DropCopies();
  bool KeyDefault(DWORD key, DWORD mods);
  void MoveFocus(bool backwards);
  void MoveBetweenTabs(bool backwards);
  bool ScrollBy(DWORD key);
  std::vector<ComPtr<Element>> hover_;  // the hovered chain, deepest first
  ComPtr<Element> pressed_;             // holds the capture from the press to the release
  ComPtr<Element> pressedTarget_;       // the button the press is on
  bool pressTaken_ = false;             // an element took the press itself (a thumb drag): no click
  bool pointerIn_ = false;
  bool hoverStale_ = false;
  ComPtr<Element> focus_;
  bool focusRing_ = false;  // shown once the keyboard moved the focus
  ComPtr<Element> tipFor_;
  std::uint64_t tipTimer_ = 0;
  POINT lastPointer_{};
  struct Copy {
    cairo_region_t* area;
    LONG dy;
  };
  std::vector<Copy> copies_;
  std::vector<DirtyBy> dirtyBy_;
  bool dirtyByComplete_ = true;
  void NoteDirtyBy(const Element* by, const cairo_rectangle_int_t& area);
  void ForgetDirtySources();
  cairo_region_t* lastPainted_ = nullptr;
};

}  // namespace gf
