#include "Element.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "Font.h"
#include "Loop.h"
#include "Paths.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"
#include "platform/GFClassIds.h"

namespace gf {
namespace {

// Answers Element* itself (counted) so that the framework recognises its own
// objects among the interfaces the app hands back.
constexpr IID kElementImplIid = MakeGuid("b18a1291-83f1-4ba0-9c39-c8c0f8218f7b");

const CLSID& ClassIdOf(Kind kind) {
  switch (kind) {
    case Kind::GenericControl:
      return CLSID_GFGenericControl;
    case Kind::Frame:
      return CLSID_GFFrame;
    case Kind::Stack:
      return CLSID_GFStack;
    case Kind::Text:
      return CLSID_GFText;
    case Kind::TextLine:
      return CLSID_GFTextLine;
    case Kind::Button:
      return CLSID_GFButton;
    case Kind::TabButton:
      return CLSID_GFTabButton;
    case Kind::TabPanel:
      return CLSID_GFTabPanel;
    case Kind::Image:
      return CLSID_GFImage;
    case Kind::Picture:
      return CLSID_GFPicture;
    case Kind::Animation:
      return CLSID_GFAnimation;
    case Kind::Window:
      return CLSID_GFWindow;
    case Kind::PopupWindow:
      return CLSID_GFPopupWindow;
  }
  return CLSID_GFGenericControl;
}

bool IsTextKind(Kind k) {
  return k == Kind::Text || k == Kind::TextLine;
}
bool IsButtonKind(Kind k) {
  return k == Kind::Button || k == Kind::TabButton;
}
bool IsImageKind(Kind k) {
  return k == Kind::Image || k == Kind::Picture || k == Kind::Animation;
}

constexpr DWORD kLinePreset = GF_DT_SINGLELINE | GF_DT_VCENTER | GF_DT_END_ELLIPSIS | GF_DT_NOPREFIX;
constexpr LONG kScrollBarWidth = 8;
constexpr LONG kWheelStep = 40;

// Outer objects of custom elements, found from the interface the app passes.
std::unordered_map<IGFElement*, Element*>& OuterMap() {
  static std::unordered_map<IGFElement*, Element*> map;
  return map;
}

unsigned ParseAnchor(const std::string& text) {
  unsigned bits = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string t = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t == "TOPLEFT")
      bits |= kAnchorLeft | kAnchorTop;
    else if (t == "TOPRIGHT")
      bits |= kAnchorTop | kAnchorRight;
    else if (t == "BOTTOMLEFT")
      bits |= kAnchorLeft | kAnchorBottom;
    else if (t == "BOTTOMRIGHT")
      bits |= kAnchorRight | kAnchorBottom;
    else if (t == "LEFT")
      bits |= kAnchorLeft;
    else if (t == "TOP")
      bits |= kAnchorTop;
    else if (t == "RIGHT")
      bits |= kAnchorRight;
    else if (t == "BOTTOM")
      bits |= kAnchorBottom;
    else if (t == "ALL")
      bits |= kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!(bits & (kAnchorLeft | kAnchorRight))) bits |= kAnchorLeft;
  if (!(bits & (kAnchorTop | kAnchorBottom))) bits |= kAnchorTop;
  return bits;
}

}  // namespace

std::atomic<long>& Element::LiveCount() {
  static std::atomic<long> count{0};
  return count;
}

ComPtr<Element> MakeElement(Kind kind) {
  return ComPtr<Element>::Attach(new Element(kind));
}

Element::Element(Kind kind) : kind_(kind) {
  ++LiveCount();
  switch (kind) {
    case Kind::Text:
      text_.format = GF_DT_WORDBREAK | GF_DT_NOPREFIX | GF_DT_EDITCONTROL;
      break;
    case Kind::TextLine:
      text_.format = kLinePreset;
      break;
    case Kind::Button:
    case Kind::TabButton:
      text_.format = GF_DT_SINGLELINE | GF_DT_CENTER | GF_DT_VCENTER | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS;
      cursor_ = "hand";
      break;
    case Kind::Stack:
      layoutMode_ = GF_LAYOUT_VSTACK;
      scrollable_ = true;
      break;
    case Kind::Window:
    case Kind::PopupWindow:
      window_ = std::make_unique<WindowState>(this);
      background_ = 0xFFFFFFFF;
      rect_ = RECT{0, 0, 320, 240};
      break;
    default:
      break;
  }
}

Element::~Element() {
  if (frameTimer_) Loop::Get().Cancel(frameTimer_);
  for (auto& c : children_) c.element->parent_ = nullptr;
  if (outerElement_) OuterMap().erase(outerElement_);
  --LiveCount();
}

Element* Element::FromInterface(IUnknown* unknown) {
  if (!unknown) return nullptr;
  void* impl = nullptr;
  if (SUCCEEDED(unknown->QueryInterface(kElementImplIid, &impl)) && impl) {
    auto* e = static_cast<Element*>(impl);
    e->Release();
    return e;
  }
  ComPtr<IGFElement> el;
  unknown->QueryInterface(IGFElement::iid, el.PutVoid());
  auto it = OuterMap().find(el.Get());
  return it == OuterMap().end() ? nullptr : it->second;
}

// IUnknown

HRESULT Element::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IGFPopupWin* chain = this;
  if (riid == kElementImplIid)
    *object = this;
  else if (riid == IUnknown::iid || riid == IGFElement::iid || riid == IGFFrame::iid ||
           riid == IGFControl::iid)
    *object = chain;
  else if ((riid == IGFWin::iid && IsWindowKind()) ||
           (riid == IGFPopupWin::iid && kind_ == Kind::PopupWindow))
    *object = chain;
  else if (riid == ClassIdOf(kind_))
    *object = chain;
  else if (riid == IGFEventSupporter::iid)
    *object = static_cast<IGFEventSupporter*>(this);
  else if (riid == IGFMessageSupporter::iid)
    *object = static_cast<IGFMessageSupporter*>(this);
  else if (riid == IGFMessageHandler::iid)
    *object = static_cast<IGFMessageHandler*>(this);
  else if (riid == IGFCalcSizeSupporter::iid)
    *object = static_cast<IGFCalcSizeSupporter*>(this);
  else if (riid == IGFTabPanel::iid && kind_ == Kind::TabPanel)
    *object = static_cast<IGFTabPanel*>(this);
  if (!*object) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

std::uint32_t Element::AddRef() {
  return refs_.fetch_add(1) + 1;
}

std::uint32_t Element::Release() {
  std::uint32_t left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// Identity

IGFElement* Element::OuterElement() const {
  return outerElement_;
}

IGFElement* Element::Public() {
  IGFElement* outer = OuterElement();
  return outer ? outer : static_cast<IGFPopupWin*>(this);
}

Element* Element::WindowElement() {
  Element* e = this;
  while (e && !e->IsWindowKind()) e = e->parent_;
  return e;
}

POINT Element::OriginInWindow() const {
  POINT p{0, 0};
  for (const Element* e = this; e && !e->IsWindowKind(); e = e->parent_) {
    p.x += e->rect_.left;
    p.y += e->rect_.top;
    if (e->parent_) p.y -= e->parent_->scrollY_;
  }
  return p;
}

POINT Element::ScreenOrigin() const {
  POINT p = OriginInWindow();
  const Element* e = this;
  while (e && !e->IsWindowKind()) e = e->parent_;
  if (e) {
    p.x += e->rect_.left;
    p.y += e->rect_.top;
  }
  return p;
}

bool Element::ShownInTree() const {
  for (const Element* e = this; e; e = e->parent_) {
    if (e->hidden_ || e->destroyed_) return false;
    if (e->IsWindowKind()) return e->window_->visible;
  }
  return true;
}

// Tree

HRESULT Element::SetOuter(IUnknown* outer) {
  // Letting go of the outer object is allowed after Destroy: the outer does it
  // as it goes.
  if (destroyed_ && outer) return E_FAIL;
  if (outerElement_) OuterMap().erase(outerElement_);
  outerElement_ = nullptr;
  outer_ = outer;
  if (outer) {
    // The outer is the app's object; its element interface is the one the app
    // passes back (as a parent, or in FindChild results).
    IGFElement* el = nullptr;
    if (FAILED(outer->QueryInterface(IGFElement::iid, reinterpret_cast<void**>(&el))) || !el) {
      outer_ = nullptr;
      return E_NOINTERFACE;
    }
    el->Release();  // not counted: the outer owns this object
    outerElement_ = el;
    OuterMap()[el] = this;
  }
  return S_OK;
}

HRESULT Element::Create(IGFElement* parent, DWORD) {
  if (destroyed_) return E_FAIL;
  Element* p = nullptr;
  if (parent) {
    p = FromInterface(parent);
    if (!p || p->destroyed_ || p == this) return E_FAIL;
    for (Element* a = p; a; a = a->parent_)
      if (a == this) return E_INVALIDARG;  // would make a cycle
  }
  ComPtr<Element> self(this);
  if (parent_) Detach();
  if (p) {
    Child c{nullptr, this};
    if (outer_)
      c.keep = ComPtr<IUnknown>(outer_);
    else
      c.keep = ComPtr<IUnknown>(static_cast<IGFPopupWin*>(this));
    p->children_.push_back(std::move(c));
    parent_ = p;
    p->ChildrenChanged();
    if (autoSize_) SetRectInternal(rect_, false);
  } else if (IsWindowKind()) {
    WindowState::Register(this);
  }
  InvalidateSelf();
  return S_OK;
}

void Element::Detach() {
  Element* p = parent_;
  if (!p) return;
  InvalidateSelf();
  parent_ = nullptr;
  auto it =
      std::find_if(p->children_.begin(), p->children_.end(), [this](auto& c) { return c.element == this; });
  if (it != p->children_.end()) {
    ComPtr<IUnknown> keep = std::move(it->keep);  // released after the list is consistent
    p->children_.erase(it);
    if (p->pageArea_ == this) p->pageArea_ = nullptr;
    p->ChildrenChanged();
  }
}

HRESULT Element::Destroy() {
  if (destroyed_ || destroying_) return S_OK;
  ComPtr<Element> self(this);
  ComPtr<IUnknown> outerKeep(outer_);
  destroying_ = true;
  if (IGFElement* outer = OuterElement())
    outer->OnDestroy();
  else
    OnDestroy();
  std::vector<Child> kids = children_;
  for (auto& c : kids) c.element->Destroy();
  for (auto& c : children_) c.element->parent_ = nullptr;
  children_.clear();
  if (frameTimer_) Loop::Get().Cancel(frameTimer_);
  frameTimer_ = 0;
  animating_ = false;
  IGFElement* identity = Public();
  auto listeners = std::move(destroyListeners_);
  destroyListeners_.clear();
  events_.clear();
  messageListeners_.clear();
  destroyed_ = true;
  for (auto& l : listeners) l->OnElementDestroy(identity);
  if (Element* w = WindowElement(); w && w != this && w->window_) w->window_->Forget(this);
  if (window_) window_->Teardown();
  Detach();
  return S_OK;
}

HRESULT Element::OnDestroy() {
  return S_OK;
}

HRESULT Element::GetParent(IGFElement** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (destroyed_ || !parent_) return E_FAIL;
  *parent = parent_->Public();
  (*parent)->AddRef();
  return S_OK;
}

HRESULT Element::FindChild(LPCWSTR name, REFIID iid, void** child) {
  if (!child) return E_POINTER;
  *child = nullptr;
  if (destroyed_ || !name) return E_FAIL;
  std::vector<Element*> queue{this};
  for (size_t i = 0; i < queue.size(); ++i) {
    for (auto& c : queue[i]->children_) {
      Element* e = c.element;
      if (e->name_ == name && SUCCEEDED(e->Public()->QueryInterface(iid, child)) && *child) return S_OK;
      queue.push_back(e);
    }
  }
  return E_FAIL;
}

LONG Element::GetChildCount() {
  return destroyed_ ? 0 : static_cast<LONG>(children_.size());
}

HRESULT Element::GetChildAt(LONG index, IGFElement** child) {
  if (!child) return E_POINTER;
  *child = nullptr;
  if (destroyed_ || index < 0 || index >= static_cast<LONG>(children_.size())) return E_INVALIDARG;
  *child = children_[index].element->Public();
  (*child)->AddRef();
  return S_OK;
}

HRESULT Element::RemoveChild(IGFElement* child) {
  Element* e = FromInterface(child);
  if (destroyed_ || !e || e->parent_ != this) return E_INVALIDARG;
  ComPtr<Element> keep(e);
  e->Detach();
  return e->Destroy();
}

HRESULT Element::SetChildIndex(IGFElement* child, LONG index) {
  Element* e = FromInterface(child);
  if (destroyed_ || !e || e->parent_ != this) return E_INVALIDARG;
  auto it = std::find_if(children_.begin(), children_.end(), [e](auto& c) { return c.element == e; });
  Child moved = std::move(*it);
  children_.erase(it);
  index = std::clamp<LONG>(index, 0, static_cast<LONG>(children_.size()));
  children_.insert(children_.begin() + index, std::move(moved));
  ChildrenChanged();
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::BeginUpdate() {
  if (destroyed_) return E_FAIL;
  ++updateDepth_;
  return S_OK;
}

HRESULT Element::EndUpdate() {
  if (destroyed_ || updateDepth_ == 0) return E_FAIL;
  if (--updateDepth_ == 0 && layoutPending_) {
    layoutPending_ = false;
    LayoutChildren();
    InvalidateSelf();
  }
  return S_OK;
}

void Element::ClearChildren() {
  std::vector<Child> kids = children_;
  for (auto& c : kids) c.element->Destroy();
}

void Element::ChildrenChanged() {
  if (destroyed_) return;
  if (updateDepth_ > 0) {
    layoutPending_ = true;
    return;
  }
  LayoutChildren();
  InvalidateSelf();
}

HRESULT Element::SetElementName(LPCWSTR name) {
  if (destroyed_) return E_FAIL;
  name_ = FromPtr(name);
  return S_OK;
}

HRESULT Element::GetElementName(LPCWSTR* name) {
  if (!name) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *name = name_.c_str();
  return S_OK;
}

HRESULT Element::GetWindow(IGFWin** window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  Element* w = destroyed_ ? nullptr : WindowElement();
  if (!w) return E_FAIL;
  return w->Public()->QueryInterface(IGFWin::iid, reinterpret_cast<void**>(window));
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
  RECT r = wanted;
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  if (autoSize_ && !IsWindowKind() && !(fromLayout && parent_ && parent_->layoutMode_ == GF_LAYOUT_VSTACK)) {
    LONG limit = parent_ ? parent_->rect_.Width() - r.left : -1;
    SIZE s = MeasureContent(limit >= 0 ? limit : -1, -1);
    r.right = r.left + s.cx;
    r.bottom = r.top + s.cy;
  }
  RECT old = rect_;
  if (old == r) return;
  InvalidateSelf();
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
  InvalidateSelf();
  if (!fromLayout && parent_ && parent_->layoutMode_ != GF_LAYOUT_ABSOLUTE) parent_->ChildrenChanged();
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
  margins_ = RECT{left, top, right, bottom};
  if (parent_) parent_->ChildrenChanged();
  return S_OK;
}

HRESULT Element::SetAnchor(LPCWSTR anchor) {
  if (destroyed_) return E_FAIL;
  if (!anchor) return E_POINTER;
  anchor_ = ParseAnchor(ToUtf8(anchor));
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

void Element::LayoutChildren() {
  if (destroyed_ || inLayout_) return;
  if (updateDepth_ > 0) {
    layoutPending_ = true;
    return;
  }
  inLayout_ = true;
  LONG W = rect_.Width();
  if (layoutMode_ == GF_LAYOUT_VSTACK) {
    LONG y = 0;
    bool first = true;
    std::vector<Child> kids = children_;
    for (auto& c : kids) {
      Element* e = c.element;
      if (e->hidden_ || e->destroyed_) continue;
      if (!first) y += spacing_;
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
      e->SetRectInternal(RECT{e->margins_.left, y, e->margins_.left + w, y + h}, true);
      y += e->rect_.Height() + e->margins_.bottom;
    }
    contentHeight_ = y;
    scrollY_ = std::clamp<LONG>(scrollY_, 0, std::max<LONG>(0, contentHeight_ - rect_.Height()));
  } else if (layoutMode_ == GF_LAYOUT_HLINE) {
    std::vector<Element*> shown;
    for (auto& c : children_)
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
  } else {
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

// Look

HRESULT Element::SetHidden(BOOL hidden) {
  if (destroyed_) return E_FAIL;
  if (IsWindowKind()) return Show(hidden ? GF_SW_HIDE : GF_SW_SHOW);
  bool h = hidden != 0;
  if (h == hidden_) return S_OK;
  InvalidateSelf();
  hidden_ = h;
  InvalidateSelf();
  if (parent_ && parent_->layoutMode_ != GF_LAYOUT_ABSOLUTE) parent_->ChildrenChanged();
  return S_OK;
}

HRESULT Element::Show(int command) {
  if (destroyed_) return E_FAIL;
  if (!IsWindowKind()) return SetHidden(command == GF_SW_HIDE);
  window_->Show(command);
  return S_OK;
}

BOOL Element::IsVisible() {
  return !destroyed_ && ShownInTree();
}

HRESULT Element::SetEnabled(BOOL enabled) {
  if (destroyed_) return E_FAIL;
  enabled_ = enabled != 0;
  if (!enabled_) {
    hover_ = false;
    pressed_ = false;
  }
  InvalidateSelf();
  return S_OK;
}

BOOL Element::IsEnabled() {
  return !destroyed_ && enabled_;
}

HRESULT Element::Invalidate(const RECT* rect) {
  if (destroyed_) return E_FAIL;
  Element* w = WindowElement();
  if (!w) {
    if (drawnBy_ && !drawnBy_->destroyed_) drawnBy_->InvalidateSelf();
    return S_OK;
  }
  POINT o = OriginInWindow();
  RECT r = rect ? *rect : RECT{0, 0, rect_.Width(), rect_.Height()};
  w->window_->AddDirty(RECT{o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom});
  return S_OK;
}

void Element::InvalidateSelf() {
  if (destroyed_ || !ShownInTree()) return;
  Invalidate(nullptr);
}

HRESULT Element::SetSkin(LPCWSTR skin) {
  if (destroyed_) return E_FAIL;
  skin_ = skin ? ToUtf8(skin) : std::string();
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetStyleClass(LPCWSTR name) {
  if (destroyed_) return E_FAIL;
  styleClass_ = name ? ToUtf8(name) : std::string();
  ApplyStyleClass();
  InvalidateSelf();
  return S_OK;
}

void Element::ApplyStyleClass() {
  const StyleClass* style = UiConfig::Get().FindStyle(styleClass_);
  if (!style) return;
  if (!style->skin.empty()) skin_ = style->skin;
  if (style->fontSize > 0) text_.font.size = style->fontSize;
  if (style->fontWeight > 0) text_.font.weight = style->fontWeight;
  if (style->color && !textColorSet_) text_.color = style->color;
}

HRESULT Element::SetTooltip(LPCWSTR text) {
  if (destroyed_) return E_FAIL;
  tooltip_ = FromPtr(text);
  return S_OK;
}

HRESULT Element::SetCursor(LPCWSTR cursor) {
  if (destroyed_) return E_FAIL;
  cursor_ = cursor ? ToUtf8(cursor) : std::string();
  if (Element* w = WindowElement()) w->window_->RefreshCursor();
  return S_OK;
}

HRESULT Element::SetBackgroundColor(DWORD argb) {
  if (destroyed_) return E_FAIL;
  background_ = argb;
  InvalidateSelf();
  return S_OK;
}

// Text

DWORD Element::EffectiveFormat() const {
  if (lineFormat_ == 1) return kLinePreset | (text_.format & (GF_DT_CENTER | GF_DT_RIGHT));
  return text_.format;
}

HRESULT Element::SetText(LPCWSTR text) {
  if (destroyed_) return E_FAIL;
  textValue_ = FromPtr(text);
  if (autoSize_) SetRectInternal(rect_, false);
  if (parent_ && parent_->layoutMode_ == GF_LAYOUT_HLINE) parent_->ChildrenChanged();
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::GetText(LPCWSTR* text) {
  if (!text) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *text = textValue_.c_str();
  return S_OK;
}

HRESULT Element::SetTextColor(DWORD argb) {
  if (destroyed_) return E_FAIL;
  text_.color = argb;
  textColorSet_ = true;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetTextFormat(DWORD format) {
  if (destroyed_) return E_FAIL;
  text_.format = format;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetFontWeight(LONG weight) {
  if (destroyed_) return E_FAIL;
  if (weight <= 0 || weight > 1000) return E_INVALIDARG;
  text_.font.weight = weight;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::GetFont(IGFFont** font) {
  if (!font) return E_POINTER;
  *font = nullptr;
  if (destroyed_) return E_FAIL;
  *font = MakeFont(text_.font).Detach();
  return S_OK;
}

HRESULT Element::SetFont(IGFFont* font) {
  if (destroyed_) return E_FAIL;
  if (!font) return E_POINTER;
  text_.font = DescOf(font);
  if (autoSize_) SetRectInternal(rect_, false);
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetFontSize(float points) {
  if (destroyed_) return E_FAIL;
  if (!(points > 0)) return E_INVALIDARG;
  text_.font.size = points;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetLineFormat(DWORD preset) {
  if (destroyed_) return E_FAIL;
  if (preset > 1) return E_INVALIDARG;
  lineFormat_ = preset;
  if (parent_) parent_->ChildrenChanged();
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetFillLine(BOOL fill) {
  if (destroyed_) return E_FAIL;
  fillLine_ = fill != 0;
  if (parent_) parent_->ChildrenChanged();
  return S_OK;
}

HRESULT Element::SetAutoSize(BOOL autoSize) {
  if (destroyed_) return E_FAIL;
  autoSize_ = autoSize != 0;
  if (autoSize_) SetRectInternal(rect_, false);
  return S_OK;
}

HRESULT Element::SetShielded(BOOL shielded) {
  if (destroyed_) return E_FAIL;
  shielded_ = shielded != 0;
  if (Element* w = WindowElement()) w->window_->RefreshCursor();
  InvalidateSelf();
  return S_OK;
}

// Images

HRESULT Element::SetImageFile(LPCWSTR path) {
  if (destroyed_) return E_FAIL;
  if (!path) return E_POINTER;
  std::string native = ResolvePath(std::u16string(path));
  auto image = native.empty() ? nullptr : Image::LoadFile(native, kind_ == Kind::Animation);
  if (!image) return E_FAIL;
  image_ = image;
  frame_ = 0;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetImageData(const void* data, DWORD length) {
  if (destroyed_) return E_FAIL;
  auto image = Image::LoadBytes(data, length, kind_ == Kind::Animation);
  if (!image) return E_FAIL;
  image_ = image;
  frame_ = 0;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetTexture(const GFTexture* texture) {
  if (destroyed_) return E_FAIL;
  if (!texture) return E_POINTER;
  auto image = Image::FromTexture(*texture);
  if (!image) return E_INVALIDARG;
  image_ = image;
  frame_ = 0;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetDrawMode(DWORD mode) {
  if (destroyed_) return E_FAIL;
  if (mode > GF_IMAGE_CENTER) return E_INVALIDARG;
  drawMode_ = mode;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::SetDrawQuality(DWORD quality) {
  if (destroyed_) return E_FAIL;
  if (quality > GF_QUALITY_BEST) return E_INVALIDARG;
  quality_ = quality;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::LoadAnimation(LPCWSTR path) {
  if (destroyed_) return E_FAIL;
  if (!path) return E_POINTER;
  std::string native = ResolvePath(std::u16string(path));
  auto image = native.empty() ? nullptr : Image::LoadFile(native, true);
  if (!image) return E_FAIL;
  StopAnimation();
  image_ = image;
  frame_ = 0;
  InvalidateSelf();
  return S_OK;
}

HRESULT Element::StartAnimation() {
  if (destroyed_) return E_FAIL;
  if (!image_) return E_FAIL;
  if (animating_) return S_OK;
  animating_ = true;
  ScheduleNextFrame();
  return S_OK;
}

HRESULT Element::StopAnimation() {
  if (destroyed_) return E_FAIL;
  animating_ = false;
  if (frameTimer_) Loop::Get().Cancel(frameTimer_);
  frameTimer_ = 0;
  return S_OK;
}

void Element::ScheduleNextFrame() {
  if (!animating_ || !image_ || image_->FrameCount() < 2) return;
  ComPtr<Element> self(this);
  frameTimer_ = Loop::Get().SetTimeout(image_->FrameAt(frame_).delayMs, [self] {
    Element* e = self.Get();
    e->frameTimer_ = 0;
    if (e->destroyed_ || !e->animating_ || !e->image_) return;
    e->frame_ = (e->frame_ + 1) % e->image_->FrameCount();
    e->Invalidate(nullptr);
    e->ScheduleNextFrame();
  });
}

// Buttons

HRESULT Element::SetButtonState(DWORD state) {
  if (destroyed_) return E_FAIL;
  if (state > GF_BTN_SELECTED) return E_INVALIDARG;
  buttonState_ = state;
  InvalidateSelf();
  return S_OK;
}

DWORD Element::GetButtonState() {
  return buttonState_;
}

void Element::SetHover(bool hover) {
  if (hover_ == hover) return;
  hover_ = hover;
  if (IsButtonKind(kind_)) InvalidateSelf();
}

void Element::SetPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  if (IsButtonKind(kind_)) InvalidateSelf();
}

// Events and messages

bool Element::HasListener(DWORD eventId) const {
  return std::any_of(events_.begin(), events_.end(), [eventId](auto& e) { return e.id == eventId; });
}

bool Element::TakesClicks() const {
  if (destroyed_ || !enabled_ || shielded_) return false;
  return IsButtonKind(kind_) || HasListener(GFEVT_CLICK) || HasListener(GFEVT_TABCLICK);
}

void Element::RaiseEvent(DWORD eventId, std::intptr_t p1, std::intptr_t p2) {
  if (destroyed_) return;
  ComPtr<Element> self(this);
  std::vector<ComPtr<IGFEventListener>> listeners;
  for (auto& e : events_)
    if (e.id == eventId) listeners.push_back(e.listener);
  GFEvent ev;
  ev.id = eventId;
  ev.sender = Public();
  ev.param1 = p1;
  ev.param2 = p2;
  for (auto& l : listeners) {
    if (destroyed_) break;
    // A listener removed by an earlier one in this round is not called.
    bool still = std::any_of(events_.begin(), events_.end(),
                             [&](auto& e) { return e.id == eventId && e.listener == l; });
    if (still) l->OnEvent(&ev);
  }
}

HRESULT Element::AddEventListener(DWORD eventId, IGFEventListener* listener) {
  if (destroyed_) return E_FAIL;
  if (!listener || eventId == GFEVT_ALL) return E_INVALIDARG;
  for (auto& e : events_)
    if (e.id == eventId && e.listener.Get() == listener) return S_FALSE;
  events_.push_back({eventId, ComPtr<IGFEventListener>(listener)});
  return S_OK;
}

HRESULT Element::RemoveEventListener(DWORD eventId, IGFEventListener* listener) {
  if (destroyed_) return E_FAIL;
  size_t before = events_.size();
  events_.erase(
      std::remove_if(
          events_.begin(), events_.end(),
          [&](auto& e) { return e.listener.Get() == listener && (eventId == GFEVT_ALL || e.id == eventId); }),
      events_.end());
  return events_.size() < before ? S_OK : S_FALSE;
}

HRESULT Element::AddDestroyListener(IGFElementDestroyListener* listener) {
  if (destroyed_) return E_FAIL;
  if (!listener) return E_INVALIDARG;
  for (auto& l : destroyListeners_)
    if (l.Get() == listener) return S_FALSE;
  destroyListeners_.emplace_back(listener);
  return S_OK;
}

HRESULT Element::RemoveDestroyListener(IGFElementDestroyListener* listener) {
  if (destroyed_) return E_FAIL;
  auto it = std::find_if(destroyListeners_.begin(), destroyListeners_.end(),
                         [listener](auto& l) { return l.Get() == listener; });
  if (it == destroyListeners_.end()) return S_FALSE;
  destroyListeners_.erase(it);
  return S_OK;
}

HRESULT Element::AddMessageListener(IGFMessageListener* listener) {
  if (destroyed_) return E_FAIL;
  if (!listener) return E_INVALIDARG;
  for (auto& l : messageListeners_)
    if (l.Get() == listener) return S_FALSE;
  messageListeners_.emplace_back(listener);
  return S_OK;
}

HRESULT Element::RemoveMessageListener(IGFMessageListener* listener) {
  if (destroyed_) return E_FAIL;
  auto it = std::find_if(messageListeners_.begin(), messageListeners_.end(),
                         [listener](auto& l) { return l.Get() == listener; });
  if (it == messageListeners_.end()) return S_FALSE;
  messageListeners_.erase(it);
  return S_OK;
}

void Element::NotifyMessageListeners(GFMessage* message, BOOL* handled) {
  bool ownOnly = message->id == GFMSG_MOUSEENTER || message->id == GFMSG_MOUSELEAVE;
  std::vector<std::pair<ComPtr<Element>, ComPtr<IGFMessageListener>>> calls;
  for (Element* e = this; e; e = ownOnly ? nullptr : e->parent_)
    for (auto& l : e->messageListeners_) calls.emplace_back(ComPtr<Element>(e), l);
  for (auto& [e, l] : calls) {
    if (e->destroyed_) continue;
    l->OnMessage(e->Public(), message, handled);
  }
}

HRESULT Element::Deliver(GFMessage* message, BOOL* handled) {
  if (destroyed_) return E_FAIL;
  ComPtr<Element> self(this);
  if (outer_) {
    ComPtr<IUnknown> outerKeep(outer_);
    ComPtr<IGFMessageHandler> handler;
    outer_->QueryInterface(IGFMessageHandler::iid, handler.PutVoid());
    if (handler) return handler->HandleMessage(message, handled);
  }
  return HandleMessage(message, handled);
}

HRESULT Element::HandleMessage(GFMessage* message, BOOL* handled) {
  if (!message || !handled) return E_POINTER;
  if (destroyed_) return E_FAIL;
  switch (message->id) {
    case GFMSG_PRESSTEST:
      *handled = 0;
      for (Element* e = this; e && !e->IsWindowKind(); e = e->parent_)
        if (e->TakesClicks()) *handled = 1;
      break;
    case GFMSG_LBUTTONDOWN:
    case GFMSG_MOUSEMOVE:
    case GFMSG_LBUTTONUP: {
      if (layoutMode_ != GF_LAYOUT_VSTACK || !scrollable_ || scrollRange() <= 0) break;
      POINT p{static_cast<LONG>(message->param1), static_cast<LONG>(message->param2)};
      ScreenPoint2ClientPoint(&p);
      bool onBar = p.x >= rect_.Width() - kScrollBarWidth && p.x < rect_.Width();
      if (message->id == GFMSG_LBUTTONDOWN && onBar) barDrag_ = true;
      if (!barDrag_) break;
      if (message->id == GFMSG_LBUTTONUP) barDrag_ = false;
      // The thumb's centre follows the pointer along the track.
      LONG h = rect_.Height();
      double thumb = std::max(16.0, double(h) * h / contentHeight_);
      double k = std::clamp((p.y - thumb / 2) / std::max(1.0, h - thumb), 0.0, 1.0);
      SetScrollPos(static_cast<LONG>(std::lround(k * scrollRange())));
      *handled = 1;
      break;
    }
    case GFMSG_WHEEL:
      if (layoutMode_ == GF_LAYOUT_VSTACK && scrollable_ && scrollRange() > 0) {
        SetScrollPos(scrollY_ - static_cast<LONG>(message->param1) * kWheelStep);
        *handled = 1;
      }
      break;
    default:
      break;
  }
  return S_OK;
}

// Painting

void Element::Paint(cairo_t* cr) {
  if (hidden_ || destroyed_) return;
  ComPtr<Element> self(this);
  LONG w = rect_.Width(), h = rect_.Height();
  cairo_save(cr);
  PaintSelf(cr, w, h);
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
    cairo_save(cr);
    if (clip_) {
      cairo_rectangle(cr, 0, 0, w, h);
      cairo_clip(cr);
    }
    cairo_translate(cr, 0, -scrollY_);
    std::vector<Child> kids = children_;
    for (auto& c : kids) {
      Element* e = c.element;
      if (e->hidden_ || e->destroyed_) continue;
      cairo_save(cr);
      cairo_translate(cr, e->rect_.left, e->rect_.top);
      e->Paint(cr);
      cairo_restore(cr);
    }
    cairo_restore(cr);
  }
  if (layoutMode_ == GF_LAYOUT_VSTACK && scrollable_ && scrollRange() > 0) PaintScrollBar(cr);
  cairo_restore(cr);
}

void Element::PaintScrollBar(cairo_t* cr) {
  LONG h = rect_.Height(), w = rect_.Width();
  double thumb = std::max(16.0, double(h) * h / contentHeight_);
  double top = (h - thumb) * scrollY_ / scrollRange();  // the inverse of the drag in HandleMessage
  cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
  cairo_rectangle(cr, w - kScrollBarWidth, 0, kScrollBarWidth, h);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
  cairo_rectangle(cr, w - kScrollBarWidth + 1, top, kScrollBarWidth - 2, thumb);
  cairo_fill(cr);
}

void Element::PaintSelf(cairo_t* cr, LONG w, LONG h) {
  RECT r{0, 0, w, h};
  DWORD bg = background_;
  DWORD color = text_.color;
  const StyleClass* style = styleClass_.empty() ? nullptr : UiConfig::Get().FindStyle(styleClass_);
  bool selected = buttonState_ == GF_BTN_SELECTED;
  if (style) {
    if (style->background) bg = style->background;
    if (selected && style->selectedBackground) bg = style->selectedBackground;
    if (selected && style->selectedColor) color = style->selectedColor;
  }
  if (IsButtonKind(kind_)) {
    const Skin* skin = skin_.empty() ? nullptr : UiConfig::Get().FindSkin(skin_);
    std::shared_ptr<Image> look;
    if (skin) {
      if (!enabled_)
        look = skin->disabled;
      else if (selected)
        look = skin->selected ? skin->selected : skin->pressed;
      else if (pressed_)
        look = skin->pressed;
      else if (hover_)
        look = skin->hover;
      if (!look) look = skin->normal;
    }
    if (look) {
      look->Draw(cr, r, GF_IMAGE_STRETCH, GF_QUALITY_GOOD);
    } else if (!(style && (style->background || style->selectedBackground))) {
      // The look of a button without a skin: a plain rounded face by state.
      DWORD face = !enabled_  ? 0xFFF2F2F2
                   : selected ? 0xFF0474CB
                   : pressed_ ? 0xFFC4D6EA
                   : hover_   ? 0xFFDCE8F5
                              : 0xFFEDEDED;
      if (selected && !(style && style->selectedColor)) color = 0xFFFFFFFF;
      if (!bg) bg = face;
    }
    if (!enabled_) color = 0xFFA0A0A0;
  }
  if (bg >> 24) {
    SetSourceArgb(cr, bg);
    if (IsButtonKind(kind_) && !skin_.size()) {
      double rad = std::min<double>(3, std::min(w, h) / 2.0);
      cairo_new_sub_path(cr);
      cairo_arc(cr, w - rad, rad, rad, -1.5708, 0);
      cairo_arc(cr, w - rad, h - rad, rad, 0, 1.5708);
      cairo_arc(cr, rad, h - rad, rad, 1.5708, 3.14159);
      cairo_arc(cr, rad, rad, rad, 3.14159, 4.71239);
      cairo_close_path(cr);
    } else {
      cairo_rectangle(cr, 0, 0, w, h);
    }
    cairo_fill(cr);
  }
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
  PaintSelf(c->cr, rect->Width(), rect->Height());
  cairo_restore(c->cr);
  return S_OK;
}

// Hit testing: the deepest shown, enabled element under the point; children
// outside a clipping parent are not hit there.
Element* Element::HitTest(POINT p) {
  if (hidden_ || destroyed_ || !enabled_) return nullptr;
  if (p.x < 0 || p.y < 0 || p.x >= rect_.Width() || p.y >= rect_.Height()) {
    if (clip_ || !IsWindowKind()) return nullptr;
  }
  POINT inner{p.x, p.y + scrollY_};
  for (size_t i = children_.size(); i-- > 0;) {
    Element* e = children_[i].element;
    if (Element* hit = e->HitTest(POINT{inner.x - e->rect_.left, inner.y - e->rect_.top})) return hit;
  }
  return this;
}

}  // namespace gf
