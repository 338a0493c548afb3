#include "ListShift.h"

#include <algorithm>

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

void Keep(cairo_region_t* region, const RECT& r) {
  cairo_rectangle_int_t area{r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
  cairo_region_intersect_rectangle(region, &area);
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

ListShift::ListShift(Element& list) : list_(list) {
  if (!CanCopy(list)) return;
  window_ = list.WindowElement()->window();
  dirtyBefore_ = cairo_region_copy(window_->dirty);
  scrollBefore_ = list.scrollY_;
  rectsBefore_.reserve(list.children_.size());
  for (const Element::Child& c : list.children_)
    rectsBefore_.push_back(c.element->hidden_ || c.element->destroyed_ ? std::nullopt : std::optional<RECT>(c.element->rect_));
  childrenBefore_.reserve(list.children_.size());
  for (const Element::Child& c : list.children_) childrenBefore_.push_back(c.element);
}

ListShift::~ListShift() {
  if (dirtyBefore_) cairo_region_destroy(dirtyBefore_);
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
  if (!window_ || list_.destroyed_ || list_.scrollY_ != scrollBefore_ || !list_.ShownInTree() ||
      list_.WindowElement()->window() != window_)
    return false;
  const POINT origin = list_.OriginInWindow();
  // Children are placed in the list's content, which scrolls.
  const POINT content{origin.x, origin.y - list_.scrollY_};
  const RECT shown = ShownArea();

  // The rows that only moved, by the distance most of the moved ones went, and
  // what else changed.
  auto before = [&](const Element* e) -> std::optional<RECT> {
    auto at = std::find(childrenBefore_.begin(), childrenBefore_.end(), e);
    if (at == childrenBefore_.end()) return std::nullopt;
    return rectsBefore_[static_cast<std::size_t>(at - childrenBefore_.begin())];
  };
  auto movedBy = [](const RECT& was, const RECT& now) -> std::optional<LONG> {
    if (was == now || was.left != now.left || was.right != now.right || was.Height() != now.Height())
      return std::nullopt;
    return now.top - was.top;
  };
  std::vector<std::pair<LONG, int>> distances;
  for (const Element::Child& c : list_.children_) {
    const Element* e = c.element;
    if (e->hidden_ || e->destroyed_) continue;
    std::optional<RECT> was = before(e);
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

  Region source, changed;
  std::vector<bool> stillThere(childrenBefore_.size(), false);
  for (const Element::Child& c : list_.children_) {
    const Element* e = c.element;
    if (e->hidden_ || e->destroyed_) continue;
    auto at = std::find(childrenBefore_.begin(), childrenBefore_.end(), e);
    if (at != childrenBefore_.end()) stillThere[static_cast<std::size_t>(at - childrenBefore_.begin())] = true;
    const RECT now = e->rect_;
    std::optional<RECT> was = before(e);
    if (!was) {
      Add(changed.r, Offset(now, content));
      continue;
    }
    if (*was == now) continue;
    if (dy && movedBy(*was, now) == dy) {
      Add(source.r, Offset(*was, content));
    } else {
      Add(changed.r, Offset(*was, content));
      Add(changed.r, Offset(now, content));
    }
  }
  for (std::size_t i = 0; i < childrenBefore_.size(); ++i)
    if (!stillThere[i] && rectsBefore_[i]) Add(changed.r, Offset(*rectsBefore_[i], content));

  // The scroll bar is drawn over the rows and follows the content's height.
  RECT bar = shown;
  if (list_.scrollable_) bar.left = std::max(bar.left, origin.x + list_.rect_.Width() - kScrollBarWidth);
  const bool hasBar = list_.scrollable_;
  Region dirty(cairo_region_copy(window_->dirty));
  cairo_region_union(dirty.r, changed.r);
  if (hasBar) Add(dirty.r, bar);

  if (dy) {
    Keep(source.r, shown);
    if (hasBar) {
      Region strip;
      Add(strip.r, bar);
      cairo_region_subtract(source.r, strip.r);
    }
    // Only what lands inside the list is copied.
    cairo_region_translate(source.r, 0, *dy);
    Keep(source.r, shown);
    cairo_region_translate(source.r, 0, -*dy);
    // What was stale before the move is stale where it goes.
    Region staleMoved(cairo_region_copy(dirtyBefore_));
    cairo_region_intersect(staleMoved.r, source.r);
    cairo_region_translate(staleMoved.r, 0, *dy);
    cairo_region_union(dirty.r, staleMoved.r);
    // The rows' old and new places need painting except where the copy gives them.
    Region moved(cairo_region_copy(source.r));
    cairo_region_union(dirty.r, moved.r);
    cairo_region_translate(moved.r, 0, *dy);
    cairo_region_union(dirty.r, moved.r);
    Region given(cairo_region_copy(source.r));
    cairo_region_subtract(given.r, dirtyBefore_);
    cairo_region_translate(given.r, 0, *dy);
    cairo_region_subtract(given.r, changed.r);
    cairo_region_subtract(given.r, staleMoved.r);
    cairo_region_subtract(dirty.r, given.r);
    window_->QueueCopy(source.r, *dy);
  }
  window_->SetDirty(dirty.r);
  return true;
}

}  // namespace gf
