// Painting an element and its children onto a Cairo context.
#include "Element.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <unordered_map>

#include <zelvo/gf/GFClassIds.h>

#include "ElementKinds.h"
#include "Font.h"
#include "Loop.h"
#include "Paths.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"

namespace gf {

// The face of a button by its state: the skin's picture for the state, else a
// plain rounded face (filled by the element with its background), and the text
// colour that goes with it.
struct ButtonFace {
  static void Paint(const Element& b, cairo_t* cr, const RECT& r, const StyleClass* style, DWORD* bg,
                    DWORD* color) {
    bool selected = b.buttonState_ == GF_BTN_SELECTED;
    const Skin* skin = b.skin_.empty() ? nullptr : UiConfig::Get().FindSkin(b.skin_);
    std::shared_ptr<Image> look;
    if (skin) {
      if (!b.enabled_)
        look = skin->disabled.Get();
      else if (selected)
        look = skin->selected.Get() ? skin->selected.Get() : skin->pressed.Get();
      else if (b.pressed_)
        look = skin->pressed.Get();
      else if (b.hover_)
        look = skin->hover.Get();
      if (!look) look = skin->normal.Get();
    }
    if (look) {
      look->Draw(cr, r, GF_IMAGE_STRETCH, GF_QUALITY_GOOD);
    } else if (!(style && (style->background || style->selectedBackground))) {
      DWORD face = !b.enabled_  ? 0xFFF2F2F2
                   : selected   ? 0xFF0474CB
                   : b.pressed_ ? 0xFFC4D6EA
                   : b.hover_   ? 0xFFDCE8F5
                                : 0xFFEDEDED;
      if (selected && !(style && style->selectedColor)) *color = 0xFFFFFFFF;
      if (!*bg) *bg = face;
    }
    if (!b.enabled_) *color = 0xFFA0A0A0;
  }

  // The plain face's shape, as coverage: made once for each size, so that
  // faces of one size (a row of tabs) share it. Masking a colour with it puts
  // on the canvas what filling the shape's path there does.
  static std::map<std::pair<LONG, LONG>, cairo_surface_t*>& Masks() {
    static auto* masks = new std::map<std::pair<LONG, LONG>, cairo_surface_t*>;  // kept past exit, as the font map is
    return *masks;
  }
  static void DropMasks() {
    for (auto& [size, kept] : Masks()) cairo_surface_destroy(kept);
    Masks().clear();
  }
  static cairo_surface_t* RoundedMask(LONG w, LONG h) {
    auto& masks = Masks();
    const auto key = std::make_pair(w, h);
    if (auto found = masks.find(key); found != masks.end()) return found->second;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mask);
      return nullptr;
    }
    cairo_t* cr = cairo_create(mask);
    RoundedPath(cr, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    constexpr size_t kSizes = 16;
    if (masks.size() >= kSizes) DropMasks();
    masks.emplace(key, mask);
    return mask;
  }

  static void FillRounded(cairo_t* cr, LONG w, LONG h) {
    if (cairo_surface_t* mask = w > 0 && h > 0 ? RoundedMask(w, h) : nullptr) {
      cairo_mask_surface(cr, mask, 0, 0);
      return;
    }
    RoundedPath(cr, w, h);
    cairo_fill(cr);
  }

  static void RoundedPath(cairo_t* cr, LONG w, LONG h) {
    double rad = std::min<double>(3, std::min(w, h) / 2.0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - rad, rad, rad, -1.5708, 0);
    cairo_arc(cr, w - rad, h - rad, rad, 0, 1.5708);
    cairo_arc(cr, rad, h - rad, rad, 1.5708, 3.14159);
    cairo_arc(cr, rad, rad, rad, 3.14159, 4.71239);
    cairo_close_path(cr);
  }
};

void DropButtonFaceMasks() {
  ButtonFace::DropMasks();
}

// Painting

void Element::Paint(cairo_t* cr, bool clipIsBox) {
  if (hidden_ || destroyed_) return;
  ComPtr<Element> self(this);
  LONG w = rect_.Width(), h = rect_.Height();
  Element* win = WindowElement();
  const bool ring = win && win->window_->focused() == this && win->window_->focusRingShown();
  // An element's paint leaves the context as it found it but for the source
  // (and a ring's line width), which whatever paints next sets anew: the state
  // is saved only around what changes more (an outer object's paint, a clip).
  if (ring) cairo_save(cr);
  PaintSelf(cr, w, h, true);
  if (outer_) {
    CanvasImpl canvas{cr, this};
    GFMessage m;
    m.id = GFMSG_PAINT;
    m.target = Public();
    m.param1 = reinterpret_cast<std::intptr_t>(reinterpret_cast<GFCanvas*>(&canvas));
    BOOL handled = 0;
    cairo_save(cr);
    Deliver(&m, &handled);
    cairo_restore(cr);
  }
  if (!children_.empty()) {
    // Whether every child shown paints inside (0, 0, w, h): under a clip of
    // one box, clipping to this box too would then change no pixel. An
    // element without a paint of its own (an outer object's) paints inside
    // its rectangle, and so do its children when it clips them or has none.
    auto childrenPaintInside = [&] {
      for (const Child& c : children_) {
        const Element* e = c.element;
        if (e->hidden_ || e->destroyed_) continue;
        if (e->outer_ || !(e->clip_ || e->children_.empty())) return false;
        const RECT& r = e->rect_;
        if (r.left < 0 || r.right > w || r.top - scrollY_ < 0 || r.bottom - scrollY_ > h) return false;
      }
      return true;
    };
    const bool clips = clip_ && !(clipIsBox && childrenPaintInside());
    if (clips) {
      cairo_save(cr);
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_clip(cr);
    }
    // Undone by what it was: a child's paint may scroll this element.
    const LONG scrolled = scrollY_;
    if (scrolled) cairo_translate(cr, 0, -scrolled);
    // Children wholly outside what is being painted (scrolled out of view, or
    // away from the dirty area) are not painted at all. An element paints
    // within its rectangle; only its children may reach beyond it, where it
    // does not clip them.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // The dirty area is often a few rectangles far apart (a new row on top,
    // the scroll bar beside the list): their extents would take in every row
    // between them, so a child is tested against each rectangle.
    cairo_rectangle_list_t* areas = clipIsBox ? nullptr : cairo_copy_clip_rectangle_list(cr);
    const bool byArea = areas && areas->status == CAIRO_STATUS_SUCCESS && areas->num_rectangles > 1;
    auto meets = [&](const RECT& r) {
      if (r.right <= x1 || r.left >= x2 || r.bottom <= y1 || r.top >= y2) return false;
      if (!byArea) return true;
      for (int i = 0; i < areas->num_rectangles; ++i) {
        const cairo_rectangle_t& a = areas->rectangles[i];
        if (r.right > a.x && r.left < a.x + a.width && r.bottom > a.y && r.top < a.y + a.height) return true;
      }
      return false;
    };
    std::vector<Child> kids = children_;
    for (auto& c : kids) {
      Element* e = c.element;
      if (e->hidden_ || e->destroyed_) continue;
      const RECT& r = e->rect_;
      const bool bounded = e->clip_ || e->children_.empty();
      if (bounded && !meets(r)) continue;
      // The child leaves the context as it found it; only the move to its
      // origin is undone, exactly, being whole pixels, and taken before the
      // child's paint can move the child.
      const double dx = r.left, dy = r.top;
      cairo_translate(cr, dx, dy);
      e->Paint(cr, clipIsBox);
      cairo_translate(cr, -dx, -dy);
    }
    if (areas) cairo_rectangle_list_destroy(areas);
    if (clips)
      cairo_restore(cr);
    else if (scrolled)
      cairo_translate(cr, 0, scrolled);
  }
  if (layoutMode_ == GF_LAYOUT_VSTACK && scrollable_ && scrollRange() > 0 && BarStripInClip(cr)) PaintScrollBar(cr);
  if (ring) {
    PaintFocusRing(cr);
    cairo_restore(cr);
  }
}

// Drawn over the element's face so that it shows on every state of a button,
// the selected tab's blue among them.
void Element::PaintFocusRing(cairo_t* cr) {
  LONG w = rect_.Width(), h = rect_.Height();
  if (w < 4 || h < 4) return;
  SetSourceArgb(cr, kFocusRingColor);
  cairo_set_line_width(cr, 2);
  cairo_rectangle(cr, 1, 1, w - 2, h - 2);
  cairo_stroke(cr);
}

// A paint of a new row beside the bar need not build the bar's fills.
bool Element::BarStripInClip(cairo_t* cr) const {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  return x2 > rect_.Width() - kScrollBarWidth && x1 < rect_.Width() && y2 > 0 && y1 < rect_.Height() && x2 > x1 &&
         y2 > y1;
}

Element::ThumbSpan Element::Thumb() const {
  const LONG h = rect_.Height();
  const double thumb = std::max(16.0, double(h) * h / contentHeight_);
  // The top is the inverse of the drag in HandleMessage.
  return {(h - thumb) * scrollY_ / scrollRange(), thumb};
}

void Element::PaintScrollBar(cairo_t* cr) {
  LONG h = rect_.Height(), w = rect_.Width();
  // Named copies: a lambda may not capture a structured binding with every
  // compiler the tree is built with.
  const ThumbSpan span = Thumb();
  const double top = span.top, thumb = span.height;
  auto fill = [&] {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
    cairo_rectangle(cr, w - kScrollBarWidth, 0, kScrollBarWidth, h);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_rectangle(cr, w - kScrollBarWidth + 1, top, kScrollBarWidth - 2, thumb);
    cairo_fill(cr);
  };
  // The thumb's ends fall between pixels: under a clip of several areas the
  // blend of an end pixel comes out a shade off the one a whole paint gives,
  // so each area that meets the strip gets a fill of its own, clipped to it
  // alone.
  cairo_rectangle_list_t* areas = cairo_copy_clip_rectangle_list(cr);
  if (!areas || areas->status != CAIRO_STATUS_SUCCESS || areas->num_rectangles <= 1) {
    if (areas) cairo_rectangle_list_destroy(areas);
    fill();
    return;
  }
  for (int i = 0; i < areas->num_rectangles; ++i) {
    const cairo_rectangle_t& a = areas->rectangles[i];
    if (a.x + a.width <= w - kScrollBarWidth || a.x >= w || a.y + a.height <= 0 || a.y >= h) continue;
    cairo_save(cr);
    cairo_reset_clip(cr);
    cairo_rectangle(cr, a.x, a.y, a.width, a.height);
    cairo_clip(cr);
    fill();
    cairo_restore(cr);
  }
  cairo_rectangle_list_destroy(areas);
}

DWORD Element::BackgroundColor(const StyleClass* style) const {
  DWORD bg = background_;
  if (style) {
    if (style->background) bg = style->background;
    if (buttonState_ == GF_BTN_SELECTED && style->selectedBackground) bg = style->selectedBackground;
  }
  return bg;
}

bool Element::PaintsOpaqueBackground() const {
  if (hidden_ || destroyed_ || IsButtonKind(kind_) || rect_.Width() <= 0 || rect_.Height() <= 0) return false;
  const StyleClass* style = styleClass_.empty() ? nullptr : UiConfig::Get().FindStyle(styleClass_);
  return (BackgroundColor(style) >> 24) == 0xFF;
}

void Element::AddUncoveredArea(cairo_t* cr, LONG w, LONG h) const {
  // What an opaque child fills is painted over whole: the parent's fill there
  // would only be painted again.
  cairo_region_t* area = nullptr;
  for (const Child& c : children_) {
    const Element* e = c.element;
    if (!e->PaintsOpaqueBackground()) continue;
    if (!area) {
      const cairo_rectangle_int_t all{0, 0, static_cast<int>(w), static_cast<int>(h)};
      area = cairo_region_create_rectangle(&all);
    }
    const RECT& r = e->rect_;
    const cairo_rectangle_int_t covered{static_cast<int>(r.left), static_cast<int>(r.top - scrollY_),
                                        static_cast<int>(r.Width()), static_cast<int>(r.Height())};
    cairo_region_subtract_rectangle(area, &covered);
  }
  if (!area) {
    cairo_rectangle(cr, 0, 0, w, h);
    return;
  }
  for (int i = 0, n = cairo_region_num_rectangles(area); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(area, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_region_destroy(area);
}

void Element::PaintSelf(cairo_t* cr, LONG w, LONG h, bool childrenFollow) {
  RECT r{0, 0, w, h};
  DWORD color = text_.color;
  const StyleClass* style = styleClass_.empty() ? nullptr : UiConfig::Get().FindStyle(styleClass_);
  DWORD bg = BackgroundColor(style);
  if (style && buttonState_ == GF_BTN_SELECTED && style->selectedColor) color = style->selectedColor;
  if (IsButtonKind(kind_)) ButtonFace::Paint(*this, cr, r, style, &bg, &color);
  if (bg >> 24) {
    SetSourceArgb(cr, bg);
    if (IsButtonKind(kind_) && !skin_.size()) {
      ButtonFace::FillRounded(cr, w, h);
    } else {
      if (childrenFollow)
        AddUncoveredArea(cr, w, h);
      else
        cairo_rectangle(cr, 0, 0, w, h);
      cairo_fill(cr);
    }
  }
  ReadToldPicture();
  if (image_ && (IsImageKind(kind_) || !IsButtonKind(kind_)))
    image_->Draw(cr, r, drawMode_, quality_, frame_);
  if (!textValue_.empty() && (IsTextKind(kind_) || IsButtonKind(kind_))) {
    TextStyle style2 = text_;
    style2.color = color;
    style2.format = EffectiveFormat();
    if (shielded_) style2.color = (style2.color & 0x00FFFFFF) | 0x99000000;
    TextEngine::Draw(cr, textValue_, style2, r);
  }
}

HRESULT Element::DrawAt(GFCanvas* canvas, const RECT* rect) {
  if (destroyed_) return E_FAIL;
  if (!canvas || !rect) return E_POINTER;
  auto* c = reinterpret_cast<CanvasImpl*>(canvas);
  if (!c->cr) return E_INVALIDARG;
  drawnBy_ = c->owner;
  cairo_save(c->cr);
  cairo_translate(c->cr, rect->left, rect->top);
  PaintSelf(c->cr, rect->Width(), rect->Height(), false);
  cairo_restore(c->cr);
  return S_OK;
}

}  // namespace gf
