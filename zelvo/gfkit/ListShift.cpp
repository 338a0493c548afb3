#include "ListShift.h"

#include <algorithm>
#include <span>

#include "Element.h"
#include "ElementKinds.h"
#include "UiConfig.h"
#include "Window.h"

namespace gf {
namespace {

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT Intersection(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void Add(cairo_region_t* region, const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  cairo_rectangle_int_t area{r.left, r.top, r.right - r.left, r.bottom - r.top};
  cairo_region_union_rectangle(region, &area);
}

// Rectangles gathered and made into a region at once: a union per rectangle
// goes through the whole region each time. The rows of a list come top to
// bottom, each right under the last: such a rectangle only lengthens the last.
struct Areas {
  std::vector<cairo_rectangle_int_t> list;
  void Add(const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (!list.empty()) {
      cairo_rectangle_int_t& last = list.back();
      if (last.x == r.left && last.width == r.right - r.left && last.y + last.height == r.top) {
        last.height += r.bottom - r.top;
        return;
      }
    }
    list.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  cairo_region_t* Region() const { return cairo_region_create_rectangles(list.data(), static_cast<int>(list.size())); }
};

void Keep(cairo_region_t* region, const RECT& r) {
  cairo_rectangle_int_t area{r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
  cairo_region_intersect_rectangle(region, &area);
}

bool Reaches(const cairo_region_t* region, const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return false;
  const cairo_rectangle_int_t area{r.left, r.top, r.right - r.left, r.bottom - r.top};
  return cairo_region_contains_rectangle(region, &area) != CAIRO_REGION_OVERLAP_OUT;
}

RECT Offset(const RECT& r, POINT by) {
  return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Destroys the region when the scope ends.
struct Region {
  cairo_region_t* r;
  explicit Region(cairo_region_t* region = cairo_region_create()) : r(region) {}
  ~Region() { cairo_region_destroy(r); }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
};

}  // namespace

thread_local const Element* ListShift::placing_ = nullptr;

ListShift::ListShift(Element& list) : list_(list) {
  if (!CanCopy(list)) return;
  window_ = list.WindowElement()->window();
  placingBefore_ = placing_;
  placing_ = &list;
  placingSet_ = true;
  dirtyBefore_ = cairo_region_copy(window_->dirty);
  // The layout's own changes come after these.
  sourcesBefore_ = window_->DirtySourcesComplete() ? std::optional(window_->DirtySources().size()) : std::nullopt;
  scrollBefore_ = list.scrollY_;
  barBefore_ = LookOf(list);
  before_.reserve(list.children_.size());
  for (const Element::Child& c : list.children_) {
    const Element* e = c.element;
    before_.push_back({e, e->hidden_ || e->destroyed_ ? std::nullopt : std::optional<RECT>(e->rect_)});
  }
}

std::vector<std::optional<std::size_t>> ListShift::IndexesBefore() const {
  // Children keep their order but for the few a change put in, took out or
  // moved: the walk follows both lists in step and looks up only the others.
  std::vector<std::optional<std::size_t>> at(list_.children_.size());
  std::size_t next = 0;  // where the walk expects the next child in the old list
  for (std::size_t i = 0; i < at.size(); ++i) {
    const Element* e = list_.children_[i].element;
    if (next < before_.size() && before_[next].element == e) {
      at[i] = next++;
      continue;
    }
    at[i] = IndexBefore(e);
    if (at[i]) next = *at[i] + 1;
  }
  return at;
}

std::optional<std::size_t> ListShift::IndexBefore(const Element* e) const {
  // A few lookups go through the old list; more, and it is sorted once.
  constexpr std::size_t kScans = 4;
  if (indexBefore_.empty() && ++scans_ <= kScans) {
    for (std::size_t i = 0; i < before_.size(); ++i)
      if (before_[i].element == e) return i;
    return std::nullopt;
  }
  if (indexBefore_.empty()) {
    indexBefore_.reserve(before_.size());
    for (std::size_t i = 0; i < before_.size(); ++i) indexBefore_.emplace_back(before_[i].element, i);
    std::sort(indexBefore_.begin(), indexBefore_.end());
  }
  auto at = std::lower_bound(indexBefore_.begin(), indexBefore_.end(), std::pair<const Element*, std::size_t>(e, 0));
  if (at == indexBefore_.end() || at->first != e) return std::nullopt;
  return at->second;
}

ListShift::~ListShift() {
  StopPlacing();
  if (dirtyBefore_) cairo_region_destroy(dirtyBefore_);
}

void ListShift::StopPlacing() {
  if (!placingSet_) return;
  placing_ = placingBefore_;
  placingSet_ = false;
}

bool ListShift::CanCopy(Element& list) {
  if (list.layoutMode_ != GF_LAYOUT_VSTACK || !list.clip_ || list.outer_ || list.destroyed_ || !list.ShownInTree())
    return false;
  Element* root = list.WindowElement();
  WindowState* window = root ? root->window() : nullptr;
  if (!window || !window->visible || !window->surface || window->tipShown || window->closing) return false;
  if (window->focused() == &list && window->focusRingShown()) return false;
  // Nothing painted after the list may reach into it.
  for (Element* e = &list; e->parent_; e = e->parent_) {
    const auto& siblings = e->parent_->children_;
    auto at = std::find_if(siblings.begin(), siblings.end(), [e](const Element::Child& c) { return c.element == e; });
    for (auto it = at == siblings.end() ? at : at + 1; it != siblings.end(); ++it) {
      const Element* later = it->element;
      if (!later->hidden_ && !later->destroyed_ && Overlap(later->rect_, e->rect_)) return false;
    }
  }
  // Behind the rows, one plain colour: the first opaque one up the tree, with
  // nothing drawn over it on the way.
  for (Element* e = &list; e; e = e->parent_) {
    if (e->HasPicture() || !e->skin_.empty() || IsButtonKind(e->kind_) || (e != &list && e->outer_)) return false;
    if (!e->textValue_.empty() && IsTextKind(e->kind_)) return false;
    const StyleClass* style = e->styleClass_.empty() ? nullptr : UiConfig::Get().FindStyle(e->styleClass_);
    const DWORD alpha = e->BackgroundColor(style) >> 24;
    if (alpha == 0xFF) return true;
    if (alpha != 0) return false;
  }
  // A root that paints nothing is cleared before each paint: transparent all over.
  return true;
}

RECT ListShift::ShownArea() const {
  POINT origin = list_.OriginInWindow();
  RECT shown{origin.x, origin.y, origin.x + list_.rect_.Width(), origin.y + list_.rect_.Height()};
  for (const Element* e = list_.parent_; e && !e->IsWindowKind(); e = e->parent_) {
    if (!e->clip_) continue;
    POINT o = e->OriginInWindow();
    shown = Intersection(shown, RECT{o.x, o.y, o.x + e->rect_.Width(), o.y + e->rect_.Height()});
  }
  const RECT& w = list_.WindowElement()->rect_;
  return Intersection(shown, RECT{0, 0, w.Width(), w.Height()});
}

bool ListShift::Apply() {
  StopPlacing();
  if (!window_ || list_.destroyed_ || list_.scrollY_ != scrollBefore_ || !list_.ShownInTree() ||
      list_.WindowElement()->window() != window_)
    return false;
  const POINT origin = list_.OriginInWindow();
  // Children are placed in the list's content, which scrolls.
  const POINT content{origin.x, origin.y - list_.scrollY_};
  const RECT shown = ShownArea();
  // The list clips its rows: what a row changes out of view changes no pixel,
  // so only the part of each place in view is marked or copied.
  auto inView = [&](const RECT& r) { return Intersection(Offset(r, content), shown); };

  // Each child's place among the children before the layout, if it was there.
  const std::vector<std::optional<std::size_t>> at = IndexesBefore();

  // The rows that only moved, by the distance most of the moved ones went, and
  // what else changed.
  auto before = [&](std::size_t i) -> std::optional<RECT> {
    if (!at[i]) return std::nullopt;
    return before_[*at[i]].rect;
  };
  auto movedBy = [](const RECT& was, const RECT& now) -> std::optional<LONG> {
    if (was == now || was.left != now.left || was.right != now.right || was.Height() != now.Height())
      return std::nullopt;
    return now.top - was.top;
  };
  std::vector<std::pair<LONG, int>> distances;
  for (std::size_t i = 0; i < list_.children_.size(); ++i) {
    const Element* e = list_.children_[i].element;
    if (e->hidden_ || e->destroyed_) continue;
    std::optional<RECT> was = before(i);
    std::optional<LONG> by = was ? movedBy(*was, e->rect_) : std::nullopt;
    if (!by) continue;
    auto it = std::find_if(distances.begin(), distances.end(), [&](const auto& d) { return d.first == *by; });
    if (it == distances.end())
      distances.emplace_back(*by, 1);
    else
      ++it->second;
  }
  std::optional<LONG> dy;
  if (!distances.empty())
    dy = std::max_element(distances.begin(), distances.end(), [](const auto& a, const auto& b) {
           return a.second < b.second;
         })->first;

  // The old and new places of each row the layout moved or resized, made
  // dirty by the row, as the row would have marked them itself.
  Areas sourceAreas, changedAreas, placedAreas;
  std::vector<WindowState::DirtyBy> placedBy;
  auto place = [&](const Element* e, const RECT& r) {
    if (r.right > r.left && r.bottom > r.top)
      placedBy.push_back({e, cairo_rectangle_int_t{r.left, r.top, r.right - r.left, r.bottom - r.top}});
  };
  std::vector<bool> stillThere(before_.size(), false);
  for (std::size_t i = 0; i < list_.children_.size(); ++i) {
    const Element* e = list_.children_[i].element;
    if (e->hidden_ || e->destroyed_) continue;
    if (at[i]) stillThere[*at[i]] = true;
    const RECT now = e->rect_;
    std::optional<RECT> was = before(i);
    if (!was) {
      changedAreas.Add(inView(now));
      continue;
    }
    if (*was == now) continue;
    const RECT wasShown = inView(*was), nowShown = inView(now);
    place(e, wasShown);
    place(e, nowShown);
    if (dy && movedBy(*was, now) == dy) {
      sourceAreas.Add(wasShown);
      placedAreas.Add(wasShown);
      placedAreas.Add(nowShown);
    } else {
      changedAreas.Add(wasShown);
      changedAreas.Add(nowShown);
    }
  }
  for (std::size_t i = 0; i < before_.size(); ++i)
    if (!stillThere[i] && before_[i].rect) changedAreas.Add(inView(*before_[i].rect));
  Region source(sourceAreas.Region()), changed(changedAreas.Region()), placed(placedAreas.Region());

  // The scroll bar is drawn over the rows and follows the content's height.
  RECT bar = shown;
  if (list_.scrollable_) bar.left = std::max(bar.left, origin.x + list_.rect_.Width() - kScrollBarWidth);
  // A bar drawn as before (a row in, a row out, the content as high) is
  // painted only where the rows under it are, as any other part of them.
  // A thumb that only grew or shrank in a bar of the same place is painted
  // where its look changed; a bar shown or hidden, or moved, is painted whole.
  const BarLook barNow = LookOf(list_);
  const bool barChanged = list_.scrollable_ && !(barNow == barBefore_);
  const bool barInPlace = barBefore_.drawn && barNow.drawn && barBefore_.rect == barNow.rect;
  const bool barWhole = barChanged && !barInPlace;
  const Region stale(dy ? StaleAtOldPlaces(*dy, content, at, shown) : cairo_region_create());
  Region dirty(cairo_region_copy(window_->dirty));
  cairo_region_union(dirty.r, placed.r);
  // What this adds to the dirty region is no one element's.
  Region added(cairo_region_copy(changed.r));
  if (barWhole) {
    Add(added.r, bar);
  } else if (barChanged) {
    const Region redrawn(BarChanges(barBefore_, barNow, 0, bar));
    cairo_region_union(added.r, redrawn.r);
  }

  if (dy) {
    Keep(source.r, shown);
    if (barWhole) {
      Region strip;
      Add(strip.r, bar);
      cairo_region_subtract(source.r, strip.r);
    } else if (barNow.drawn && Reaches(source.r, bar)) {
      const Region uncopied(BarChanges(barBefore_, barNow, *dy, bar));
      cairo_region_subtract(source.r, uncopied.r);
    }
    // Only what lands inside the list is copied.
    cairo_region_translate(source.r, 0, *dy);
    Keep(source.r, shown);
    cairo_region_translate(source.r, 0, -*dy);
    // What was stale before the move is stale where it goes.
    Region staleMoved(cairo_region_copy(stale.r));
    cairo_region_intersect(staleMoved.r, source.r);
    cairo_region_translate(staleMoved.r, 0, *dy);
    cairo_region_union(added.r, staleMoved.r);
    // The rows' old and new places need painting except where the copy gives them.
    Region moved(cairo_region_copy(source.r));
    cairo_region_union(added.r, moved.r);
    cairo_region_translate(moved.r, 0, *dy);
    cairo_region_union(added.r, moved.r);
    cairo_region_union(dirty.r, added.r);
    Region given(cairo_region_copy(source.r));
    cairo_region_subtract(given.r, stale.r);
    cairo_region_translate(given.r, 0, *dy);
    cairo_region_subtract(given.r, changed.r);
    cairo_region_subtract(given.r, staleMoved.r);
    cairo_region_subtract(dirty.r, given.r);
    window_->QueueCopy(source.r, *dy);
  } else {
    cairo_region_union(dirty.r, added.r);
  }
  window_->SetDirty(dirty.r, placedBy, added.r);
  return true;
}

ListShift::BarLook ListShift::LookOf(const Element& list) {
  BarLook look;
  look.drawn = list.layoutMode_ == GF_LAYOUT_VSTACK && list.scrollable_ && list.scrollRange() > 0;
  if (!look.drawn) return look;
  look.rect = list.rect_;
  look.contentHeight = list.contentHeight_;
  look.scrollY = list.scrollY_;
  const auto [top, height] = list.Thumb();
  look.thumbTop = top;
  look.thumbHeight = height;
  return look;
}

cairo_region_t* ListShift::BarChanges(const BarLook& before, const BarLook& after, LONG dy, const RECT& bar) const {
  // The thumb as the paint places it, in the list's own coordinates: a place
  // of a whole pixel row is the track's, the thumb's, or an edge of both.
  const LONG h = list_.rect_.Height();
  enum class Look { Track, Thumb, Edge };
  auto lookAt = [](const BarLook& look, LONG y) {
    const double top = look.thumbTop, end = look.thumbTop + look.thumbHeight;
    if (y + 1 <= top || y >= end) return Look::Track;
    if (y >= top && y + 1 <= end) return Look::Thumb;
    return Look::Edge;
  };
  const LONG originY = list_.OriginInWindow().y;
  Areas changes;
  LONG from = -1;  // the first row of the run of changes being gathered
  for (LONG y = 0; y <= h; ++y) {
    const Look was = y < h ? lookAt(before, y) : Look::Track, is = y < h ? lookAt(after, y + dy) : Look::Track;
    const bool changesHere = y < h && (was == Look::Edge || is == Look::Edge || was != is);
    if (changesHere && from < 0) from = y;
    if (!changesHere && from >= 0) {
      changes.Add(Intersection(bar, RECT{bar.left, originY + from, bar.right, originY + y}));
      from = -1;
    }
  }
  return changes.Region();
}

// What of the moved rows' old places did not show the row any more: what was
// dirty there before the layout, less what only the list's other rows made
// dirty (a row made or moved over another before the layout places it leaves
// the pixels of the other as they were). Unsure of what made an area dirty,
// it counts as stale.
cairo_region_t* ListShift::StaleAtOldPlaces(LONG dy, POINT content, const std::vector<std::optional<std::size_t>>& at,
                                            const RECT& shown) const {
  cairo_region_t* stale = cairo_region_copy(dirtyBefore_);
  if (!sourcesBefore_ || !window_->DirtySourcesComplete() || window_->DirtySources().size() < *sourcesBefore_)
    return stale;
  const std::span<const WindowState::DirtyBy> sources(window_->DirtySources().data(), *sourcesBefore_);
  if (std::none_of(sources.begin(), sources.end(), [](const WindowState::DirtyBy& d) { return d.by; })) return stale;
  // The old places of the rows that moved by dy, in window coordinates.
  std::vector<std::optional<RECT>> oldPlaces(list_.children_.size());
  for (std::size_t row = 0; row < list_.children_.size(); ++row) {
    const Element* e = list_.children_[row].element;
    if (!at[row]) continue;
    const std::optional<RECT>& was = before_[*at[row]].rect;
    if (!was || e->hidden_ || e->destroyed_ || *was == e->rect_ || e->rect_.top - was->top != dy) continue;
    // Only what is in view is copied: a place out of view has nothing stale to move.
    const RECT place = Intersection(Offset(*was, content), shown);
    if (place.right > place.left && place.bottom > place.top) oldPlaces[row] = place;
  }
  auto reachesPlace = [](const RECT& place, const cairo_rectangle_int_t& a) {
    return Overlap(place, RECT{a.x, a.y, a.x + a.width, a.y + a.height});
  };
  // The list's row that each dirty area's element is in, if any; asked only
  // for the areas that reach an old place, and looked for until all are found
  // (mostly in the first rows: a new row on top).
  std::vector<std::ptrdiff_t> rowOf(sources.size(), -1);
  std::vector<bool> wanted(sources.size(), false);
  std::size_t left = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    wanted[k] = sources[k].by &&
                std::any_of(oldPlaces.begin(), oldPlaces.end(), [&](const std::optional<RECT>& place) {
                  return place && reachesPlace(*place, sources[k].area);
                });
    left += wanted[k] ? 1 : 0;
  }
  std::vector<const Element*> tree;
  for (std::size_t row = 0; row < list_.children_.size() && left > 0; ++row) {
    tree.assign(1, list_.children_[row].element);
    while (!tree.empty()) {
      const Element* e = tree.back();
      tree.pop_back();
      for (std::size_t k = 0; k < sources.size(); ++k)
        if (wanted[k] && sources[k].by == e && rowOf[k] < 0) {
          rowOf[k] = static_cast<std::ptrdiff_t>(row);
          --left;
        }
      for (const Element::Child& c : e->children_) tree.push_back(c.element);
    }
  }
  Region kept;
  for (std::size_t row = 0; row < list_.children_.size(); ++row) {
    if (!oldPlaces[row]) continue;
    const RECT old = *oldPlaces[row];
    auto reaches = [&](const cairo_rectangle_int_t& a) { return reachesPlace(old, a); };
    bool byOthers = false;
    for (std::size_t k = 0; k < sources.size() && !byOthers; ++k)
      byOthers = rowOf[k] >= 0 && static_cast<std::size_t>(rowOf[k]) != row && reaches(sources[k].area);
    if (!byOthers) continue;
    // Of this row's old place, what only other rows made dirty.
    Region others, own;
    for (std::size_t k = 0; k < sources.size(); ++k) {
      if (!reaches(sources[k].area)) continue;
      cairo_region_t* into = rowOf[k] >= 0 && static_cast<std::size_t>(rowOf[k]) != row ? others.r : own.r;
      cairo_region_union_rectangle(into, &sources[k].area);
    }
    cairo_region_subtract(others.r, own.r);
    Keep(others.r, old);
    cairo_region_union(kept.r, others.r);
  }
  cairo_region_subtract(stale, kept.r);
  return stale;
}

}  // namespace gf
