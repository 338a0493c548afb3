// An element's geometry: its rectangle, anchors and margins, the size it asks
// for, and the layout of its children.
#include "ElementLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include <zelvo/gf/GFClassIds.h>

#include "ElementKinds.h"
#include "Font.h"
#include "ListShift.h"
#include "Loop.h"
#include "Paths.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"

namespace gf {
// Rows set anchors by the hundred: the words are matched in place.
unsigned ParseAnchor(std::u16string_view text) {
  static constexpr struct {
    std::string_view word;
    unsigned bits;
  } kWords[] = {
      {"TOPLEFT", kAnchorLeft | kAnchorTop},
      {"TOPRIGHT", kAnchorTop | kAnchorRight},
      {"BOTTOMLEFT", kAnchorLeft | kAnchorBottom},
      {"BOTTOMRIGHT", kAnchorRight | kAnchorBottom},
      {"LEFT", kAnchorLeft},
      {"TOP", kAnchorTop},
      {"RIGHT", kAnchorRight},
      {"BOTTOM", kAnchorBottom},
      {"ALL", kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom},
  };
  unsigned bits = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(u',', start);
    const std::u16string_view part =
        text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
    // The word without its spaces, in capitals; longer than any word, it is none.
    char word[16];
    size_t n = 0;
    bool tooLong = false;
    for (char16_t c : part) {
      if (c == u' ') continue;
      if (n == sizeof word) {
        tooLong = true;
        break;
      }
      // ASCII capitals by hand: the words are ASCII, whatever the locale.
      word[n++] = c >= u'a' && c <= u'z' ? static_cast<char>(c - u'a' + 'A') : c < 0x80 ? static_cast<char>(c) : '?';
    }
    if (!tooLong) {
      for (const auto& w : kWords)
        if (w.word == std::string_view(word, n)) bits |= w.bits;
    }
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  if (!(bits & (kAnchorLeft | kAnchorRight))) bits |= kAnchorLeft;
  if (!(bits & (kAnchorTop | kAnchorBottom))) bits |= kAnchorTop;
  return bits;
}

// Layout

HRESULT Element::GetRect(RECT* rect) {
  if (!rect) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *rect = rect_;
  return S_OK;
}

HRESULT Element::SetRect(const RECT* rect) {
  if (!rect) return E_POINTER;
  if (destroyed_) return E_FAIL;
  SetRectInternal(*rect, false);
  return S_OK;
}

void Element::SetRectInternal(const RECT& wanted, bool fromLayout) {
  PlaceAt(wanted, fromLayout ? parent_ : nullptr);
}

void Element::PlaceAt(const RECT& wanted, Element* layoutParent) {
  RECT r = wanted;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  if (autoSize_ && !IsWindowKind() && !(layoutParent && layoutParent->layoutMode_ == GF_LAYOUT_VSTACK)) {
    LONG limit = parent_ ? parent_->rect_.Width() - r.left : -1;
    SIZE s = MeasureContent(limit >= 0 ? limit : -1, -1);
    r.right = r.left + s.cx;
    r.bottom = r.top + s.cy;
  }
  RECT old = rect_;
  if (old == r) return;
  // A list's shift marks its rows' old and new places itself (or the whole
  // list, when it cannot copy): a row it moves asks for no paint of its own.
  const bool placedByShift = layoutParent && ListShift::Places(layoutParent);
  if (!placedByShift) InvalidateSelf();
  rect_ = r;
  LONG dx = r.Width() - old.Width(), dy = r.Height() - old.Height();
  if (IsWindowKind()) window_->Moved(old);
  if (dx || dy) {
    if (layoutMode_ == GF_LAYOUT_ABSOLUTE && kind_ != Kind::TabPanel) {
      std::vector<Child> kids = children_;
      for (auto& c : kids) c.element->ParentResized(dx, dy);
    }
    if (!inLayout_) LayoutChildren();
  }
  if (!placedByShift) InvalidateSelf();
  if (!layoutParent && parent_ && parent_->layoutMode_ != GF_LAYOUT_ABSOLUTE) parent_->ChildrenChanged();
  if (dx || dy) SendSizeChanged();
}

void Element::ParentResized(LONG dx, LONG dy) {
  RECT r = rect_;
  if (anchor_ & kAnchorRight) {
    r.right += dx;
    if (!(anchor_ & kAnchorLeft)) r.left += dx;
  }
  if (anchor_ & kAnchorBottom) {
    r.bottom += dy;
    if (!(anchor_ & kAnchorTop)) r.top += dy;
  }
  SetRectInternal(r, true);
}

void Element::SendSizeChanged() {
  if (destroyed_) return;
  ComPtr<Element> self(this);
  GFMessage m;
  m.id = GFMSG_SIZECHANGED;
  m.target = Public();
  m.param1 = rect_.Width();
  m.param2 = rect_.Height();
  BOOL handled = 0;
  Deliver(&m, &handled);
}

HRESULT Element::GetClientRect(RECT* rect) {
  if (!rect) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *rect = RECT{0, 0, rect_.Width(), rect_.Height()};
  return S_OK;
}

HRESULT Element::GetScreenRect(RECT* rect) {
  if (!rect) return E_POINTER;
  if (destroyed_) return E_FAIL;
  POINT o = ScreenOrigin();
  *rect = RECT{o.x, o.y, o.x + rect_.Width(), o.y + rect_.Height()};
  return S_OK;
}

HRESULT Element::GetSize(SIZE* size) {
  if (!size) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *size = SIZE{rect_.Width(), rect_.Height()};
  return S_OK;
}

HRESULT Element::SetSize(LONG width, LONG height) {
  if (destroyed_) return E_FAIL;
  if (width < 0 || height < 0) return E_INVALIDARG;
  SetRectInternal(RECT{rect_.left, rect_.top, rect_.left + width, rect_.top + height}, false);
  return S_OK;
}

HRESULT Element::SetMargins(LONG left, LONG top, LONG right, LONG bottom) {
  if (destroyed_) return E_FAIL;
  const RECT margins{left, top, right, bottom};
  if (margins == margins_) return S_OK;
  margins_ = margins;
  if (parent_) parent_->ChildrenChanged();
  return S_OK;
}

HRESULT Element::SetAnchor(LPCWSTR anchor) {
  if (!anchor) return destroyed_ ? E_FAIL : E_POINTER;
  return SetAnchorBits(ParseAnchor(anchor));
}

HRESULT Element::SetAnchorBits(unsigned bits) {
  if (destroyed_) return E_FAIL;
  // Anchors say how a child follows its parent's later resizes; the same ones
  // again change nothing to lay out.
  if (bits == anchor_) return S_OK;
  anchor_ = bits;
  if (parent_) parent_->ChildrenChanged();
  return S_OK;
}

HRESULT Element::ScreenPoint2ClientPoint(POINT* point) {
  if (!point) return E_POINTER;
  if (destroyed_) return E_FAIL;
  POINT o = ScreenOrigin();
  point->x -= o.x;
  point->y -= o.y;
  return S_OK;
}

SIZE Element::MeasureContent(LONG maxWidth, LONG maxHeight) {
  if (IsTextKind(kind_) || (IsButtonKind(kind_) && !textValue_.empty())) {
    TextStyle style = text_;
    style.format = EffectiveFormat();
    return TextEngine::Measure(textValue_, style, maxWidth, maxHeight);
  }
  if (IsImageKind(kind_)) ReadToldPicture();
  if (IsImageKind(kind_) && image_) {
    SIZE s{image_->Width(), image_->Height()};
    if (maxWidth >= 0) s.cx = std::min(s.cx, maxWidth);
    if (maxHeight >= 0) s.cy = std::min(s.cy, maxHeight);
    return s;
  }
  if (layoutMode_ == GF_LAYOUT_VSTACK) {
    LONG h = 0, w = 0;
    for (auto& c : children_) {
      Element* e = c.element;
      if (e->hidden_) continue;
      h += e->margins_.top + e->rect_.Height() + e->margins_.bottom + spacing_;
      w = std::max(w, e->margins_.left + e->rect_.Width() + e->margins_.right);
    }
    if (h > 0) h -= spacing_;
    return SIZE{maxWidth >= 0 ? std::min(w, maxWidth) : w, h};
  }
  return SIZE{rect_.Width(), rect_.Height()};
}

HRESULT Element::CalcSize(SIZE* size) {
  if (!size) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *size = MeasureContent(size->cx, size->cy);
  return S_OK;
}

HRESULT Element::DispatchSizeQuestion(SIZE* size) {
  if (outer_) {
    ComPtr<IGFCalcSizeSupporter> calc;
    outer_->QueryInterface(IGFCalcSizeSupporter::iid, calc.PutVoid());
    if (calc) return calc->CalcSize(size);
  }
  return CalcSize(size);
}

// Children top to bottom in child order, each as tall as it asks for the width
// it gets; the content's height bounds the scroll position.
class StackLayout final : public ChildLayout {
 public:
  void Arrange(Element& p) override {
    // The children are walked where they are, not copied: a copy takes and
    // drops a reference to every row of a list that gained or lost one. A
    // child's answer or its move may change the children (app code runs in
    // both): the walk then starts again on them as they are, and after a
    // second such change goes through a copy, as the children were then.
    for (int walk = 0; walk < 2; ++walk) {
      Placing placing(p, true);
      const std::uint64_t changes = p.childrenChanges_;
      bool whole = true;
      for (std::size_t i = 0; i < p.children_.size() && whole; ++i) {
        ComPtr<Element> e(p.children_[i].element);  // held while its code runs
        placing.Place(*e);
        whole = p.childrenChanges_ == changes;
      }
      if (whole) return placing.Finish();
    }
    Placing placing(p, false);
    const auto kids = p.children_;
    for (const auto& c : kids) placing.Place(*c.element);
    placing.Finish();
  }

 private:
  // One walk down the children, each placed under the last.
  struct Placing {
    Element& p;
    // The children walked are the stack's own: placing one need not read
    // whose it is (a row fewer to bring in for each child).
    bool ownChildren;
    LONG y = 0;
    bool first = true;
    Placing(Element& parent, bool own) : p(parent), ownChildren(own) {}
    void Place(Element& child) {
      Element* e = &child;
      if (e->hidden_ || e->destroyed_) return;
      const LONG W = p.rect_.Width();
      if (!first) y += p.spacing_;
      first = false;
      y += e->margins_.top;
      LONG w = (e->anchor_ & kAnchorLeft) && (e->anchor_ & kAnchorRight)
                   ? W - e->margins_.left - e->margins_.right
                   : e->rect_.Width();
      LONG h = e->rect_.Height();
      if (e->autoSize_) {
        bool stretched = (e->anchor_ & kAnchorLeft) && (e->anchor_ & kAnchorRight);
        SIZE s = e->MeasureContent(stretched ? w : W - e->margins_.left - e->margins_.right, -1);
        if (!stretched) w = s.cx;
        h = s.cy;
      } else if (e->outer_) {
        // A custom element says how tall it is for the width it gets.
        SIZE s{w, -1};
        if (SUCCEEDED(e->DispatchSizeQuestion(&s)) && s.cy > 0) h = s.cy;
      }
      const RECT place{e->margins_.left, y, e->margins_.left + w, y + h};
      if (ownChildren)
        e->PlaceAt(place, &p);
      else
        e->SetRectInternal(place, true);
      y += e->rect_.Height() + e->margins_.bottom;
    }
    void Finish() {
      p.contentHeight_ = y;
      p.scrollY_ = std::clamp<LONG>(p.scrollY_, 0, std::max<LONG>(0, p.contentHeight_ - p.rect_.Height()));
    }
  };
};

// Children left to right on one line: text lines at their natural width, the
// flexible ones sharing what is left, right-anchored ones packed from the right.
class LineLayout final : public ChildLayout {
 public:
  void Arrange(Element& p) override {
    LONG W = p.rect_.Width();
    std::vector<Element*> shown;
    shown.reserve(p.children_.size());
    for (auto& c : p.children_)
      if (!c.element->hidden_ && !c.element->destroyed_) shown.push_back(c.element);
    std::vector<LONG> widths(shown.size());
    LONG fixed = 0;
    int fills = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      Element* e = shown[i];
      fixed += e->margins_.left + e->margins_.right;
      if (e->fillLine_) {
        ++fills;
        continue;
      }
      bool natural = IsTextKind(e->kind_) && (e->lineFormat_ || e->autoSize_);
      widths[i] = natural ? e->MeasureContent(-1, -1).cx : e->rect_.Width();
      fixed += widths[i];
    }
    LONG rest = std::max<LONG>(0, W - fixed);
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i]->fillLine_) widths[i] = rest / fills;
    LONG x = 0, xr = W;
    for (size_t i = shown.size(); i-- > 0;) {  // right-anchored ones pack from the right edge
      Element* e = shown[i];
      if (!((e->anchor_ & kAnchorRight) && !(e->anchor_ & kAnchorLeft)) || e->fillLine_) continue;
      xr -= e->margins_.right;
      e->SetRectInternal(RECT{xr - widths[i], e->margins_.top, xr, e->margins_.top + e->rect_.Height()},
                         true);
      xr -= widths[i] + e->margins_.left;
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      Element* e = shown[i];
      if ((e->anchor_ & kAnchorRight) && !(e->anchor_ & kAnchorLeft) && !e->fillLine_) continue;
      x += e->margins_.left;
      LONG w = std::min(widths[i], std::max<LONG>(0, xr - x));
      e->SetRectInternal(RECT{x, e->margins_.top, x + w, e->margins_.top + e->rect_.Height()}, true);
      x += w + e->margins_.right;
    }
  }
};

ChildLayout* ChildLayoutOf(DWORD mode) {
  static StackLayout stack;
  static LineLayout line;
  if (mode == GF_LAYOUT_VSTACK) return &stack;
  if (mode == GF_LAYOUT_HLINE) return &line;
  return nullptr;
}

void Element::LayoutChildren() {
  if (destroyed_ || inLayout_) return;
  if (updateDepth_ > 0) {
    layoutPending_ = true;
    return;
  }
  inLayout_ = true;
  if (layout_) {
    layout_->Arrange(*this);
  } else if (std::any_of(children_.begin(), children_.end(), [](const Child& c) { return c.element->autoSize_; })) {
    // Placed children keep their rectangles; only those sized by their
    // content measure again, and that may change the list.
    std::vector<Child> kids = children_;
    for (auto& c : kids)
      if (c.element->autoSize_) c.element->SetRectInternal(c.element->rect_, true);
  }
  inLayout_ = false;
}

HRESULT Element::SetPageArea(IGFElement* area) {
  if (destroyed_) return E_FAIL;
  pageArea_ = FromInterface(area);
  return pageArea_ || !area ? S_OK : E_INVALIDARG;
}

HRESULT Element::LayoutTabs() {
  if (destroyed_) return E_FAIL;
  LONG x = 0;
  for (auto& c : children_) {
    Element* e = c.element;
    if (e->hidden_ || !IsButtonKind(e->kind_)) continue;
    x += e->margins_.left;
    e->SetRectInternal(RECT{x, e->margins_.top, x + e->rect_.Width(), e->margins_.top + e->rect_.Height()},
                       true);
    x += e->rect_.Width() + e->margins_.right;
  }
  InvalidateSelf();
  return S_OK;
}

// Frame settings

HRESULT Element::SetLayoutMode(DWORD mode) {
  if (destroyed_) return E_FAIL;
  if (mode > GF_LAYOUT_VSTACK) return E_INVALIDARG;
  layoutMode_ = mode;
  layout_ = ChildLayoutOf(mode);
  ChildrenChanged();
  return S_OK;
}

HRESULT Element::SetScrollable(BOOL scrollable) {
  if (destroyed_) return E_FAIL;
  scrollable_ = scrollable != 0;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetClipChildren(BOOL clip) {
  if (destroyed_) return E_FAIL;
  clip_ = clip != 0;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::GetScrollPos(LONG* y) {
  if (!y) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *y = scrollY_;
  return S_OK;
}

HRESULT Element::SetScrollPos(LONG y) {
  if (destroyed_) return E_FAIL;
  LONG clamped = std::clamp<LONG>(y, 0, std::max<LONG>(0, contentHeight_ - rect_.Height()));
  if (clamped != scrollY_) {
    scrollY_ = clamped;
    InvalidateSelf();
  }
  return S_OK;
}

HRESULT Element::SetSpacing(LONG pixels) {
  if (destroyed_) return E_FAIL;
  spacing_ = std::max<LONG>(0, pixels);
  ChildrenChanged();
  return S_OK;
}

}  // namespace gf
