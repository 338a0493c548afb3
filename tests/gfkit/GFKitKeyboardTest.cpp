// The keyboard: the focus chain in tree order, the focus messages and ring,
// keys routed from the focused element up, and what a key nothing took does.
#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

// Three tabs, a button, a hidden and a disabled one, a list of ten rows with a
// button each (a 90-pixel view of 300 pixels), and a custom element with a
// button inside.
class GFKitKeyboard : public GFKitTest {
 protected:
  // The order of creation is the tree order that the Tab tests expect: T0 to T2, Clear, the hidden
  // and the disabled button, B0 to B9, then Inner. A new button changes the expected walks
  // according to where it is added.
  void SetUp() override {
    GFKitTest::SetUp();
    win = Window(300, 300);
    auto panel = Child(CLSID_GFTabPanel, win.Get(), R(0, 0, 300, 30));
    for (int i = 0; i < 3; ++i)
      tabs[i] = Child(CLSID_GFTabButton, panel.Get(), R(0, 0, 80, 24), Name("T", i).c_str()).As<IGFControl>();
    // The tabs were all created with the same rectangle; this call places them side by side.
    panel.As<IGFTabPanel>()->LayoutTabs();
    clear = Child(CLSID_GFButton, win.Get(), R(250, 40, 290, 60), u"Clear");
    // These two lie between Clear and B0 in the tree, so a walk that failed to skip them would
    // stop on them there.
    Child(CLSID_GFButton, win.Get(), R(200, 40, 240, 60), u"Hidden")->SetHidden(1);
    Child(CLSID_GFButton, win.Get(), R(150, 40, 190, 60), u"Off")->SetEnabled(0);
    stack = Child(CLSID_GFStack, win.Get(), R(0, 70, 300, 160), u"List");
    for (int i = 0; i < 10; ++i) {
      // Every row gets the same rectangle and the stack places them one below the other. Ten rows
      // of 30 make 300 pixels, which leaves 300 - 90 = 210 to scroll.
      auto row = Child(CLSID_GFFrame, stack.Get(), R(0, 0, 300, 30));
      Child(CLSID_GFButton, row.Get(), R(150, 5, 170, 25), Name("B", i).c_str());
    }
    custom = MakeComObject<TestCustom>();
    RECT r = R(0, 200, 100, 240);
    custom->SetRect(&r);
    custom->Create(win.Get(), 0);
    Child(CLSID_GFButton, custom.Get(), R(10, 10, 50, 30), u"Inner");
  }
  // Widens byte by byte, which is right for ASCII names only.
  static std::u16string Name(const char* prefix, int i) {
    std::string s = prefix + std::to_string(i);
    return std::u16string(s.begin(), s.end());
  }
  void Key(DWORD key, DWORD mods = 0) { GFInjectKey(win.Get(), key, mods); }
  // Gives the focused element's name, or an empty string when nothing has the focus. An element
  // without a name gives the same empty string, so the elements a test focuses need names.
  std::string Focused() {
    ComPtr<IGFElement> f;
    if (GFGetFocus(win.Get(), f.Put()) != S_OK || !f) return "";
    LPCWSTR name = nullptr;
    f->GetElementName(&name);
    std::u16string n = name ? name : u"";
    return std::string(n.begin(), n.end());
  }
  LONG Scroll() {
    // A value that no test expects, so a call that leaves it unset shows up as a failure.
    LONG y = -1;
    stack.As<IGFFrame>()->GetScrollPos(&y);
    return y;
  }

  ComPtr<IGFWin> win;
  ComPtr<IGFControl> tabs[3];
  ComPtr<IGFElement> clear, stack;
  ComPtr<TestCustom> custom;
};

TEST_F(GFKitKeyboard, TabAndShiftTabWalkTheShownEnabledButtonsInTreeOrder) {
  struct Step {
    DWORD mods;
    const char* focused;
    LONG scroll;  // the list brings a focused row's button into view
  };
  // The list scrolls just far enough to show the button's lower edge. B2 ends at 60 + 25 = 85,
  // inside the 90-pixel view; B3 ends at 90 + 25 = 115, so the scroll is 115 - 90 = 25, and each
  // further row adds 30. Moving the focus out of the list leaves the scroll at 205, and Tab from
  // the last button wraps round to T0.
  const Step steps[] = {
      {0, "T0", 0},     {0, "T1", 0},           {0, "T2", 0},      {0, "Clear", 0},
      {0, "B0", 0},     {GF_MOD_SHIFT, "Clear", 0}, {0, "B0", 0},  {0, "B1", 0},
      {0, "B2", 0},     {0, "B3", 25},          {0, "B4", 55},     {0, "B5", 85},
      {0, "B6", 115},   {0, "B7", 145},         {0, "B8", 175},    {0, "B9", 205},
      {0, "Inner", 205}, {0, "T0", 205},        {GF_MOD_SHIFT, "Inner", 205}, {GF_MOD_SHIFT, "B9", 205},
  };
  // Each step starts from the focus and scroll the one before left, so the first failing step is
  // the one to look at.
  for (size_t i = 0; i < std::size(steps); ++i) {
    Key(GF_VK_TAB, steps[i].mods);
    EXPECT_EQ(Focused(), steps[i].focused) << "step " << i;
    EXPECT_EQ(Scroll(), steps[i].scroll) << "step " << i;
  }
}

// A custom element that makes its buttons late is asked for them whenever the
// focus chain is read: Tab reaches them in tree order, before anything after it.
TEST_F(GFKitKeyboard, TheFocusChainAsksCustomElementsForTheButtonsTheyMakeLate) {
  int asked = 0;
  custom->hook = [&](GFMessage* m) {
    // Checks the target as well, so that a message meant for another element and bubbling through
    // this one is not counted.
    if (m->id != GFMSG_FOCUSCHAIN || m->target != custom.Get()) return;
    // The button is made at the first request only; a second one would put another element at the
    // end of the chain. It follows Inner among the children, which makes it the last stop.
    if (asked++ == 0) Child(CLSID_GFButton, custom.Get(), R(60, 10, 90, 30), u"Late");
  };
  Key(GF_VK_TAB);
  EXPECT_EQ(Focused(), "T0");
  EXPECT_EQ(asked, 1);
  // From T0 backwards the walk wraps to the end of the chain, where the late button has to be.
  Key(GF_VK_TAB, GF_MOD_SHIFT);
  EXPECT_EQ(Focused(), "Late") << "the last in the chain, made when it was read";
  Key(GF_VK_TAB, GF_MOD_SHIFT);
  EXPECT_EQ(Focused(), "Inner");
  EXPECT_EQ(asked, 3) << "at every Tab";
}

TEST_F(GFKitKeyboard, TheFocusMessagesGoToTheirOwnElementOnly) {
  struct Owner {
    std::vector<DWORD> ids;
    HRESULT On(IGFElement*, GFMessage* m, BOOL*) {
      if (m->id == GFMSG_SETFOCUS || m->id == GFMSG_KILLFOCUS) ids.push_back(m->id);
      return S_OK;
    }
  } onTab, onWindow;
  auto tabListener = MakeComObject<CGFMessageListener<Owner>>(&onTab, &Owner::On);
  auto winListener = MakeComObject<CGFMessageListener<Owner>>(&onWindow, &Owner::On);
  tabs[1].As<IGFMessageSupporter>()->AddMessageListener(tabListener.Get());
  win.As<IGFMessageSupporter>()->AddMessageListener(winListener.Get());
  Key(GF_VK_TAB);
  Key(GF_VK_TAB);
  Key(GF_VK_TAB);
  // The three Tabs go to T0, T1 and T2: the second gives T1 the focus and the third takes it away.
  // The window's listener hears neither, so these messages do not bubble as pointer messages do.
  EXPECT_EQ(onTab.ids, (std::vector<DWORD>{GFMSG_SETFOCUS, GFMSG_KILLFOCUS}));
  EXPECT_TRUE(onWindow.ids.empty());
  // Both listeners point at locals of this test, while the tabs and the window belong to the
  // fixture and outlive them.
  tabListener->Detach();
  winListener->Detach();
}

TEST_F(GFKitKeyboard, EnterAndSpacePressAndLeftAndRightMoveBetweenTabs) {
  auto clicks = MakeComObject<EventRecorder>();
  clear.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, clicks.Get());
  auto tabClicks = MakeComObject<EventRecorder>();
  for (auto& t : tabs) t.As<IGFEventSupporter>()->AddEventListener(GFEVT_TABCLICK, tabClicks.Get());
  // One letter per tab, in order: "-S-" means that only the middle tab is selected.
  auto selected = [&] {
    std::string s;
    for (auto& t : tabs) s += t->GetButtonState() == GF_BTN_SELECTED ? "S" : "-";
    return s;
  };
  struct Step {
    DWORD key;
    const char* focused;
    const char* selected;
    size_t tabClicks;
  };
  // Tab moves the focus without selecting. Space and Enter press the focused tab, and a press on
  // the tab already selected still raises its event, as the count going from 5 to 6 shows. Left
  // and Right move the focus and press in one go, wrapping at both ends, but do nothing on a
  // button that is no tab.
  const Step steps[] = {
      {GF_VK_TAB, "T0", "---", 0},   {GF_VK_SPACE, "T0", "S--", 1}, {GF_VK_RIGHT, "T1", "-S-", 2},
      {GF_VK_RIGHT, "T2", "--S", 3}, {GF_VK_RIGHT, "T0", "S--", 4}, {GF_VK_LEFT, "T2", "--S", 5},
      {GF_VK_RETURN, "T2", "--S", 6}, {GF_VK_TAB, "Clear", "--S", 6}, {GF_VK_LEFT, "Clear", "--S", 6},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    Key(steps[i].key);
    EXPECT_EQ(Focused(), steps[i].focused) << "step " << i;
    EXPECT_EQ(selected(), steps[i].selected) << "step " << i;
    EXPECT_EQ(tabClicks->entries.size(), steps[i].tabClicks) << "step " << i;
  }
  EXPECT_TRUE(clicks->entries.empty());
  // The steps above end with the focus on Clear, so Enter and Space each press it once.
  Key(GF_VK_RETURN);
  Key(GF_VK_SPACE);
  EXPECT_EQ(clicks->entries.size(), 2u);
}

TEST_F(GFKitKeyboard, ScrollKeysScrollTheListFromWhereverTheFocusIs) {
  struct Case {
    DWORD key;
    LONG after;  // from 100 of 210
  };
  // The arrows move by 40 and the page keys by 50, so 100 becomes 60 or 140, and 50 or 150. Home
  // and End go to the limits, 0 and 300 - 90 = 210.
  const Case cases[] = {{GF_VK_UP, 60},     {GF_VK_DOWN, 140}, {GF_VK_PRIOR, 50},
                        {GF_VK_NEXT, 150},  {GF_VK_HOME, 0},   {GF_VK_END, 210}};
  // The run without a focus has to come first: the Tab that starts the second run leaves the focus
  // on T0.
  for (bool focusOnATab : {false, true}) {
    if (focusOnATab) Key(GF_VK_TAB);
    for (const Case& c : cases) {
      // Put back before every key, so that each result is measured from 100 and not from the case
      // before.
      stack.As<IGFFrame>()->SetScrollPos(100);
      Key(c.key);
      EXPECT_EQ(Scroll(), c.after) << "key " << c.key << (focusOnATab ? " from a tab" : " without a focus");
    }
  }
}

TEST_F(GFKitKeyboard, KeysGoToTheFocusedElementThenItsAncestorsThenTheWindow) {
  // The custom element takes Enter for its button: the button is not pressed.
  std::vector<IGFElement*> targets;
  custom->takes = [&](GFMessage* m) {
    if (m->id != GFMSG_KEYDOWN) return false;
    targets.push_back(m->target);
    // Returning true takes the key and ends its way. Enter is taken here, while other keys are
    // noted and let through.
    return m->param1 == static_cast<std::intptr_t>(GF_VK_RETURN);
  };
  ComPtr<IGFElement> inner;
  custom->FindChild(u"Inner", IGFElement::iid, inner.PutVoid());
  auto innerClicks = MakeComObject<EventRecorder>();
  inner.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, innerClicks.Get());
  Key(GF_VK_TAB, GF_MOD_SHIFT);  // backwards from nothing: the last button
  ASSERT_EQ(Focused(), "Inner");
  Key(GF_VK_RETURN);
  EXPECT_TRUE(innerClicks->entries.empty());
  // The custom element heard Enter with the button as its target and took it, so no click came.
  // The button's own press is what happens only when nothing on the way up takes the key.
  EXPECT_EQ(targets, (std::vector<IGFElement*>{inner.Get()}));
  Key(GF_VK_SPACE);  // not taken: the button's own press
  EXPECT_EQ(innerClicks->entries.size(), 1u);

  // What nothing takes reaches the window's key listeners.
  auto keys = MakeComObject<EventRecorder>();
  std::vector<std::pair<std::intptr_t, std::intptr_t>> heard;
  // A window key event carries the key in param1 and the modifiers in param2.
  keys->hook = [&](const GFEvent* e) { heard.emplace_back(e->param1, e->param2); };
  win.As<IGFEventSupporter>()->AddEventListener(GFEVT_KEYDOWN, keys.Get());
  Key(GF_VK_ESCAPE);
  Key('W', GF_MOD_CTRL);
  // With Ctrl held, Tab is an ordinary key: it reaches the window's listener and the focus stays
  // on Inner.
  Key(GF_VK_TAB, GF_MOD_CTRL);  // not a focus move
  EXPECT_EQ(Focused(), "Inner");
  std::vector<std::pair<std::intptr_t, std::intptr_t>> expect = {
      {GF_VK_ESCAPE, 0}, {'W', GF_MOD_CTRL}, {GF_VK_TAB, GF_MOD_CTRL}};
  EXPECT_EQ(heard, expect);
}

TEST_F(GFKitKeyboard, TheRingShowsForTheKeyboardsFocusNotThePointers) {
  TempDir dir;
  std::string shot = dir.path() + "/ring.png";
  auto ringAtClear = [&] {
    // Pending work runs first, so that the snapshot shows the window after the last focus change.
    gf::Loop::Get().RunPending();
    win->SaveSnapshot(shot.c_str());
    // Clear spans 250 to 290 across and 40 to 60 down, so (251, 50) lies just inside its left
    // edge, halfway down, away from its middle.
    return PixelAt(shot, 251, 50) == 0xFFF08C00;
  };
  EXPECT_FALSE(ringAtClear());
  Click(win.Get(), 270, 50);
  EXPECT_EQ(Focused(), "Clear");
  EXPECT_FALSE(ringAtClear());
  // Steps back to T2 and forward again, so that the same button now has its focus from the
  // keyboard and not from the click.
  Key(GF_VK_TAB, GF_MOD_SHIFT);
  Key(GF_VK_TAB);
  EXPECT_EQ(Focused(), "Clear");
  EXPECT_TRUE(ringAtClear());
  // A focused button that goes leaves no focus behind.
  clear->Destroy();
  EXPECT_EQ(Focused(), "");
  // With no focus left, Tab starts at the head of the chain and not at B0, which came after the
  // destroyed button.
  Key(GF_VK_TAB);
  EXPECT_EQ(Focused(), "T0");
}

}  // namespace
