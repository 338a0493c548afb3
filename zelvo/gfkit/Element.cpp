/*
 * Builds and takes apart the element tree and holds what each element shows: its text, look and
 * picture. A change to the children goes through ChildrenChanged, which lays them out again at
 * once or waits for EndUpdate; a change of look is stored and goes through InvalidateSelf, which
 * adds the element's area to the dirty area of its window. A parent holds counted references to
 * its children, while the links back to parents and outer objects are uncounted and must be
 * cleared by hand. Destroy ends an element's use and the last Release frees it, so a destroyed
 * element can still be called and answers with an error or an empty result.
 */
#include "Element.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <zelvo/gf/GFClassIds.h>

#include "ElementKinds.h"
#include "ElementLayout.h"
#include "Font.h"
#include "ListShift.h"
#include "Loop.h"
#include "Paths.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"

namespace gf {
namespace {

// Answers Element* itself (counted) so that the framework recognises its own
// objects among the interfaces the app hands back.
constexpr IID kElementImplIid = MakeGuid("b18a1291-83f1-4ba0-9c39-c8c0f8218f7b");

// A zero-terminated text's length, four units a step: a row's texts run to
// hundreds of units, and the library's count goes one unit at a time.
std::size_t TextLength(const char16_t* text) {
  const char16_t* p = text;
  // A unit is read only once the ones before it proved nonzero, so nothing past the terminator is
  // touched. For six units the first step finds no zero, p moves on by 4, and p[2] is the zero: 4
  // + 2 = 6.
  for (;; p += 4) {
    if (!p[0]) return static_cast<std::size_t>(p - text);
    if (!p[1]) return static_cast<std::size_t>(p - text) + 1;
    if (!p[2]) return static_cast<std::size_t>(p - text) + 2;
    if (!p[3]) return static_cast<std::size_t>(p - text) + 3;
  }
}

// Whole units compared as bytes: equal bytes are equal units, and the byte
// compare goes many at a time.
bool SameText(std::u16string_view a, std::u16string_view b) {
  // The empty case is settled before memcmp because a null text arrives from SetText as a view
  // whose data pointer is null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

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

// Outer objects of custom elements, found from the interface the app passes.
std::unordered_map<IGFElement*, Element*>& OuterMap() {
  // Neither pointer is counted. SetOuter adds and removes entries and the destructor removes what
  // is left, so a lookup does not find a freed element.
  static std::unordered_map<IGFElement*, Element*> map;
  return map;
}

}  // namespace

// Counts constructed objects, not usable ones: an element that was destroyed but is still
// referenced stays in the count until its last Release.
std::atomic<long>& Element::LiveCount() {
  static std::atomic<long> count{0};
  return count;
}

ComPtr<Element> MakeElement(Kind kind) {
  // The constructor starts the count at 1 and Attach takes that reference over; adding another
  // would keep the element alive forever.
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
      layout_ = ChildLayoutOf(layoutMode_);
      scrollable_ = true;
      break;
    case Kind::Window:
    case Kind::PopupWindow:
      // IsWindowKind() therefore implies that window_ is set, and code such as ShownInTree and
      // Show dereferences it without a check.
      window_ = std::make_unique<WindowState>(this);
      background_ = 0xFFFFFFFF;
      rect_ = RECT{0, 0, 320, 240};
      break;
    default:
      break;
  }
}

Element::~Element() {
  WindowState::ElementGone(this);
  if (frameTimer_) Loop::Get().Cancel(frameTimer_);
  // A child held by someone else outlives this element and would otherwise keep a pointer to freed
  // memory as its parent.
  for (auto& c : children_) c.element->parent_ = nullptr;
  if (outerElement_) OuterMap().erase(outerElement_);
  --LiveCount();
}

// The result is not counted, so it is good only while the caller's own reference lasts. An element
// answers the private id itself; an outer object that does not is looked up by its IGFElement
// pointer, the same key SetOuter stored.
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
  // When the object has no element interface the key is null, which SetOuter never stores, so the
  // answer is null as for other foreign objects.
  auto it = OuterMap().find(el.Get());
  return it == OuterMap().end() ? nullptr : it->second;
}

// IUnknown

HRESULT Element::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The element, frame, control and window interfaces share this one base pointer, which also
  // serves as the IUnknown, so comparing IUnknown pointers identifies the object. The private id
  // must yield the Element pointer instead, since FromInterface casts straight back to that type.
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
  // The decision rests on the value this subtraction gave, not on a second read of refs_, so two
  // threads releasing at once cannot both delete. It is kept in a local because the member is gone
  // after the delete.
  std::uint32_t left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

// Identity

IGFElement* Element::OuterElement() const {
  return outerElement_;
}

// The pointer is not counted; a method that hands it to the app adds the reference itself.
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
  // The window's own rectangle is left out, as it holds the screen position, but its scroll offset
  // counts for its direct children. An element at top 30 in a stack at top 100 scrolled by 50
  // stands at 30 - 50 + 100 = 80.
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

// The nearest window decides, and parents above it are not asked. An element in no window counts
// as shown unless it or an ancestor is hidden or destroyed.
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
  // The old outer is let go before the new one is tried, so a failure below leaves the element
  // with no outer, not with the previous one.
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

// Also moves an element that already has a parent, and with a null parent takes it out of its
// tree. The parent checks come before the first change, so a refused call leaves the old place as
// it was.
HRESULT Element::Create(IGFElement* parent, DWORD) {
  if (destroyed_) return E_FAIL;
  Element* p = nullptr;
  if (parent) {
    p = FromInterface(parent);
    if (!p || p->destroyed_ || p == this) return E_FAIL;
    for (Element* a = p; a; a = a->parent_)
      if (a == this) return E_INVALIDARG;  // would make a cycle
  }
  // Detach drops the old parent's reference, which may be the last one.
  ComPtr<Element> self(this);
  if (parent_) Detach();
  if (p) {
    Child c{nullptr, this};
    // The outer owns this object, so the tree must hold the outer: a reference on the inner alone
    // would not keep the outer alive.
    if (outer_)
      c.keep = ComPtr<IUnknown>(outer_);
    else
      c.keep = ComPtr<IUnknown>(static_cast<IGFPopupWin*>(this));
    p->children_.push_back(std::move(c));
    ++p->childrenChanges_;
    // Set before ChildrenChanged, because the layout and the repaint it starts find their way to
    // the window through parent_.
    parent_ = p;
    p->ChildrenChanged();
    if (autoSize_) SetRectInternal(rect_, false);
  } else if (IsWindowKind()) {
    WindowState::Register(this);
  }
  InvalidateSelf();
  return S_OK;
}

// The parent's reference may be the last, so the caller must hold its own across this call.
void Element::Detach() {
  Element* p = parent_;
  if (!p) return;
  // Comes while parent_ is still set, since the walk to the window needs it.
  InvalidateSelf();
  parent_ = nullptr;
  auto it =
      std::find_if(p->children_.begin(), p->children_.end(), [this](auto& c) { return c.element == this; });
  if (it != p->children_.end()) {
    ComPtr<IUnknown> keep = std::move(it->keep);  // released after the list is consistent
    p->children_.erase(it);
    ++p->childrenChanges_;
    // pageArea_ is uncounted and would dangle once the child is freed.
    if (p->pageArea_ == this) p->pageArea_ = nullptr;
    p->ChildrenChanged();
  }
}

HRESULT Element::Destroy() {
  if (destroyed_ || destroying_) return S_OK;
  ComPtr<Element> self(this);
  ComPtr<IUnknown> outerKeep(outer_);
  // From here a nested Destroy, from OnDestroy or a listener for example, returns at once, and
  // ChildrenChanged lays nothing out.
  destroying_ = true;
  // The hook runs first, while children, listeners and window are all still in place. An outer
  // object's version replaces the element's own.
  if (IGFElement* outer = OuterElement())
    outer->OnDestroy();
  else
    OnDestroy();
  // Each child's Destroy erases it from children_, so the loop walks a copy, whose references also
  // keep the children alive meanwhile.
  std::vector<Child> kids = children_;
  for (auto& c : kids) c.element->Destroy();
  // A child can still be listed here, such as one whose own Destroy led to this call and so
  // returned early above. Clearing its parent_ makes its later Detach do nothing.
  for (auto& c : children_) c.element->parent_ = nullptr;
  children_.clear();
  ++childrenChanges_;
  if (frameTimer_) Loop::Get().Cancel(frameTimer_);
  frameTimer_ = 0;
  animating_ = false;
  IGFElement* identity = Public();
  // Moved out so that a listener adding or removing listeners does not disturb the loop that calls
  // them. The flag is set before that loop, so setters they call on this element are refused.
  auto listeners = std::move(destroyListeners_);
  destroyListeners_.clear();
  events_.clear();
  messageListeners_.Clear();
  destroyed_ = true;
  for (auto& l : listeners) l->OnElementDestroy(identity);
  // Needs the parent link to find the window, so it comes before Detach.
  if (Element* w = WindowElement(); w && w != this && w->window_) w->window_->Forget(this);
  if (window_) window_->Teardown();
  // InvalidateSelf inside Detach does nothing now that destroyed_ is set; repainting the freed
  // space is left to the parent's ChildrenChanged.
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
  const std::u16string_view wanted(name);
  // Breadth first, so that the shallowest element of the name is found. Rows
  // look up each of their parts: the queue's room goes on to the next search
  // (one made meanwhile, from a QueryInterface, makes its own).
  static std::vector<Element*> spare;
  std::vector<Element*> queue = std::exchange(spare, {});
  // The search starts from this element's children, so the element itself is never the answer.
  queue.assign(1, this);
  HRESULT found = E_FAIL;
  for (size_t i = 0; i < queue.size() && found != S_OK; ++i) {
    for (auto& c : queue[i]->children_) {
      Element* e = c.element;
      // An element with the right name but without the wanted interface is passed over, and the
      // search goes on, its own children included. On success QueryInterface has counted the
      // result for the caller.
      if (e->name_ == wanted && SUCCEEDED(e->Public()->QueryInterface(iid, child)) && *child) {
        found = S_OK;
        break;
      }
      queue.push_back(e);
    }
  }
  spare = std::move(queue);
  return found;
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

// The child is destroyed, not merely unlinked, even when the app still holds a reference to it.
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
  // The index is counted with the child already taken out. In A, B, C, moving A to 2 leaves B, C
  // and gives B, C, A; a 9 is cut to 2 and a negative index becomes 0.
  index = std::clamp<LONG>(index, 0, static_cast<LONG>(children_.size()));
  children_.insert(children_.begin() + index, std::move(moved));
  ++childrenChanges_;
  ChildrenChanged();
  return S_OK;
}

HRESULT Element::BeginUpdate() {
  if (destroyed_) return E_FAIL;
  ++updateDepth_;
  return S_OK;
}

HRESULT Element::EndUpdate() {
  if (destroyed_ || updateDepth_ == 0) return E_FAIL;
  // Pairs nest, and only the outermost end lays out, and only if a change was noted. Adding three
  // children between two begins and two ends costs one layout.
  if (--updateDepth_ == 0 && layoutPending_) {
    layoutPending_ = false;
    RelayoutAndRepaint();
  }
  return S_OK;
}

void Element::ClearChildren() {
  std::vector<Child> kids = children_;
  for (auto& c : kids) c.element->Destroy();
}

void Element::ChildrenChanged() {
  // A parent being destroyed lets its children go one by one: laying out what
  // is left after each would only be thrown away.
  if (destroyed_ || destroying_) return;
  // Only this element's own depth is looked at; an update begun on an ancestor does not hold back
  // the layout here.
  if (updateDepth_ > 0) {
    layoutPending_ = true;
    return;
  }
  RelayoutAndRepaint();
}

void Element::RelayoutAndRepaint() {
  // Must be made before the layout and applied after it. When Apply answers false, the whole
  // element is repainted instead.
  ListShift shift(*this);
  LayoutChildren();
  if (!shift.Apply()) InvalidateSelf();
}

HRESULT Element::SetElementName(LPCWSTR name) {
  if (destroyed_) return E_FAIL;
  name_ = FromPtr(name);
  return S_OK;
}

// Hands out the element's own buffer, not a copy: it stays good until the name is set again or the
// element is freed.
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

// Look

HRESULT Element::SetHidden(BOOL hidden) {
  if (destroyed_) return E_FAIL;
  // Show passes non-window elements to SetHidden in turn, so each kind is handled in one of the
  // two and the calls do not loop.
  if (IsWindowKind()) return Show(hidden ? GF_SW_HIDE : GF_SW_SHOW);
  bool h = hidden != 0;
  if (h == hidden_) return S_OK;
  // InvalidateSelf ignores a hidden element, so the call before the change works when hiding and
  // the one after it when showing.
  InvalidateSelf();
  hidden_ = h;
  InvalidateSelf();
  // In absolute layout the siblings do not depend on this element's visibility, so they stay where
  // they are.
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
  // Cleared so that the element does not come back hovered or pressed when it is enabled again.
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
  // The rectangle is in the element's own coordinates, null meaning the whole of it. With the
  // origin at (100, 80), {5, 5, 15, 15} becomes {105, 85, 115, 95} in the window.
  RECT r = rect ? *rect : RECT{0, 0, rect_.Width(), rect_.Height()};
  w->window_->AddDirty(RECT{o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom}, this);
  return S_OK;
}

void Element::InvalidateSelf() {
  // One walk up the tree, as a row's parts change often: whether the element
  // shows, its window, and where in the window it stands.
  POINT o{0, 0};
  // Adds up the same offsets as OriginInWindow; the two must stay in step or repaints land beside
  // the element.
  for (const Element* e = this; e; e = e->parent_) {
    if (e->hidden_ || e->destroyed_) return;
    if (e->IsWindowKind()) {
      if (e->window_->visible)
        e->window_->AddDirty(RECT{o.x, o.y, o.x + rect_.Width(), o.y + rect_.Height()}, this);
      return;
    }
    o.x += e->rect_.left;
    o.y += e->rect_.top;
    if (e->parent_) o.y -= e->parent_->scrollY_;
  }
  // In no window: the element that draws it shows it.
  if (drawnBy_ && !drawnBy_->destroyed_) drawnBy_->InvalidateSelf();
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

// Only what the style defines is taken over, so an unknown class changes nothing and a second
// class does not undo what the first one set. A colour set through SetTextColor wins in either
// order, while a skin is simply the last one given.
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
  // The line preset replaces the stored format except for centre and right alignment. text_.format
  // itself is untouched, so returning to preset 0 brings the full format back.
  if (lineFormat_ == 1) return kLinePreset | (text_.format & (GF_DT_CENTER | GF_DT_RIGHT));
  return text_.format;
}

HRESULT Element::SetText(LPCWSTR text) {
  if (destroyed_) return E_FAIL;
  // The same text again (a row drawing its parts sets each at every paint)
  // changes nothing to lay out or repaint.
  const std::u16string_view value = text ? std::u16string_view(text, TextLength(text)) : std::u16string_view();
  if (SameText(value, textValue_)) return S_OK;
  textValue_.assign(value);
  if (autoSize_) SetRectInternal(rect_, false);
  // In a horizontal line a changed text can move the siblings too, so the parent lays them all out
  // again.
  if (parent_ && parent_->layoutMode_ == GF_LAYOUT_HLINE) parent_->ChildrenChanged();
  InvalidateSelf();
  return S_OK;
}

// Points into the element's own text. Setting an equal text returns before the assignment and
// leaves the pointer good; a different text may invalidate it.
HRESULT Element::GetText(LPCWSTR* text) {
  if (!text) return E_POINTER;
  if (destroyed_) return E_FAIL;
  *text = textValue_.c_str();
  return S_OK;
}

HRESULT Element::SetTextColor(DWORD argb) {
  if (destroyed_) return E_FAIL;
  // The first call goes on even when the colour is equal, because the flag must be set to keep
  // style classes from replacing it.
  if (textColorSet_ && text_.color == argb) return S_OK;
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
  // Written as a negation so that NaN is refused along with zero and negative sizes.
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
  // Only switching on measures the content; switching off keeps the size reached so far.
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
  const bool animation = kind_ == Kind::Animation;
  if (animation) {
    auto image = Image::LoadPath(path, true);
    if (!image) return E_FAIL;
    SetPicture(std::move(image));
    return S_OK;
  }
  bool found = false;
  // A file that is not found fails and leaves the old picture. An image already at hand is shown
  // now; otherwise the path is kept for ReadToldPicture, so S_OK does not promise that the file
  // decodes.
  auto image = Image::PeekPath(path, false, &found);
  if (!found) return E_FAIL;
  if (image) {
    SetPicture(std::move(image));
  } else {
    pictureToRead_ = path;
    frame_ = 0;
    InvalidateSelf();
  }
  return S_OK;
}

void Element::ReadToldPicture() {
  if (pictureToRead_.empty()) return;
  // The path is taken out before loading, so a file that fails to decode is tried once and not
  // again at every paint. The clear is needed because a moved-from string has no defined content.
  const std::u16string path = std::move(pictureToRead_);
  pictureToRead_.clear();
  // Assigned directly because SetPicture would invalidate the element, asking for another paint
  // while it is being measured or drawn.
  if (auto image = Image::LoadPath(path, false)) image_ = std::move(image);
}

void Element::SetPicture(std::shared_ptr<Image> image) {
  // Otherwise a path told earlier would be decoded later and replace this newer picture.
  pictureToRead_.clear();
  image_ = std::move(image);
  // The new picture may have fewer frames than the index reached in the old one.
  frame_ = 0;
  InvalidateSelf();
}

HRESULT Element::SetImageData(const void* data, DWORD length) {
  if (destroyed_) return E_FAIL;
  auto image = Image::LoadBytes(data, length, kind_ == Kind::Animation);
  if (!image) return E_FAIL;
  SetPicture(std::move(image));
  return S_OK;
}

HRESULT Element::SetTexture(const GFTexture* texture) {
  if (destroyed_) return E_FAIL;
  if (!texture) return E_POINTER;
  auto image = Image::FromTexture(*texture);
  if (!image) return E_INVALIDARG;
  SetPicture(std::move(image));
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
  // Loaded before the running animation is stopped, so a failed load leaves that one playing. The
  // new one stands at its first frame until StartAnimation is called.
  auto image = Image::LoadPath(path, true);
  if (!image) return E_FAIL;
  StopAnimation();
  SetPicture(std::move(image));
  return S_OK;
}

HRESULT Element::StartAnimation() {
  if (destroyed_) return E_FAIL;
  // The file may have been told but not decoded yet, and the check below needs the image itself.
  ReadToldPicture();
  if (!image_) return E_FAIL;
  // A second chain of timeouts would advance the frames twice as often, and frameTimer_ could
  // cancel only one of them.
  if (animating_) return S_OK;
  animating_ = true;
  ScheduleNextFrame();
  return S_OK;
}

// The frame index is kept, so a later start goes on from the frame shown now.
HRESULT Element::StopAnimation() {
  if (destroyed_) return E_FAIL;
  animating_ = false;
  if (frameTimer_) Loop::Get().Cancel(frameTimer_);
  frameTimer_ = 0;
  return S_OK;
}

void Element::ScheduleNextFrame() {
  // A still picture gets no timer, although StartAnimation on it succeeds.
  if (!animating_ || !image_ || image_->FrameCount() < 2) return;
  ComPtr<Element> self(this);
  // One timeout per frame, each setting the next, since every frame has its own delay. The
  // callback's reference keeps the element alive until it runs or is cancelled, as StopAnimation
  // and Destroy do.
  frameTimer_ = Loop::Get().SetTimeout(image_->FrameAt(frame_).delayMs, [self] {
    Element* e = self.Get();
    // This timeout is spent, so its id is dropped before anything below could try to cancel it.
    e->frameTimer_ = 0;
    if (e->destroyed_ || !e->animating_ || !e->image_) return;
    // Wraps round to the start: with three frames the index goes 0, 1, 2, 0.
    e->frame_ = (e->frame_ + 1) % e->image_->FrameCount();
    e->Invalidate(nullptr);
    e->ScheduleNextFrame();
  });
}

}  // namespace gf
