// The element under the pointer as the tree moves under it, the pointer's
// capture from a press to its release, and a tab panel's tabs as one group.
#include <functional>

#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

// A list of five 30-pixel rows in a 90-pixel scrolling stack; each row shows its
// button while it is hovered, as the app's rows show their delete button.
class GFKitPointerPath : public GFKitTest {
 public:
  struct RowHover {
    GFKitPointerPath* list;
    int index;
    HRESULT On(IGFElement*, GFMessage* m, BOOL*) {
      if (m->id != GFMSG_MOUSEENTER && m->id != GFMSG_MOUSELEAVE) return S_OK;
      bool enter = m->id == GFMSG_MOUSEENTER;
      list->log += (enter ? "E" : "L") + std::to_string(index) + " ";
      if (list->buttons[index]) list->buttons[index]->SetHidden(enter ? 0 : 1);
      return S_OK;
    }
  };

  void SetUp() override {
    GFKitTest::SetUp();
    win = Window(200, 200);
    stack = Child(CLSID_GFStack, win.Get(), R(0, 0, 200, 90), u"List");
    for (int i = 0; i < 5; ++i) {
      rows[i] = Child(CLSID_GFFrame, stack.Get(), R(0, 0, 200, 30));
      rows[i]->SetAnchor(u"LEFT,RIGHT");
      buttons[i] = Child(CLSID_GFButton, rows[i].Get(), R(150, 5, 170, 25));
      buttons[i]->SetHidden(1);
      hover[i] = RowHover{this, i};
      listeners[i] = MakeComObject<CGFMessageListener<RowHover>>(&hover[i], &RowHover::On);
      rows[i].As<IGFMessageSupporter>()->AddMessageListener(listeners[i].Get());
    }
    gf::Loop::Get().RunPending();
  }
  void TearDown() override {
    for (auto& l : listeners) l->Detach();
    GFKitTest::TearDown();
  }
  // Which rows show their button: "-X---" for the second only.
  std::string Shown() {
    std::string s;
    for (auto& b : buttons) s += b->IsVisible() ? "X" : "-";
    return s;
  }
  void Remove(int i) { stack->RemoveChild(rows[i].Get()); }
  void MoveTo(LONG x, LONG y) { Move(win.Get(), x, y); }
  void ClickAt(LONG x, LONG y) { Click(win.Get(), x, y); }

  ComPtr<IGFWin> win;
  ComPtr<IGFElement> stack;
  ComPtr<IGFElement> rows[5];
  ComPtr<IGFElement> buttons[5];
  RowHover hover[5];
  ComPtr<CGFMessageListener<RowHover>> listeners[5];
  std::string log;
};

TEST_F(GFKitPointerPath, TheHoveredRowIsTheOneUnderThePointerAfterEveryStep) {
  struct Step {
    std::function<void(GFKitPointerPath&)> act;
    const char* shown;
  };
  struct Path {
    const char* name;
    std::vector<Step> steps;
    const char* log;  // every enter and leave the rows heard, in order
  };
  auto move = [](LONG y) { return [y](GFKitPointerPath& t) { t.MoveTo(100, y); }; };
  const std::vector<Path> paths = {
      {"across three rows",
       {{move(15), "X----"}, {move(45), "-X---"}, {move(75), "--X--"}, {move(50), "-X---"}},
       "E0 L0 E1 L1 E2 L2 E1 "},
      {"the wheel scrolls under a still pointer",
       {{move(15), "X----"},
        {[](GFKitPointerPath& t) { GFInjectPointer(t.win.Get(), GFMSG_WHEEL, 200, 65, -1); }, "-X---"}},
       "E0 L0 E1 "},
      {"the scroll position set by the app",
       {{move(15), "X----"}, {[](GFKitPointerPath& t) { t.stack.As<IGFFrame>()->SetScrollPos(60); }, "--X--"}},
       "E0 L0 E2 "},
      {"a row removed under the pointer",
       {{move(45), "-X---"}, {[](GFKitPointerPath& t) { t.Remove(1); }, "-dX--"}},
       "E1 E2 "},
      {"a row's button removes its row",
       {{move(45), "-X---"},
        {[](GFKitPointerPath& t) {
           auto clicks = MakeComObject<EventRecorder>();
           clicks->hook = [&t](const GFEvent*) { t.Remove(1); };
           t.buttons[1].As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, clicks.Get());
           t.ClickAt(160, 45);
         },
         "-dX--"}},
       "E1 E2 "},
      {"a row hidden above the pointer",
       {{move(15), "X----"}, {[](GFKitPointerPath& t) { t.rows[0]->SetHidden(1); }, "-X---"}},
       "E0 L0 E1 "},
      {"leaving the window and coming back",
       {{move(75), "--X--"},
        {[](GFKitPointerPath& t) { GFInjectPointer(t.win.Get(), GFMSG_MOUSELEAVE, 0, 0, 0); }, "-----"},
        {[](GFKitPointerPath& t) { t.stack.As<IGFFrame>()->SetScrollPos(30); }, "-----"},
        {move(15), "-X---"}},
       "E2 L2 E1 "},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    TearDown();
    log.clear();
    SetUp();
    for (size_t i = 0; i < path.steps.size(); ++i) {
      path.steps[i].act(*this);
      gf::Loop::Get().RunPending();
      std::string shown = Shown();
      for (int r = 0; r < 5; ++r)
        if (path.steps[i].shown[r] == 'd') shown[r] = 'd';  // a destroyed row's button is not asked
      EXPECT_EQ(shown, path.steps[i].shown) << "after step " << i;
    }
    EXPECT_EQ(log, path.log);
  }
}

TEST_F(GFKitPointerPath, TheThumbDragsWhereverThePointerGoesUntilTheRelease) {
  auto rowClicks = MakeComObject<EventRecorder>();
  rows[0].As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, rowClicks.Get());
  LONG pos = -1;
  GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 100 + 196, 50 + 5, 0);  // the thumb, over row 0
  Move(win.Get(), 196, 23);  // held where it was taken: half of its 36-pixel track
  stack.As<IGFFrame>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, 30);
  Move(win.Get(), 196, 150);  // below the list: the thumb is at the end of its track
  stack.As<IGFFrame>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, 60);
  GFInjectPointer(win.Get(), GFMSG_MOUSEMOVE, 100 + 196, 0, 0);  // above the window
  stack.As<IGFFrame>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, 0);
  // Released over the row it was pressed on: a thumb drag is no click of the row.
  GFInjectPointer(win.Get(), GFMSG_LBUTTONUP, 100 + 196, 50 + 5, 0);
  EXPECT_TRUE(rowClicks->entries.empty());
  Move(win.Get(), 196, 80);
  stack.As<IGFFrame>()->GetScrollPos(&pos);
  EXPECT_EQ(pos, 0);  // the drag ended with the release
}

TEST_F(GFKitPointerPath, APressReleasedOffItsButtonIsNoClick) {
  buttons[0]->SetHidden(0);
  auto clicks = MakeComObject<EventRecorder>();
  buttons[0].As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, clicks.Get());
  struct Case {
    const char* name;
    POINT through, release;  // window points
    size_t clicks;
  };
  const Case cases[] = {
      {"released outside the window", {300, 15}, {300, 15}, 0},
      {"released on another element", {100, 150}, {100, 150}, 0},
      {"out and back onto the button", {300, 15}, {160, 15}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks->entries.clear();
    Move(win.Get(), 160, 15);
    GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 100 + 160, 50 + 15, 0);
    Move(win.Get(), c.through.x, c.through.y);
    GFInjectPointer(win.Get(), GFMSG_LBUTTONUP, 100 + c.release.x, 50 + c.release.y, 0);
    EXPECT_EQ(clicks->entries.size(), c.clicks);
  }
}

TEST_F(GFKitPointerPath, TheCapturedElementHearsTheMovesAndTheRelease) {
  auto custom = MakeComObject<TestCustom>();
  RECT r = R(0, 100, 50, 150);
  custom->SetRect(&r);
  custom->Create(win.Get(), 0);
  custom->hook = [](GFMessage* m) {
    if (m->id == GFMSG_MOUSEMOVE || m->id == GFMSG_LBUTTONUP) {
      POINT p = GFMessagePoint(*m);
      EXPECT_EQ(p.y, 50 + 190);
    }
    if (m->id == GFMSG_MOUSEMOVE) {
      EXPECT_EQ(GFMessageButtons(*m), GF_MK_LBUTTON);
    }
  };
  GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 100 + 10, 50 + 110, 0);
  custom->messages.clear();
  GFInjectPointer(win.Get(), GFMSG_MOUSEMOVE, 100 + 150, 50 + 190, 0);
  GFInjectPointer(win.Get(), GFMSG_LBUTTONUP, 100 + 150, 50 + 190, 0);
  // The hover was held by the capture; the release lets it catch up.
  std::vector<DWORD> expect = {GFMSG_MOUSEMOVE, GFMSG_LBUTTONUP, GFMSG_MOUSELEAVE};
  EXPECT_EQ(custom->Ids(), expect);
}

class GFKitTabPanel : public GFKitTest {};

TEST_F(GFKitTabPanel, TheClickedTabIsSelectedAndTheOthersNormalBeforeTheAppHears) {
  auto win = Window(300, 100);
  auto panel = Child(CLSID_GFTabPanel, win.Get(), R(0, 0, 300, 30));
  ComPtr<IGFControl> tabs[3];
  for (auto& t : tabs) t = Child(CLSID_GFTabButton, panel.Get(), R(0, 0, 80, 24)).As<IGFControl>();
  panel.As<IGFTabPanel>()->LayoutTabs();
  tabs[0]->SetButtonState(GF_BTN_SELECTED);
  std::vector<DWORD> seen;
  auto heard = MakeComObject<EventRecorder>();
  heard->hook = [&](const GFEvent*) {
    for (auto& t : tabs) seen.push_back(t->GetButtonState());
  };
  for (auto& t : tabs) t.As<IGFEventSupporter>()->AddEventListener(GFEVT_TABCLICK, heard.Get());
  Click(win.Get(), 120, 10);  // the second tab
  EXPECT_EQ(seen, (std::vector<DWORD>{GF_BTN_NORMAL, GF_BTN_SELECTED, GF_BTN_NORMAL}));
  seen.clear();
  Click(win.Get(), 200, 10);
  EXPECT_EQ(seen, (std::vector<DWORD>{GF_BTN_NORMAL, GF_BTN_NORMAL, GF_BTN_SELECTED}));
}

}  // namespace
