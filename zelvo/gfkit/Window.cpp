#include "Window.h"

#include "Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <memory>
#include <utility>

#include "Backend.h"
#include "ElementKinds.h"
#include "Loop.h"
#include "PngWriter.h"
#include "Utf.h"

namespace gf {
namespace {

constexpr std::int64_t kTooltipDelayMs = 600;

std::vector<ComPtr<Element>>& Registry() {
  static std::vector<ComPtr<Element>> windows;
  return windows;
}

// The windows whose dirty areas name elements. Never destroyed: elements are
// freed until the process ends.
std::vector<WindowState*>& Naming() {
  static auto* windows = new std::vector<WindowState*>();
  return *windows;
}

// One paint task per turn, whatever the number of invalidations. The task
// holds a ticket with the generation it was posted for; the ticket clears the
// pending generation when the task runs or is dropped unrun (tests drop the
// loop's tasks between cases), so a lost paint never blocks the next one, and
// a ticket of an older generation never clears a newer one.
std::uint64_t g_paintGeneration = 0;
std::uint64_t g_paintPosted = 0;  // the generation of the paint task waiting, 0: none

// Made in place and never copied: a copy's end, a temporary's among them,
// would clear the generation while its task still waits.
struct PaintTicket {
  explicit PaintTicket(std::uint64_t g) : generation(g) {}
  PaintTicket(const PaintTicket&) = delete;
  PaintTicket& operator=(const PaintTicket&) = delete;
  ~PaintTicket() { Done(); }
  void Done() const {
    if (g_paintPosted == generation) g_paintPosted = 0;
  }
  const std::uint64_t generation;
};

void PostPaint() {
  if (g_paintPosted) return;
  g_paintPosted = ++g_paintGeneration;
  auto ticket = std::make_shared<PaintTicket>(g_paintPosted);
  Loop::Get().Post([ticket] {
    // What the paint invalidates again asks for a task of its own.
    ticket->Done();
    WindowState::PaintAllPending();
  });
}

std::vector<ComPtr<Element>> ChainOf(Element* deepest) {
  std::vector<ComPtr<Element>> chain;
  for (Element* e = deepest; e; e = e->parent()) chain.emplace_back(e);
  return chain;
}

bool Contains(const std::vector<ComPtr<Element>>& chain, Element* e) {
  return std::any_of(chain.begin(), chain.end(), [e](auto& c) { return c.Get() == e; });
}

}  // namespace

WindowState::WindowState(Element* s) : self(s), dirty(cairo_region_create()), lastPainted_(cairo_region_create()) {}

WindowState::~WindowState() {
  ForgetDirtySources();
  DropCopies();
  if (surface) cairo_surface_destroy(surface);
  cairo_region_destroy(dirty);
  cairo_region_destroy(lastPainted_);
}

void WindowState::Register(Element* window) {
  auto& r = Registry();
  if (std::none_of(r.begin(), r.end(), [window](auto& w) { return w.Get() == window; }))
    r.emplace_back(window);
}

std::vector<ComPtr<Element>> WindowState::All() {
  return Registry();
}

void WindowState::ElementGone(const Element* element) {
  // Its address may be taken by an element made later, in another row.
  for (WindowState* state : Naming())
    for (DirtyBy& d : state->dirtyBy_)
      if (d.by == element) d.by = nullptr;
}

Element* WindowState::FindByNative(GFNativeWindow native) {
  if (!native) return nullptr;
  for (auto& w : Registry())
    if (w->window()->native == native) return w.Get();
  return nullptr;
}

std::uint64_t WindowState::PaintTasksPosted() {
  return g_paintGeneration;
}

void WindowState::PaintAllPending() {
  // A paint shows what the files are now.
  Image::ForgetLooks();
  for (auto& w : All()) {
    WindowState* s = w->window();
    if (w->destroyed() || !s->visible) continue;
    // Whatever changed the picture may have moved the tree under a still pointer.
    if (s->hoverStale_) s->RefreshHover();
    if (!cairo_region_is_empty(s->dirty)) s->PaintNow(false);
  }
}

void WindowState::Show(int command) {
  Backend& backend = CurrentBackend();
  if (command == GF_SW_HIDE) {
    if (!visible) return;
    HideTooltip();
    visible = false;
    if (native) backend.SetVisible(*this, false);
    return;
  }
  Register(self);
  if (!native) native = backend.Create(*this);
  bool wasVisible = visible;
  visible = true;
  if (!wasVisible) backend.SetVisible(*this, true);
  if (!(exStyle & GF_WS_EX_TOOLWINDOW) && self->kind() != Kind::PopupWindow) backend.SetForeground(native);
  AddDirty(RECT{0, 0, self->rect().Width(), self->rect().Height()});
}

void WindowState::Moved(const RECT& old) {
  const RECT& r = self->rect();
  if (r.Width() != old.Width() || r.Height() != old.Height()) AddDirty(RECT{0, 0, r.Width(), r.Height()});
  if (native) CurrentBackend().Moved(*this);
}

void WindowState::AddDirty(const RECT& rect, const Element* by) {
  const RECT& r = self->rect();
  cairo_rectangle_int_t area{rect.left, rect.top, rect.Width(), rect.Height()};
  cairo_rectangle_int_t bounds{0, 0, r.Width(), r.Height()};
  if (area.width > 0 && area.height > 0) NoteDirtyBy(by, area);
  // Within the window, without a region of its own: a layout adds two areas
  // for each row it moves.
  const int x0 = std::max(area.x, bounds.x), y0 = std::max(area.y, bounds.y);
  const int x1 = std::min<long long>(static_cast<long long>(area.x) + area.width, bounds.width);
  const int y1 = std::min<long long>(static_cast<long long>(area.y) + area.height, bounds.height);
  if (x1 > x0 && y1 > y0) {
    const cairo_rectangle_int_t inside{x0, y0, x1 - x0, y1 - y0};
    cairo_region_union_rectangle(dirty, &inside);
  }
  hoverStale_ = true;
  if (visible && !cairo_region_is_empty(dirty)) PostPaint();
}

void WindowState::SetDirty(const cairo_region_t* region, const std::vector<DirtyBy>& placed,
                           const cairo_region_t* added) {
  const RECT& r = self->rect();
  cairo_rectangle_int_t bounds{0, 0, r.Width(), r.Height()};
  cairo_region_destroy(dirty);
  dirty = cairo_region_copy(region);
  cairo_region_intersect_rectangle(dirty, &bounds);
  // The areas that stay dirty keep what made them so: where the list's copy
  // brings other pixels, the list's own areas say so.
  for (const DirtyBy& d : placed) NoteDirtyBy(d.by, d.area);
  for (int i = 0, n = cairo_region_num_rectangles(added); i < n; ++i) {
    cairo_rectangle_int_t area;
    cairo_region_get_rectangle(added, i, &area);
    NoteDirtyBy(nullptr, area);
  }
  hoverStale_ = true;
  if (visible && !cairo_region_is_empty(dirty)) PostPaint();
}

namespace {

// Moves rows [first, first + count) of the bytes [left, right) of each dy rows
// down (up when negative). An area that spans most of the row goes as one
// block of whole rows, the destination's bytes beside it kept and put back:
// one long move is much faster than a move per row, and the bytes beside are
// few.
void MoveRows(unsigned char* data, int stride, int left, int right, int first, int count, int dy,
              std::vector<unsigned char>& beside) {
  const std::size_t besideLeft = static_cast<std::size_t>(left), besideRight = static_cast<std::size_t>(stride - right);
  if (count > 1 && 4 * (besideLeft + besideRight) <= static_cast<std::size_t>(stride)) {
    beside.resize((besideLeft + besideRight) * static_cast<std::size_t>(count));
    unsigned char* kept = beside.data();
    auto row = [&](int i) { return data + static_cast<std::ptrdiff_t>(first + dy + i) * stride; };
    // An area as wide as the surface has nothing beside it to keep (and no
    // buffer to keep it in).
    const bool keepsBeside = besideLeft + besideRight != 0;
    for (int i = 0; keepsBeside && i < count; ++i, kept += besideLeft + besideRight) {
      std::memcpy(kept, row(i), besideLeft);
      std::memcpy(kept + besideLeft, row(i) + right, besideRight);
    }
    // In blocks of |dy| rows, the last first when moving down: no block
    // overlaps its destination, and plain copies are faster than one
    // overlapping move.
    const int step = std::abs(dy);
    for (int done = 0; done < count;) {
      const int n = std::min(step, count - done);
      const int from = dy > 0 ? first + count - done - n : first + done;
      std::memcpy(data + static_cast<std::ptrdiff_t>(from + dy) * stride,
                  data + static_cast<std::ptrdiff_t>(from) * stride, static_cast<std::size_t>(n) * stride);
      done += n;
    }
    kept = beside.data();
    for (int i = 0; keepsBeside && i < count; ++i, kept += besideLeft + besideRight) {
      std::memcpy(row(i), kept, besideLeft);
      std::memcpy(row(i) + right, kept + besideLeft, besideRight);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int y = dy > 0 ? first + count - 1 - i : first + i;
    std::memmove(data + static_cast<std::ptrdiff_t>(y + dy) * stride + left, data + static_cast<std::ptrdiff_t>(y) * stride + left,
                 static_cast<std::size_t>(right - left));
  }
}

}  // namespace

// Kept for a turn's few changes; past that, none is kept and lists take all
// that is dirty as changed.
constexpr std::size_t kDirtySourcesKept = 256;

void WindowState::NoteDirtyBy(const Element* by, const cairo_rectangle_int_t& area) {
  if (!dirtyByComplete_) return;
  if (dirtyBy_.size() == kDirtySourcesKept) {
    ForgetDirtySources();
    dirtyByComplete_ = false;
    return;
  }
  if (dirtyBy_.empty()) Naming().push_back(this);
  dirtyBy_.push_back(DirtyBy{by, area});
}

void WindowState::ForgetDirtySources() {
  if (!dirtyBy_.empty()) std::erase(Naming(), this);
  dirtyBy_.clear();
  dirtyByComplete_ = true;
}

void WindowState::QueueCopy(const cairo_region_t* area, LONG dy) {
  if (!surface || dy == 0 || cairo_region_is_empty(area)) return;
  copies_.push_back(Copy{cairo_region_copy(area), dy});
}

void WindowState::DropCopies() {
  for (Copy& c : copies_) cairo_region_destroy(c.area);
  copies_.clear();
}

void WindowState::RunCopies() {
  if (copies_.empty()) return;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  // Kept from one paint to the next: a list moved by the same rows again needs
  // no new buffer, nor one cleared first.
  thread_local std::vector<unsigned char> beside;
  for (const Copy& c : copies_) {
    // Areas are copied in the order that reads each before it is written over.
    const int n = cairo_region_num_rectangles(c.area);
    for (int k = 0; k < n; ++k) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(c.area, c.dy > 0 ? n - 1 - k : k, &r);
      const int x0 = std::max(0, r.x), x1 = std::min(width, r.x + r.width);
      const int dy = static_cast<int>(c.dy);
      const int first = std::max({r.y, 0, -dy}), end = std::min({r.y + r.height, height, height - dy});
      if (x1 > x0 && end > first) MoveRows(data, stride, x0 * 4, x1 * 4, first, end - first, dy, beside);
    }
  }
  cairo_surface_mark_dirty(surface);
  DropCopies();
}

void WindowState::Forget(Element* element) {
  // An element that goes takes its part of the hover chain and the press along.
  auto gone = [element](const ComPtr<Element>& e) {
    for (Element* a = e.Get(); a; a = a->parent())
      if (a == element) return true;
    return false;
  };
  hover_.erase(std::remove_if(hover_.begin(), hover_.end(), gone), hover_.end());
  if (pressed_ && gone(pressed_)) pressed_.Reset();
  if (pressedTarget_ && gone(pressedTarget_)) pressedTarget_.Reset();
  if (tipFor_ && gone(tipFor_)) HideTooltip();
  if (focus_ && gone(focus_)) focus_.Reset();
  hoverStale_ = true;
}

void WindowState::Teardown() {
  HideTooltip();
  hover_.clear();
  pressed_.Reset();
  pressedTarget_.Reset();
  focus_.Reset();
  if (native) CurrentBackend().Destroy(*this);
  native = 0;
  owner = 0;
  visible = false;
  auto& r = Registry();
  auto it = std::find_if(r.begin(), r.end(), [this](auto& w) { return w.Get() == self; });
  if (it != r.end()) {
    ComPtr<Element> keep = std::move(*it);
    r.erase(it);
  }
}

namespace {

// A window's pixels, not cleared first: the paint after a new surface covers
// every pixel (an opaque root's background, or the clear before the rest), and
// clearing a whole window's worth of memory each time one opens is wasted.
cairo_surface_t* UnclearedSurface(int w, int h) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  auto* pixels = stride > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(stride) * h)) : nullptr;
  if (!pixels) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, w, h, stride);
  static cairo_user_data_key_t ownPixels;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &ownPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    std::free(pixels);
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  return surface;
}

}  // namespace

void WindowState::EnsureSurface() {
  int w = std::max<LONG>(1, self->rect().Width()), h = std::max<LONG>(1, self->rect().Height());
  if (surface && cairo_image_surface_get_width(surface) == w && cairo_image_surface_get_height(surface) == h)
    return;
  if (surface) cairo_surface_destroy(surface);
  // A new surface is painted whole: nothing of the old one is there to move.
  DropCopies();
  surface = UnclearedSurface(w, h);
  cairo_rectangle_int_t all{0, 0, w, h};
  cairo_region_union_rectangle(dirty, &all);
}

void WindowState::PaintNow(bool whole) {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  EnsureSurface();
  if (whole) {
    DropCopies();
    cairo_rectangle_int_t all{0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    cairo_region_union_rectangle(dirty, &all);
  } else {
    RunCopies();
  }
  cairo_t* cr = cairo_create(surface);
  if (!whole) {
    int n = cairo_region_num_rectangles(dirty);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(dirty, i, &r);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
  }
  // A root that fills itself with an opaque colour leaves nothing of the last
  // frame to clear.
  if (!self->PaintsOpaqueBackground()) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  // The root paints at its client origin, whatever its screen position.
  self->Paint(cr, whole || cairo_region_num_rectangles(dirty) == 1);
  if (tipShown && !tipText.empty()) {
    TextStyle style;
    style.format = GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_VCENTER;
    style.color = 0xFF333333;
    SIZE s = TextEngine::Measure(tipText, style, 300, -1);
    LONG w = s.cx + 10, h = s.cy + 6;
    LONG x = std::clamp<LONG>(tipAt.x, 0, std::max<LONG>(0, self->rect().Width() - w));
    LONG y = std::clamp<LONG>(tipAt.y, 0, std::max<LONG>(0, self->rect().Height() - h));
    SetSourceArgb(cr, 0xFFFFFFE1);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill_preserve(cr);
    SetSourceArgb(cr, 0xFF767676);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    TextEngine::Draw(cr, tipText, style, RECT{x + 5, y + 3, x + w - 5, y + h - 3});
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_region_destroy(lastPainted_);
  lastPainted_ = dirty;
  dirty = cairo_region_create();
  ForgetDirtySources();
  if (native && visible) CurrentBackend().Present(*this);
}

HRESULT WindowState::Snapshot(const char* path) {
  if (!path) return E_POINTER;
  PaintNow(true);
  return WritePngFile(surface, path) ? S_OK : E_FAIL;
}

void WindowState::RefreshCursor() {
  std::string want = "arrow";
  for (auto& e : hover_) {
    if (e->destroyed()) continue;
    if (!e->cursor().empty()) {
      want = e->cursor();
      break;
    }
  }
  if (want == cursor) return;
  cursor = want;
  if (native) CurrentBackend().SetCursor(*this, cursor);
}

ComPtr<Element> WindowState::Dispatch(Element* from, const GFMessage& message) {
  auto chain = ChainOf(from);
  GFMessage m = message;
  BOOL handled = 0;
  from->NotifyMessageListeners(&m, &handled);
  for (auto& e : chain) {
    if (e->destroyed()) break;
    handled = 0;
    e->Deliver(&m, &handled);
    if (handled) return e;
  }
  return nullptr;
}

void WindowState::UpdateHover(Element* hit, POINT screen) {
  auto next = hit ? ChainOf(hit) : std::vector<ComPtr<Element>>{};
  auto old = hover_;
  hover_ = next;
  // Enter and leave go to their own element only, not up the chain.
  auto tell = [&screen](Element* e, DWORD id) {
    e->SetHover(id == GFMSG_MOUSEENTER);
    GFMessage m = GFPointerMessage(id, e->Public(), screen, 0);
    BOOL handled = 0;
    e->NotifyMessageListeners(&m, &handled);
    e->Deliver(&m, &handled);
  };
  for (auto& e : old)  // deepest first
    if (!Contains(next, e.Get()) && !e->destroyed()) tell(e.Get(), GFMSG_MOUSELEAVE);
  for (size_t i = next.size(); i-- > 0;)  // outermost first
    if (!Contains(old, next[i].Get()) && !next[i]->destroyed()) tell(next[i].Get(), GFMSG_MOUSEENTER);
}

void WindowState::HideTooltip() {
  if (tipTimer_) Loop::Get().Cancel(tipTimer_);
  tipTimer_ = 0;
  tipFor_.Reset();
  if (tipShown) {
    tipShown = false;
    AddDirty(RECT{0, 0, self->rect().Width(), self->rect().Height()});
  }
}

void WindowState::UpdateTooltip() {
  Element* owner = nullptr;
  for (auto& e : hover_)
    if (!e->destroyed() && !e->tooltip().empty()) {
      owner = e.Get();
      break;
    }
  if (owner == tipFor_.Get()) return;
  HideTooltip();
  if (!owner) return;
  tipFor_ = ComPtr<Element>(owner);
  ComPtr<Element> window(self);
  tipTimer_ = Loop::Get().SetTimeout(kTooltipDelayMs, [this, window] {
    tipTimer_ = 0;
    if (window->destroyed() || !tipFor_) return;
    tipText = tipFor_->tooltip();
    tipShown = true;
    tipAt = POINT{lastPointer_.x - self->rect().left + 12, lastPointer_.y - self->rect().top + 18};
    AddDirty(RECT{0, 0, self->rect().Width(), self->rect().Height()});
  });
}

Element* WindowState::HitAt(POINT screen) {
  POINT local{screen.x - self->rect().left, screen.y - self->rect().top};
  if (local.x < 0 || local.y < 0 || local.x >= self->rect().Width() || local.y >= self->rect().Height())
    return nullptr;
  return self->HitTest(local);
}

// What every pointer message ends with: the hover found again where the
// message changed the tree under the pointer, the cursor and the tooltip.
void WindowState::Finish() {
  if (self->destroyed()) return;
  if (hoverStale_ && !pressed_) RefreshHover();
  RefreshCursor();
  UpdateTooltip();
}

void WindowState::RefreshHover() {
  hoverStale_ = false;
  if (self->destroyed() || pressed_) return;
  ComPtr<Element> keep(self);
  ComPtr<Element> hit(pointerIn_ && visible ? HitAt(lastPointer_) : nullptr);
  UpdateHover(hit.Get(), lastPointer_);
  if (!self->destroyed()) {
    RefreshCursor();
    UpdateTooltip();
  }
}

void WindowState::NoteInput(POINT screen) {
  CurrentBackend().NotePointer(screen, true);
  lastPointer_ = screen;
  pointerIn_ = true;
}

void WindowState::PointerMove(POINT screen) {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  NoteInput(screen);
  if (pressed_) {
    // Captured: the pressed button looks pressed while the pointer is over it.
    if (pressedTarget_) pressedTarget_->SetPressed(Contains(ChainOf(HitAt(screen)), pressedTarget_.Get()));
    ComPtr<Element> holder = pressed_;
    Dispatch(holder.Get(), GFPointerMessage(GFMSG_MOUSEMOVE, holder->Public(), screen, GF_MK_LBUTTON));
  } else {
    ComPtr<Element> hit(HitAt(screen));
    UpdateHover(hit.Get(), screen);
    if (hit && !hit->destroyed()) Dispatch(hit.Get(), GFPointerMessage(GFMSG_MOUSEMOVE, hit->Public(), screen, 0));
  }
  Finish();
}

void WindowState::PointerDown(POINT screen) {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  NoteInput(screen);
  ComPtr<Element> hit(HitAt(screen));
  UpdateHover(hit.Get(), screen);
  HideTooltip();
  pressedTarget_.Reset();
  pressTaken_ = false;
  pressed_ = hit;
  if (hit && !hit->destroyed()) {
    for (Element* e = hit.Get(); e && !e->IsWindowKind(); e = e->parent())
      if (e->TakesClicks()) {
        pressedTarget_ = ComPtr<Element>(e);
        e->SetPressed(true);
        break;
      }
    // A pointer press focuses the button it is on, without the keyboard's ring.
    if (pressedTarget_ && IsButtonKind(pressedTarget_->kind()))
      SetFocus(pressedTarget_.Get(), false);
    else
      focusRing_ = false;
    // An element that takes the press keeps the capture, and no click follows.
    if (ComPtr<Element> taker =
            Dispatch(hit.Get(), GFPointerMessage(GFMSG_LBUTTONDOWN, hit->Public(), screen, GF_MK_LBUTTON))) {
      pressed_ = taker;
      pressTaken_ = true;
      if (pressedTarget_) pressedTarget_->SetPressed(false);
      pressedTarget_.Reset();
    }
  }
  Finish();
}

void WindowState::PointerUp(POINT screen) {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  NoteInput(screen);
  auto pressed = std::move(pressed_);
  auto target = std::move(pressedTarget_);
  bool taken = std::exchange(pressTaken_, false);
  if (target) target->SetPressed(false);
  ComPtr<Element> hit(HitAt(screen));
  if (pressed && !pressed->destroyed())
    Dispatch(pressed.Get(), GFPointerMessage(GFMSG_LBUTTONUP, pressed->Public(), screen, 0));
  else if (hit && !hit->destroyed())
    Dispatch(hit.Get(), GFPointerMessage(GFMSG_LBUTTONUP, hit->Public(), screen, 0));
  if (!taken && pressed && hit && !pressed->destroyed() && !hit->destroyed()) {
    // The click goes to the deepest element both the press and the release are in.
    auto releaseChain = ChainOf(hit.Get());
    ComPtr<Element> common;
    for (Element* e = pressed.Get(); e && !common; e = e->parent())
      if (Contains(releaseChain, e)) common = ComPtr<Element>(e);
    if (common) {
      Dispatch(common.Get(), GFPointerMessage(GFMSG_CLICK, common->Public(), screen, 0));
      if (target && !target->destroyed() && Contains(ChainOf(common.Get()), target.Get()))
        Activate(target.Get(), screen);
    }
  }
  // The capture ends: the hover catches up with where the pointer is now.
  hoverStale_ = true;
  Finish();
}

void WindowState::Wheel(POINT screen, LONG steps) {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  NoteInput(screen);
  ComPtr<Element> over = pressed_ ? pressed_ : ComPtr<Element>(HitAt(screen));
  if (!pressed_) UpdateHover(over.Get(), screen);
  if (over && !over->destroyed()) Dispatch(over.Get(), GFWheelMessage(over->Public(), screen, steps));
  Finish();
}

void WindowState::PointerLeave() {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  pointerIn_ = false;
  CurrentBackend().NotePointer(lastPointer_, false);
  // Also under a capture: nothing of the window is under the pointer any more.
  UpdateHover(nullptr, lastPointer_);
  HideTooltip();
  Finish();
}

void WindowState::Activate(Element* target, POINT screen) {
  ComPtr<Element> keep(target);
  if (target->kind() == Kind::TabButton) {
    // The panel's tabs are one group: the look changes before the app hears of it.
    target->SelectTab();
    target->RaiseEvent(GFEVT_TABCLICK, screen.x, screen.y);
  }
  if (!target->destroyed() && (target->kind() == Kind::Button || target->HasListener(GFEVT_CLICK)))
    target->RaiseEvent(GFEVT_CLICK, screen.x, screen.y);
}

}  // namespace gf
