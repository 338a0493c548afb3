// Pointer input: hit testing, enter and leave per element, clicks and their
// events, the press test, disabled elements, cursors, tooltips, and elements
// destroyed from inside their own handlers.
#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

// Drives a window with injected pointer input and checks which element hears what. The fixture
// nests a button in a custom element in a 200 x 200 window; the custom element records raw
// messages, while the clicks recorder holds the button's click events. Move and Click take window
// coordinates, whereas GFInjectPointer and the click event use screen ones, which here lie 100
// further right and 50 further down. Messages and clicks add up over a test, so later checks count
// what earlier steps left.
class GFKitInput : public GFKitTest {
 protected:
  void SetUp() override {
    GFKitTest::SetUp();
    win = Window(200, 200);
    custom = MakeComObject<TestCustom>();
    RECT r = R(10, 10, 110, 110);
    custom->SetRect(&r);
    custom->Create(win.Get(), 0);
    // The rectangle is relative to the custom element at (10, 10), so in the window the button
    // covers 60 to 100 across and 60 to 80 down.
    button = Child(CLSID_GFButton, custom.Get(), R(50, 50, 90, 70), u"Btn");
    clicks = MakeComObject<EventRecorder>();
    button.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, clicks.Get());
    // Drops what the element heard while it was being set up, so that the tests can compare whole
    // message lists.
    custom->messages.clear();
  }
  ComPtr<IGFWin> win;
  ComPtr<TestCustom> custom;
  ComPtr<IGFElement> button;
  ComPtr<EventRecorder> clicks;
};

TEST_F(GFKitInput, EnterMoveLeaveAreTrackedPerElement) {
  Move(win.Get(), 20, 20);  // into the custom element
  Move(win.Get(), 25, 20);
  Move(win.Get(), 60, 60);    // onto its child button: the element is not left
  Move(win.Get(), 150, 150);  // out of both
  // The first move gives an enter and a move, the next two give one move each, and the last gives
  // only the leave, since (150, 150) lies beyond the element's edge at 110.
  std::vector<DWORD> expect = {GFMSG_MOUSEENTER, GFMSG_MOUSEMOVE, GFMSG_MOUSEMOVE, GFMSG_MOUSEMOVE,
                               GFMSG_MOUSELEAVE};
  EXPECT_EQ(custom->Ids(), expect);
  // The move over the button bubbles up with the button as its target.
  EXPECT_EQ(custom->messages[3].target, button.Get());
  EXPECT_EQ(custom->messages[1].target, static_cast<IGFElement*>(custom.Get()));
}

TEST_F(GFKitInput, ClickOnAButtonRaisesTheClickEventOnceWithScreenCoordinates) {
  struct Pos : ComObject<Pos, IGFEventListener> {
    std::intptr_t x = 0, y = 0;
    // The comma expression stores both values and then returns S_OK, its last operand.
    HRESULT OnEvent(const GFEvent* e) override { return x = e->param1, y = e->param2, S_OK; }
  };
  auto pos = MakeComObject<Pos>();
  button.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, pos.Get());
  Click(win.Get(), 65, 65);
  ASSERT_EQ(clicks->entries.size(), 1u);
  EXPECT_EQ(clicks->entries[0].id, GFEVT_CLICK);
  EXPECT_EQ(clicks->entries[0].sender, button.Get());
  // The click at (65, 65) in the window is reported at (65 + 100, 65 + 50).
  EXPECT_EQ(pos->x, 165);
  EXPECT_EQ(pos->y, 115);
}

TEST_F(GFKitInput, RemovedListenersHearNothingAndALateAddIsNotCalledTwice) {
  auto supporter = button.As<IGFEventSupporter>();
  auto other = MakeComObject<EventRecorder>();
  EXPECT_EQ(supporter->AddEventListener(GFEVT_CLICK, other.Get()), S_OK);
  EXPECT_EQ(supporter->AddEventListener(GFEVT_CLICK, other.Get()), S_FALSE);  // once per id
  // The clicks recorder now listens for two ids, the click from SetUp and this one. The removal
  // with GFEVT_ALL has to drop both.
  EXPECT_EQ(supporter->AddEventListener(GFEVT_TABCLICK, clicks.Get()), S_OK);
  EXPECT_EQ(supporter->RemoveEventListener(GFEVT_ALL, clicks.Get()), S_OK);
  // A listener that removes another one in the same round: the other is not called.
  other->hook = [&](const GFEvent*) { supporter->RemoveEventListener(GFEVT_CLICK, other.Get()); };
  // The hook makes the listener remove itself during its first call: the first click leaves one
  // entry and the second adds none.
  Click(win.Get(), 65, 65);
  Click(win.Get(), 65, 65);
  EXPECT_TRUE(clicks->entries.empty());
  EXPECT_EQ(other->entries.size(), 1u);
  EXPECT_EQ(supporter->RemoveEventListener(GFEVT_CLICK, other.Get()), S_FALSE);
}

TEST_F(GFKitInput, PressAndReleaseOnDifferentElementsIsNoButtonClick) {
  Move(win.Get(), 65, 65);
  // Screen point (165, 115) is (65, 65) in the window, on the button. The release at (120, 70) is
  // (20, 20), on the custom element but off the button.
  GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 165, 115, 0);
  Move(win.Get(), 20, 20);
  GFInjectPointer(win.Get(), GFMSG_LBUTTONUP, 120, 70, 0);
  EXPECT_TRUE(clicks->entries.empty());
  // The custom element holds both points, so it hears the click (109).
  auto ids = custom->Ids(true);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), GFMSG_CLICK), 1);
}

TEST_F(GFKitInput, CustomElementHearsDownUpClickOnItself) {
  Click(win.Get(), 20, 20);
  std::vector<DWORD> expect = {GFMSG_MOUSEENTER, GFMSG_LBUTTONDOWN, GFMSG_LBUTTONUP, GFMSG_CLICK};
  EXPECT_EQ(custom->Ids(true), expect);
}

TEST_F(GFKitInput, TabButtonRaisesTabClickAndTextsWithListenersAreClicked) {
  // These three start at x = 120, right of the custom element's edge at 110, so a click on them
  // cannot land on it instead.
  auto tab = Child(CLSID_GFTabButton, win.Get(), R(120, 10, 180, 30));
  auto text = Child(CLSID_GFText, win.Get(), R(120, 40, 180, 60));
  auto plain = Child(CLSID_GFText, win.Get(), R(120, 70, 180, 90));
  auto rec = MakeComObject<EventRecorder>();
  tab.As<IGFEventSupporter>()->AddEventListener(GFEVT_TABCLICK, rec.Get());
  text.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, rec.Get());
  Click(win.Get(), 130, 20);
  Click(win.Get(), 130, 50);
  Click(win.Get(), 130, 80);  // no listener: nothing
  ASSERT_EQ(rec->entries.size(), 2u);
  EXPECT_EQ(rec->entries[0].id, GFEVT_TABCLICK);
  EXPECT_EQ(rec->entries[0].sender, tab.Get());
  EXPECT_EQ(rec->entries[1].id, GFEVT_CLICK);
  EXPECT_EQ(rec->entries[1].sender, text.Get());
}

TEST_F(GFKitInput, PressTestIsHandledWhereSomethingTakesThePress) {
  auto plain = Child(CLSID_GFText, win.Get(), R(120, 70, 180, 90));
  struct Case {
    IGFElement* element;
    BOOL handled;
  } cases[] = {{button.Get(), 1}, {plain.Get(), 0}, {custom.Get(), 0}};
  for (auto& c : cases) {
    GFMessage m;
    m.id = GFMSG_PRESSTEST;
    m.flags = GF_PRESSTEST_FLAGS;
    // Starts at neither 0 nor 1, so a handler that returns without writing its answer fails every
    // case.
    BOOL handled = 7;
    // The call succeeds even where nothing takes the press; the answer is only in handled.
    ASSERT_EQ(ComPtr<IGFElement>(c.element).As<IGFMessageHandler>()->HandleMessage(&m, &handled), S_OK);
    EXPECT_EQ(handled, c.handled);
  }
}

TEST_F(GFKitInput, DisabledOrHiddenElementsTakeNoInput) {
  button->SetEnabled(0);
  Click(win.Get(), 65, 65);
  // Enabled again before it is hidden, so the second click tests hiding alone.
  button->SetEnabled(1);
  button->SetHidden(1);
  Click(win.Get(), 65, 65);
  EXPECT_TRUE(clicks->entries.empty());
  button->SetHidden(0);
  // Shows that the same point does hit the button once it is shown and enabled, so the silence
  // before came from the two flags.
  Click(win.Get(), 65, 65);
  EXPECT_EQ(clicks->entries.size(), 1u);
}

TEST_F(GFKitInput, ChildrenOutsideAClippingContainerAreNotHit) {
  // In the window this button spans 100 to 150 both ways, but its parent ends at 110. (130, 130)
  // is in the button only, while (105, 105) is in both.
  auto outside = Child(CLSID_GFButton, custom.Get(), R(90, 90, 140, 140));
  auto rec = MakeComObject<EventRecorder>();
  outside.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, rec.Get());
  Click(win.Get(), 130, 130);  // in the button, outside its parent
  EXPECT_TRUE(rec->entries.empty());
  Click(win.Get(), 105, 105);
  EXPECT_EQ(rec->entries.size(), 1u);
}

TEST_F(GFKitInput, CursorFollowsTheDeepestElementThatSetsOne) {
  auto* state = gf::Element::FromInterface(win.Get())->window();
  custom->SetCursor(u"hand");
  Move(win.Get(), 20, 20);
  EXPECT_EQ(state->cursor, "hand");
  // The pointer still rests on the element, so the new cursor has to show at once, without another
  // move.
  custom->SetCursor(u"arrow");
  EXPECT_EQ(state->cursor, "arrow");
  Move(win.Get(), 150, 150);
  EXPECT_EQ(state->cursor, "arrow");
}

TEST_F(GFKitInput, TooltipShowsAfterTheHoverDelayOnTheManualClock) {
  auto* state = gf::Element::FromInterface(win.Get())->window();
  button->SetTooltip(u"Delete");
  Move(win.Get(), 60, 60);
  // The delay is bracketed, not pinned: no tooltip after 500 ms, shown by 700 ms in all.
  gf::Loop::Get().Advance(500);
  EXPECT_FALSE(state->tipShown);
  gf::Loop::Get().Advance(200);
  EXPECT_TRUE(state->tipShown);
  EXPECT_EQ(state->tipText, u"Delete");
  // Leaving the button hides the tooltip straight away, with no step of the clock.
  Move(win.Get(), 20, 20);
  EXPECT_FALSE(state->tipShown);
}

TEST_F(GFKitInput, DestroyingTheWindowFromItsOwnButtonsClickIsSafe) {
  // The window goes while its click is still being delivered. The test's own pointers keep the
  // objects alive, so they can be asked afterwards and answer E_FAIL.
  clicks->hook = [&](const GFEvent*) { win->Destroy(); };
  Click(win.Get(), 65, 65);
  EXPECT_EQ(clicks->entries.size(), 1u);
  RECT r;
  EXPECT_EQ(win->GetRect(&r), E_FAIL);
  EXPECT_EQ(button->GetRect(&r), E_FAIL);
}

TEST_F(GFKitInput, DestroyingTheElementInsideItsOwnMessageHandlerIsSafe) {
  custom->hook = [&](GFMessage* m) {
    // Only the press destroys the element, which puts the destruction in the middle of the click:
    // the release that follows finds it gone.
    if (m->id == GFMSG_LBUTTONDOWN) custom->Destroy();
  };
  Click(win.Get(), 20, 20);
  EXPECT_EQ(custom->destroyHooks, 1);
  Move(win.Get(), 30, 30);  // the window goes on without it
  EXPECT_EQ(win->GetChildCount(), 0);
}

TEST_F(GFKitInput, CloseTakesEffectOnALaterTurn) {
  EXPECT_EQ(win->Close(), S_OK);
  // Close only schedules the end. Until the loop runs its pending work, the window is still there
  // and visible.
  EXPECT_TRUE(win->IsVisible());
  gf::Loop::Get().RunPending();
  RECT r;
  EXPECT_EQ(win->GetRect(&r), E_FAIL);
}

TEST_F(GFKitInput, MessageListenerOnTheWindowHearsItsMouseMessages) {
  struct Owner {
    std::vector<DWORD> ids;
    HRESULT On(IGFElement*, GFMessage* m, BOOL*) { return ids.push_back(m->id), S_OK; }
  } owner;
  auto listener = MakeComObject<CGFMessageListener<Owner>>(&owner, &Owner::On);
  win.As<IGFMessageSupporter>()->AddMessageListener(listener.Get());
  Move(win.Get(), 5, 5);    // enters the window
  Move(win.Get(), 20, 20);  // enters the custom element: not the window's enter
  // (120, 70) on the screen is (20, 20) in the window: the press lands on the custom element and
  // bubbles up to the window's listener.
  GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 120, 70, 0);
  GFInjectPointer(win.Get(), GFMSG_MOUSELEAVE, 0, 0, 0);
  std::vector<DWORD> expect = {GFMSG_MOUSEENTER, GFMSG_MOUSEMOVE, GFMSG_MOUSEMOVE, GFMSG_LBUTTONDOWN,
                               GFMSG_MOUSELEAVE};
  EXPECT_EQ(owner.ids, expect);
  // The listener points at owner, a local of this test, while the window belongs to the fixture
  // and outlives it. Detaching cuts that link before owner goes.
  listener->Detach();
}

}  // namespace
