// The keyboard side of a window: the focused element, the focus chain in tree
// order, and what a key nothing took does.
#include <algorithm>

#include "ElementKinds.h"
#include "Window.h"

namespace gf {
namespace {

// Adds an element before its children, so the chain comes out in tree order. A hidden or destroyed
// element leaves out everything below it as well.
void CollectFocusable(Element* e, std::vector<Element*>& out) {
  if (e->hidden() || e->destroyed()) return;
  e->AskForFocusableParts();
  // What was checked before AskForFocusableParts need not hold after it, so the element is looked
  // at again.
  if (e->hidden() || e->destroyed()) return;
  if (e->TakesFocus()) out.push_back(e);
  // The count is read anew each round, so a child list that changes during the walk is not indexed
  // past its end.
  for (size_t i = 0; i < e->childCount(); ++i) CollectFocusable(e->childAt(i), out);
}

// Halves are whole numbers: an element at 100,50 that is 31 wide and 20 high gives 115,60.
POINT CentreOnScreen(Element* e) {
  POINT o = e->ScreenOrigin();
  return POINT{o.x + e->rect().Width() / 2, o.y + e->rect().Height() / 2};
}

bool IsScrollKey(DWORD key) {
  return key == GF_VK_UP || key == GF_VK_DOWN || key == GF_VK_PRIOR || key == GF_VK_NEXT ||
         key == GF_VK_HOME || key == GF_VK_END;
}

// The first shown stack in tree order that has something to scroll.
Element* FirstScrollingStack(Element* e) {
  if (e->hidden() || e->destroyed()) return nullptr;
  // A stack whose content fits does not end the search; its children are still looked at.
  if (e->layoutMode() == GF_LAYOUT_VSTACK && e->scrollable() && e->scrollRange() > 0) return e;
  for (size_t i = 0; i < e->childCount(); ++i)
    if (Element* found = FirstScrollingStack(e->childAt(i))) return found;
  return nullptr;
}

}  // namespace

// A null element clears the focus. The fields change before any message goes out, so a listener
// asking for the focus sees the new one.
void WindowState::SetFocus(Element* element, bool ring) {
  ComPtr<Element> keep(self);
  ComPtr<Element> next(element);
  if (focus_ == next) {
    // Only the ring differs here: a repaint is enough and no focus message is sent.
    if (focusRing_ != ring && next) next->InvalidateSelf();
    focusRing_ = ring;
    return;
  }
  // The local reference keeps the old element alive through its own message, once focus_ no longer
  // holds it.
  ComPtr<Element> old = std::move(focus_);
  focus_ = next;
  focusRing_ = ring;
  // Like enter and leave, the focus messages go to their own element only.
  auto tell = [](Element* e, DWORD id) {
    e->InvalidateSelf();
    GFMessage m;
    m.id = id;
    m.target = e->Public();
    BOOL handled = 0;
    e->NotifyMessageListeners(&m, &handled);
    e->Deliver(&m, &handled);
  };
  if (old && !old->destroyed()) tell(old.Get(), GFMSG_KILLFOCUS);
  // A listener of the first message may have moved the focus on; this element then hears nothing.
  if (next && !next->destroyed() && focus_ == next) {
    next->ScrollIntoView();
    tell(next.Get(), GFMSG_SETFOCUS);
  }
}

void WindowState::Key(DWORD key, DWORD mods) {
  if (self->destroyed()) return;
  ComPtr<Element> keep(self);
  // An element that stopped taking focus loses it first, and the key goes to the window itself.
  if (focus_ && !focus_->TakesFocus()) SetFocus(nullptr, false);
  ComPtr<Element> from = focus_ ? focus_ : ComPtr<Element>(self);
  GFMessage m;
  m.id = GFMSG_KEYDOWN;
  m.target = from->Public();
  m.param1 = static_cast<std::intptr_t>(key);
  m.param2 = static_cast<std::intptr_t>(mods);
  // Listeners may destroy the window, so that is checked after each step that can run them.
  if (Dispatch(from.Get(), m) || self->destroyed()) return;
  if (KeyDefault(key, mods) || self->destroyed()) return;
  self->RaiseEvent(GFEVT_KEYDOWN, static_cast<std::intptr_t>(key), static_cast<std::intptr_t>(mods));
}

bool WindowState::KeyDefault(DWORD key, DWORD mods) {
  // Shift alone passes, as Tab needs it for its direction.
  if (mods & (GF_MOD_CTRL | GF_MOD_ALT)) return false;
  if (key == GF_VK_TAB) {
    MoveFocus((mods & GF_MOD_SHIFT) != 0);
    return true;
  }
  if ((key == GF_VK_RETURN || key == GF_VK_SPACE) && focus_) {
    focusRing_ = true;
    Activate(focus_.Get(), CentreOnScreen(focus_.Get()));
    return true;
  }
  if ((key == GF_VK_LEFT || key == GF_VK_RIGHT) && focus_ && focus_->kind() == Kind::TabButton) {
    MoveBetweenTabs(key == GF_VK_LEFT);
    return true;
  }
  if (IsScrollKey(key)) return ScrollBy(key);
  return false;
}

void WindowState::MoveFocus(bool backwards) {
  std::vector<Element*> chain;
  CollectFocusable(self, chain);
  if (chain.empty()) return;
  auto at = std::find(chain.begin(), chain.end(), focus_.Get());
  size_t n = chain.size();
  size_t next;
  if (at == chain.end())
    next = backwards ? n - 1 : 0;
  else
    next = (static_cast<size_t>(at - chain.begin()) + (backwards ? n - 1 : 1)) % n;
  SetFocus(chain[next], true);
}

void WindowState::MoveBetweenTabs(bool backwards) {
  Element* panel = focus_->parent();
  if (!panel) return;
  std::vector<Element*> tabs;
  for (size_t i = 0; i < panel->childCount(); ++i)
    if (panel->childAt(i)->kind() == Kind::TabButton && panel->childAt(i)->TakesFocus())
      tabs.push_back(panel->childAt(i));
  auto at = std::find(tabs.begin(), tabs.end(), focus_.Get());
  if (at == tabs.end()) return;
  size_t n = tabs.size(), i = static_cast<size_t>(at - tabs.begin());
  ComPtr<Element> tab(tabs[(i + (backwards ? n - 1 : 1)) % n]);
  SetFocus(tab.Get(), true);
  Activate(tab.Get(), CentreOnScreen(tab.Get()));
}

// The stack the focus is in scrolls; with the focus outside every stack, the
// window's first shown stack that can scroll does (the list of a page).
bool WindowState::ScrollBy(DWORD key) {
  for (Element* e = focus_.Get(); e && !e->IsWindowKind(); e = e->parent())
    if (e->ScrollByKey(key)) return true;
  Element* stack = FirstScrollingStack(self);
  return stack && stack->ScrollByKey(key);
}

}  // namespace gf
