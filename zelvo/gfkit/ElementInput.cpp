// An element's input: button states, listeners, the message dispatch and hit
// testing.
#include "Element.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Buttons

HRESULT Element::SetButtonState(DWORD state) {
  if (destroyed_) return E_FAIL;
  // States form a range that ends at GF_BTN_SELECTED; a higher value is refused and the old state
  // stays.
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
  // The flag is kept for every kind, but only buttons are repainted for it.
  if (IsButtonKind(kind_)) InvalidateSelf();
}

void Element::SetPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  if (IsButtonKind(kind_)) InvalidateSelf();
}

// Does nothing unless the direct parent is a tab panel. With buttons A, B and C in the panel, a
// call on B sets B selected and both others normal.
void Element::SelectTab() {
  if (!parent_ || parent_->kind_ != Kind::TabPanel) return;
  ComPtr<Element> panel(parent_);
  // The copy holds the tabs and keeps the loop independent of changes to the panel's own list.
  std::vector<Child> tabs = panel->children_;
  for (auto& c : tabs)
    if (IsButtonKind(c.element->kind_) && !c.element->destroyed_)
      c.element->SetButtonState(c.element == this ? GF_BTN_SELECTED : GF_BTN_NORMAL);
}

bool Element::TakesFocus() const {
  return IsButtonKind(kind_) && enabled_ && !shielded_ && rect_.Width() > 0 && rect_.Height() > 0 &&
         ShownInTree();
}

// True means the key was one of the scrolling keys, even when the position was already at its end
// and nothing moved; SetScrollPos does the clamping.
bool Element::ScrollByKey(DWORD key) {
  if (layoutMode_ != GF_LAYOUT_VSTACK || !scrollable_ || scrollRange() <= 0 || !ShownInTree()) return false;
  // A page is one wheel step short of the height, so 40 pixels stay in view: height 300 moves by
  // 260. The lower bound keeps a short stack moving, as height 60 still moves by 40.
  LONG page = std::max<LONG>(kWheelStep, rect_.Height() - kWheelStep);
  switch (key) {
    case GF_VK_UP:
      return SetScrollPos(scrollY_ - kWheelStep), true;
    case GF_VK_DOWN:
      return SetScrollPos(scrollY_ + kWheelStep), true;
    case GF_VK_PRIOR:
      return SetScrollPos(scrollY_ - page), true;
    case GF_VK_NEXT:
      return SetScrollPos(scrollY_ + page), true;
    case GF_VK_HOME:
      return SetScrollPos(0), true;
    case GF_VK_END:
      return SetScrollPos(scrollRange()), true;
    default:
      return false;
  }
}

void Element::ScrollIntoView() {
  // From the element outwards: each scrolling stack brings the part it holds into view.
  LONG top = 0, bottom = rect_.Height();
  for (Element* e = this; e->parent_ && !e->IsWindowKind(); e = e->parent_) {
    // Turns the span from e's coordinates into its parent's content coordinates. A 30 high child
    // at 500 gives 500 to 530; in a 200 high stack at scroll 0 the bottom sticks out, so the stack
    // scrolls to 330.
    top += e->rect_.top;
    bottom += e->rect_.top;
    Element* p = e->parent_;
    if (p->layoutMode_ == GF_LAYOUT_VSTACK && p->scrollable_ && p->scrollRange() > 0) {
      // The top is tested first, so a part sticking out on both sides is aligned by its top.
      if (top < p->scrollY_)
        p->SetScrollPos(top);
      else if (bottom > p->scrollY_ + p->rect_.Height())
        p->SetScrollPos(bottom - p->rect_.Height());
    }
    // This has to read the position after the scrolling above: 500 to 530 at scroll 330 becomes
    // 170 to 200, the span the next parent out starts from.
    top -= p->scrollY_;
    bottom -= p->scrollY_;
  }
}

// Events and messages

bool Element::HasListener(DWORD eventId) const {
  return std::any_of(events_.begin(), events_.end(), [eventId](auto& e) { return e.id == eventId; });
}

// A click listener makes an element of any kind clickable; a button needs none.
bool Element::TakesClicks() const {
  if (destroyed_ || !enabled_ || shielded_) return false;
  return IsButtonKind(kind_) || HasListener(GFEVT_CLICK) || HasListener(GFEVT_TABCLICK);
}

void Element::RaiseEvent(DWORD eventId, std::intptr_t p1, std::intptr_t p2) {
  if (destroyed_) return;
  // A listener may drop the last outside reference, and the loop below still reads members, so the
  // element holds itself until the end.
  ComPtr<Element> self(this);
  // Listeners are called from a copy because OnEvent may change events_; one added during the
  // round first hears the next event.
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
  // GFEVT_ALL is refused because RemoveEventListener uses it to mean every id.
  if (!listener || eventId == GFEVT_ALL) return E_INVALIDARG;
  // A listener may be registered under several ids but once per id, so one event never reaches it
  // twice.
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
  return messageListeners_.Add(listener) ? S_OK : S_FALSE;
}

HRESULT Element::RemoveMessageListener(IGFMessageListener* listener) {
  if (destroyed_) return E_FAIL;
  return messageListeners_.Remove(listener) ? S_OK : S_FALSE;
}

// Calls this element's listeners first, then those of each ancestor outwards. A listener that sets
// handled does not stop the others.
void Element::NotifyMessageListeners(GFMessage* message, BOOL* handled) {
  bool ownOnly = message->id == GFMSG_MOUSEENTER || message->id == GFMSG_MOUSELEAVE ||
                 message->id == GFMSG_SETFOCUS || message->id == GFMSG_KILLFOCUS;
  // The whole chain is collected with references before the first call, since a listener may
  // destroy elements or reshape the tree.
  std::vector<std::pair<ComPtr<Element>, ComPtr<IGFMessageListener>>> calls;
  for (Element* e = this; e; e = ownOnly ? nullptr : e->parent_)
    for (IGFMessageListener* l : e->messageListeners_.Observers())
      calls.emplace_back(ComPtr<Element>(e), ComPtr<IGFMessageListener>(l));
  for (auto& [e, l] : calls) {
    // An earlier call may have destroyed this element or removed this listener; such pairs are
    // skipped.
    if (e->destroyed_ || !e->messageListeners_.Contains(l.Get())) continue;
    l->OnMessage(e->Public(), message, handled);
  }
}

// An outer object that offers IGFMessageHandler gets the message in place of the element's own
// HandleMessage, and its result is returned as it is.
HRESULT Element::Deliver(GFMessage* message, BOOL* handled) {
  if (destroyed_) return E_FAIL;
  ComPtr<Element> self(this);
  if (outer_) {
    // Keeps the outer object alive while its handler runs.
    ComPtr<IUnknown> outerKeep(outer_);
    ComPtr<IGFMessageHandler> handler;
    outer_->QueryInterface(IGFMessageHandler::iid, handler.PutVoid());
    if (handler) return handler->HandleMessage(message, handled);
  }
  return HandleMessage(message, handled);
}

void Element::AskForFocusableParts() {
  // Without an outer object the question would end in HandleMessage, which has no case for it.
  if (!outer_ || destroyed_) return;
  GFMessage m;
  m.id = GFMSG_FOCUSCHAIN;
  m.target = Public();
  BOOL handled = 0;
  Deliver(&m, &handled);
}

HRESULT Element::HandleMessage(GFMessage* message, BOOL* handled) {
  if (!message || !handled) return E_POINTER;
  if (destroyed_) return E_FAIL;
  // S_OK does not mean the message was used: callers must read handled, which the cases below
  // leave untouched when they do nothing.
  switch (message->id) {
    case GFMSG_PRESSTEST:
      *handled = 0;
      // Ancestors count too, so a press on a plain label inside a button passes; the window itself
      // is not asked.
      for (Element* e = this; e && !e->IsWindowKind(); e = e->parent_)
        if (e->TakesClicks()) *handled = 1;
      break;
    case GFMSG_LBUTTONDOWN:
    case GFMSG_MOUSEMOVE:
    case GFMSG_LBUTTONUP: {
      if (layoutMode_ != GF_LAYOUT_VSTACK || !scrollable_ || scrollRange() <= 0) break;
      POINT p = GFMessagePoint(*message);
      ScreenPoint2ClientPoint(&p);
      bool onBar = p.x >= rect_.Width() - kScrollBarWidth && p.x < rect_.Width();
      LONG h = rect_.Height();
      const auto [top, thumb] = Thumb();
      // A button drawn under the bar keeps its press: it was what the hit test found.
      bool buttonUnder = false;
      for (Element* e = FromInterface(message->target); e && e != this; e = e->parent_)
        if (IsButtonKind(e->kind_) && e->TakesClicks()) buttonUnder = true;
      if (message->id == GFMSG_LBUTTONDOWN && onBar && !buttonUnder) {
        // Later moves look at this flag and not at onBar, so the drag goes on when the pointer
        // slides off the bar.
        barDrag_ = true;
        // A press on the thumb holds it where it was taken; one on the track
        // brings the thumb's centre to the pointer.
        barGrab_ = p.y >= top && p.y < top + thumb ? p.y - top : thumb / 2;
      }
      if (!barDrag_) break;
      // Cleared before the position is set, so the release still moves the thumb one last time.
      if (message->id == GFMSG_LBUTTONUP) barDrag_ = false;
      // The thumb's top travels h - thumb pixels. With h 200, thumb 50, grab 25 and the pointer at
      // 100, k is 75 / 150 = 0.5, and a range of 400 scrolls to 200. The floor of 1.0 prevents a
      // division by zero when the thumb fills the bar.
      double k = std::clamp((p.y - barGrab_) / std::max(1.0, h - thumb), 0.0, 1.0);
      SetScrollPos(static_cast<LONG>(std::lround(k * scrollRange())));
      *handled = 1;
      break;
    }
    case GFMSG_WHEEL:
      if (layoutMode_ == GF_LAYOUT_VSTACK && scrollable_ && scrollRange() > 0) {
        // Positive steps scroll towards the top: from 100, one step goes to 60.
        SetScrollPos(scrollY_ - GFWheelSteps(*message) * kWheelStep);
        *handled = 1;
      }
      break;
    default:
      break;
  }
  return S_OK;
}

// Hit testing: the deepest shown, enabled element under the point; children
// outside a clipping parent are not hit there.
Element* Element::HitTest(POINT p) {
  // Returning here leaves out the whole subtree, so the children of a hidden or disabled element
  // are not hit either.
  if (hidden_ || destroyed_ || !enabled_) return nullptr;
  if (p.x < 0 || p.y < 0 || p.x >= rect_.Width() || p.y >= rect_.Height()) {
    if (clip_ || !IsWindowKind()) return nullptr;
  }
  POINT inner{p.x, p.y + scrollY_};
  // Walks from last to first, so where siblings overlap the later one is hit.
  for (size_t i = children_.size(); i-- > 0;) {
    Element* e = children_[i].element;
    if (Element* hit = e->HitTest(POINT{inner.x - e->rect_.left, inner.y - e->rect_.top})) return hit;
  }
  return this;
}

}  // namespace gf
