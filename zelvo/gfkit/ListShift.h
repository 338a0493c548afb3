// A vertical list relaid out so that some of its rows only moved up or down by
// one distance (a row put on top, a row taken out above others): what those
// rows showed is copied to their new place on the window's surface rather
// than painted again, and only what the copy cannot give is left dirty.
//
// Taken before the layout and applied after it. The copy is made only where
// it is sure to give the same pixels as a paint: the list clips its rows, no
// element painted later overlaps it, and what shows behind the rows is one
// plain colour.
#pragma once

#include <cairo.h>

#include <optional>
#include <utility>
#include <vector>

#include <zelvo/groundwork/KVTypes.h>

namespace gf {

class Element;
struct WindowState;

class ListShift {
 public:
  explicit ListShift(Element& list);
  ~ListShift();
  ListShift(const ListShift&) = delete;
  ListShift& operator=(const ListShift&) = delete;

  // After the layout: true when the moved rows go by copy and the window's
  // dirty region says what is still to paint; false when the list is to be
  // repainted whole.
  bool Apply();

  // True while a shift of `list` is taken and not yet applied: the places its
  // rows leave and take are the shift's to mark dirty, not each row's.
  static bool Places(const Element* list) { return list && list == placing_; }

 private:
  void StopPlacing();
  // Where each child was among the list's children before the layout, if it
  // was there.
  std::vector<std::optional<std::size_t>> IndexesBefore() const;
  // Where e was, looked up by element: for the children that are not where
  // the walk of both lists in step expects them.
  std::optional<std::size_t> IndexBefore(const Element* e) const;

  static thread_local const Element* placing_;
  const Element* placingBefore_ = nullptr;
  bool placingSet_ = false;

  static bool CanCopy(Element& list);
  RECT ShownArea() const;  // the list's part of the window, in window coordinates
  // In window coordinates, the list's content at `content`, `at` each child's
  // index before the layout; what is stale is found only in `shown`, the part
  // of the list in view. The caller owns it.
  cairo_region_t* StaleAtOldPlaces(LONG dy, POINT content, const std::vector<std::optional<std::size_t>>& at,
                                   const RECT& shown) const;

  // What the list's scroll bar draws: its thumb's place and size follow from these.
  struct BarLook {
    bool drawn = false;
    RECT rect{};
    LONG contentHeight = 0;
    LONG scrollY = 0;
    double thumbTop = 0, thumbHeight = 0;  // follow from the above
    bool operator==(const BarLook&) const = default;
  };
  static BarLook LookOf(const Element& list);
  // In window coordinates, the part of the bar's strip `bar` that what the
  // bar drew before does not give after a move by dy (0: in place): where
  // the bar as it was at a place and as it is dy below differ, or either
  // draws a partly covered pixel.
  cairo_region_t* BarChanges(const BarLook& before, const BarLook& after, LONG dy, const RECT& bar) const;

  Element& list_;
  BarLook barBefore_;
  WindowState* window_ = nullptr;  // null: nothing to copy
  cairo_region_t* dirtyBefore_ = nullptr;
  struct ChildBefore {
    const Element* element;
    std::optional<RECT> rect;  // none for a child not shown then
  };
  std::vector<ChildBefore> before_;
  // By element, for lookups; sorted at the first lookup, which a row put on
  // top or taken out does not need.
  mutable std::vector<std::pair<const Element*, std::size_t>> indexBefore_;
  mutable std::size_t scans_ = 0;  // lookups made through the old list
  LONG scrollBefore_ = 0;
  std::optional<std::size_t> sourcesBefore_;  // how many of the window's dirty sources were there before
};

}  // namespace gf
