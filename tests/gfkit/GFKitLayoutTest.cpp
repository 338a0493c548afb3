// Layout: anchors on resize, stacks and lines, scrolling, sizes of texts under
// the fixed-metrics measurer, screen coordinates, the size-changed message.
#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

class GFKitLayout : public GFKitTest {};

TEST_F(GFKitLayout, AnchorsKeepTheirEdgesWhenTheParentResizes) {
  struct Case {
    const char16_t* anchor;
    RECT after;  // child (10, 10, 30, 30) in a 100 x 100 parent grown to 150 x 120
  } cases[] = {
      {u"TOPLEFT", R(10, 10, 30, 30)},     {u"TOPLEFT,RIGHT", R(10, 10, 80, 30)},
      {u"TOPRIGHT", R(60, 10, 80, 30)},    {u"TOPRIGHT,BOTTOM", R(60, 10, 80, 50)},
      {u"BOTTOMRIGHT", R(60, 30, 80, 50)},
      // As markup and apps write them: any case, spaces, sides alone or all.
      {u"topright", R(60, 10, 80, 30)},    {u" Bottom , RIGHT ", R(60, 30, 80, 50)},
      {u"LEFT,RIGHT", R(10, 10, 80, 30)},  {u"ALL", R(10, 10, 80, 50)},
      // Words it does not know leave the default, the top left.
      {u"", R(10, 10, 30, 30)},            {u"MIDDLE", R(10, 10, 30, 30)},
      {u"TOPRIGHTTOPRIGHTTOPRIGHT", R(10, 10, 30, 30)}, {u"RIGHT,\u00c9", R(60, 10, 80, 30)},
  };
  for (auto& c : cases) {
    auto parent = Make<IGFElement>(CLSID_GFFrame);
    RECT pr = R(0, 0, 100, 100);
    parent->SetRect(&pr);
    auto child = Child(CLSID_GFFrame, parent.Get(), R(10, 10, 30, 30));
    child->SetAnchor(c.anchor);
    parent->SetSize(150, 120);
    EXPECT_EQ(RectOf(child.Get()), c.after)
        << std::string(c.anchor, c.anchor + std::char_traits<char16_t>::length(c.anchor));
  }
}

TEST_F(GFKitLayout, StackPlacesShownChildrenTopToBottomInChildOrder) {
  auto stack = Make<IGFFrame>(CLSID_GFStack);
  RECT r = R(0, 0, 200, 100);
  stack->SetRect(&r);
  auto a = Child(CLSID_GFText, stack.Get(), R(0, 0, 50, 10));
  auto b = Child(CLSID_GFText, stack.Get(), R(0, 0, 50, 20));
  auto c = Child(CLSID_GFText, stack.Get(), R(0, 0, 50, 30));
  b->SetMargins(5, 2, 0, 3);
  c->SetAnchor(u"TOPLEFT,RIGHT");  // stretches to the stack's width
  EXPECT_EQ(RectOf(a.Get()), R(0, 0, 50, 10));
  EXPECT_EQ(RectOf(b.Get()), R(5, 12, 55, 32));
  EXPECT_EQ(RectOf(c.Get()), R(0, 35, 200, 65));
  stack->SetChildIndex(c.Get(), 0);
  EXPECT_EQ(RectOf(c.Get()), R(0, 0, 200, 30));
  EXPECT_EQ(RectOf(a.Get()), R(0, 30, 50, 40));
  a->SetHidden(1);
  EXPECT_EQ(RectOf(b.Get()).top, 32);
  b->SetSize(50, 40);  // a child's new height moves the ones below it
  EXPECT_EQ(RectOf(c.Get()).top, 0);
}

// A custom child told its new size may change the stack's children there and
// then: the children the stack has after it are placed, one under the other.
TEST_F(GFKitLayout, StackPlacesTheChildrenAsAChildsSizeMessageLeftThem) {
  enum class Change { RemoveNext, AddOne, RemoveItself };
  struct Case {
    const char* name;
    Change change;
    std::vector<LONG> tops;  // of the children left, top to bottom
  } cases[] = {
      {"a sibling below removed", Change::RemoveNext, {0, 77}},
      {"a sibling added", Change::AddOne, {0, 77, 87, 97}},
      {"the child removing itself", Change::RemoveItself, {0, 10}},
  };
  for (const Case& c : cases) {
    auto stack = Make<IGFFrame>(CLSID_GFStack);
    RECT r = R(0, 0, 200, 300);
    stack->SetRect(&r);
    stack->BeginUpdate();
    auto custom = MakeComObject<TestCustom>();
    RECT small = R(0, 0, 50, 10);
    custom->SetRect(&small);
    custom->Create(stack.Get(), 0);
    auto next = Child(CLSID_GFText, stack.Get(), R(0, 0, 50, 10));
    auto last = Child(CLSID_GFText, stack.Get(), R(0, 0, 50, 10));
    ComPtr<IGFElement> added;
    bool done = false;
    custom->hook = [&](GFMessage* m) {
      if (m->id != GFMSG_SIZECHANGED || done) return;
      done = true;
      if (c.change == Change::RemoveNext) stack->RemoveChild(next.Get());
      if (c.change == Change::AddOne) added = Child(CLSID_GFText, stack.Get(), R(0, 0, 50, 10));
      if (c.change == Change::RemoveItself) stack->RemoveChild(custom.Get());
    };
    stack->EndUpdate();
    ASSERT_TRUE(done) << c.name;
    std::vector<LONG> tops;
    for (LONG i = 0; i < stack->GetChildCount(); ++i) {
      ComPtr<IGFElement> child;
      stack->GetChildAt(i, child.Put());
      tops.push_back(RectOf(child.Get()).top);
    }
    EXPECT_EQ(tops, c.tops) << c.name;
    custom->hook = nullptr;
  }
}

TEST_F(GFKitLayout, AutoSizedTextsInAStackTakeTheirTextsSize) {
  auto stack = Make<IGFFrame>(CLSID_GFStack);
  RECT r = R(0, 0, 60, 100);
  stack->SetRect(&r);
  auto narrow = Child(CLSID_GFText, stack.Get(), R(0, 0, 0, 0));
  narrow->SetAutoSize(1);
  narrow->SetText(u"......");
  auto wide = Child(CLSID_GFText, stack.Get(), R(0, 0, 0, 0));
  wide->SetAnchor(u"TOPLEFT,RIGHT");
  wide->SetAutoSize(1);
  wide->SetText(u"one two three four");  // 60 pixels hold ten characters a line
  EXPECT_EQ(RectOf(narrow.Get()), R(0, 0, 36, 12));
  EXPECT_EQ(RectOf(wide.Get()), R(0, 12, 60, 36));
}

TEST_F(GFKitLayout, StackScrollsByWheelWhenChildrenOverflow) {
  auto win = Window(100, 100);
  auto stack = Make<IGFFrame>(CLSID_GFStack);
  RECT r = R(0, 0, 100, 100);
  stack->SetRect(&r);
  stack->Create(win.Get(), 0);
  std::vector<ComPtr<IGFElement>> rows;
  for (int i = 0; i < 5; ++i) rows.push_back(Child(CLSID_GFText, stack.Get(), R(0, 0, 100, 40)));
  GFInjectPointer(win.Get(), GFMSG_WHEEL, 150, 100, -1);  // one step towards the user
  LONG y = -1;
  stack->GetScrollPos(&y);
  EXPECT_EQ(y, 40);
  GFInjectPointer(win.Get(), GFMSG_WHEEL, 150, 100, -10);
  stack->GetScrollPos(&y);
  EXPECT_EQ(y, 100);  // clamped: 200 of content in 100
  RECT sr;
  rows[4]->GetScreenRect(&sr);
  EXPECT_EQ(sr.top, 50 + 160 - 100);
  GFInjectPointer(win.Get(), GFMSG_WHEEL, 150, 100, 10);
  stack->GetScrollPos(&y);
  EXPECT_EQ(y, 0);
  // The scroll bar along the right edge: press at its bottom, drag to its middle.
  GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 100 + 96, 50 + 99, 0);
  stack->GetScrollPos(&y);
  EXPECT_EQ(y, 100);
  GFInjectPointer(win.Get(), GFMSG_MOUSEMOVE, 100 + 96, 50 + 50, 0);
  stack->GetScrollPos(&y);
  EXPECT_EQ(y, 50);
  GFInjectPointer(win.Get(), GFMSG_LBUTTONUP, 100 + 96, 50 + 50, 0);
  GFInjectPointer(win.Get(), GFMSG_MOUSEMOVE, 100 + 96, 50 + 90, 0);  // released: no more dragging
  stack->GetScrollPos(&y);
  EXPECT_EQ(y, 50);
}

TEST_F(GFKitLayout, LineLayoutFillsBetweenLeftAndRightAnchoredTexts) {
  auto line = Make<IGFFrame>(CLSID_GFFrame);
  line->SetLayoutMode(GF_LAYOUT_HLINE);
  RECT r = R(0, 0, 400, 16);
  line->SetRect(&r);
  auto msg = Child(CLSID_GFTextLine, line.Get(), R(0, 0, 400, 16));
  msg->SetFillLine(1);
  msg->SetLineFormat(1);
  msg->SetText(u"a message");
  auto time = Child(CLSID_GFTextLine, line.Get(), R(0, 0, 400, 16));
  time->SetAnchor(u"TOPRIGHT");
  time->SetLineFormat(1);
  time->SetText(u"3 min");  // 5 characters of 6 pixels
  EXPECT_EQ(RectOf(time.Get()), R(370, 0, 400, 16));
  EXPECT_EQ(RectOf(msg.Get()), R(0, 0, 370, 16));
}

TEST_F(GFKitLayout, TextCalcSizeUnderFixedMetrics) {
  struct Case {
    const char16_t* text;
    DWORD format;
    LONG maxWidth;
    SIZE expect;
  } cases[] = {
      {u"hello world", 0xA810, -1, {66, 12}},
      {u"hello world", 0xA810, 36, {30, 24}},                 // wraps at the space
      {u"abcdefghij", 0xA810, 36, {36, 24}},                  // a long word breaks anywhere
      {u"hello world", 0x8820, 36, {36, 12}},                 // single line, cut with an ellipsis
      {u"\u4e2d\u6587\u6d4b\u8bd5ab", 0xA810, 24, {24, 24}},  // wide characters break alone
      {u"a&b", 0xA800 & ~0x800u, -1, {12, 12}},               // without no-prefix, '&' marks
      {u"two\nlines", 0xA810, -1, {30, 24}},
      // Told to fill when broken: a text that needs breaking takes the whole width.
      {u"hello world", 0xA810 | GF_DT_FILL_WHEN_BROKEN, 36, {36, 24}},
      {u"hello world", 0x8820 | GF_DT_FILL_WHEN_BROKEN, 48, {48, 12}},
      {u"hello", 0xA810 | GF_DT_FILL_WHEN_BROKEN, 36, {30, 12}},
  };
  for (auto& c : cases) {
    auto text = Make<IGFElement>(CLSID_GFText);
    text->SetTextFormat(c.format);
    text->SetText(c.text);
    SIZE s{c.maxWidth, -1};
    text.As<IGFCalcSizeSupporter>()->CalcSize(&s);
    EXPECT_EQ(s, c.expect) << "format " << std::hex << c.format << " width " << std::dec << c.maxWidth;
  }
}

TEST_F(GFKitLayout, ScreenCoordinatesFollowTheWindowAndAncestors) {
  auto win = Window(200, 200);
  auto frame = Child(CLSID_GFFrame, win.Get(), R(10, 20, 110, 120));
  auto inner = Child(CLSID_GFText, frame.Get(), R(5, 6, 25, 26));
  RECT sr;
  inner->GetScreenRect(&sr);
  EXPECT_EQ(sr, R(115, 76, 135, 96));
  POINT p{120, 80};
  inner->ScreenPoint2ClientPoint(&p);
  EXPECT_EQ(p, (POINT{5, 4}));
  RECT cr;
  inner->GetClientRect(&cr);
  EXPECT_EQ(cr, R(0, 0, 20, 20));
  win->SetPosition(0, 0);
  inner->GetScreenRect(&sr);
  EXPECT_EQ(sr, R(15, 26, 35, 46));
}

TEST_F(GFKitLayout, SizeChangeSends1101ToTheCustomElementOnlyWhenTheSizeChanges) {
  auto custom = MakeComObject<TestCustom>();
  RECT r = R(0, 0, 10, 10);
  custom->SetRect(&r);
  custom->messages.clear();
  r = R(5, 5, 15, 15);  // moved, same size
  custom->SetRect(&r);
  EXPECT_TRUE(custom->Ids().empty());
  custom->SetSize(30, 40);
  ASSERT_EQ(custom->Ids(), std::vector<DWORD>{GFMSG_SIZECHANGED});
}

TEST_F(GFKitLayout, TabPanelLaysTabsLeftToRightWithMargins) {
  auto panel = Make<IGFControl>(CLSID_GFTabPanel);
  RECT r = R(0, 0, 400, 40);
  panel->SetRect(&r);
  auto t1 = Child(CLSID_GFTabButton, panel.Get(), R(0, 0, 88, 24));
  auto t2 = Child(CLSID_GFTabButton, panel.Get(), R(0, 0, 88, 24));
  t1->SetMargins(8, 4, 5, 4);
  panel.As<IGFTabPanel>()->LayoutTabs();
  EXPECT_EQ(RectOf(t1.Get()), R(8, 4, 96, 28));
  EXPECT_EQ(RectOf(t2.Get()), R(101, 0, 189, 24));
}

}  // namespace
