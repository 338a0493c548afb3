// The widget's content on the real store: the counts, the empty states, the
// system text, the carousels on the manual clock, and which notice reloads
// what.
#include <gtest/gtest.h>

#include <zelvo/pushrelay/PushRelayApi.h>

#include "WidgetStage.h"

namespace {

struct CountCase {
  int unread;
  std::u16string shown;
  bool large;  // the count's font grows above 99
};

// The two counts sit on either side of the limit: 100 unread messages read "99+" in the 22.0 font,
// 99 read "99" in some other size. The font check compares two booleans, so it fails both when the
// large size is missing at 100 and when it turns up at 99.
TEST(MsgWidget, DynamicCountShowsUpTo99ThenAPlusAtTheLargerSize) {
  for (const CountCase& c : {CountCase{100, u"99+", true}, CountCase{99, u"99", false}}) {
    ExpectInChild([c] {
      AppStage stage;
      for (int i = 0; i < c.unread; ++i) PostDynamic(stage, 2001, "news " + std::to_string(i));
      OpenWidget(stage);
      // A failed ASSERT returns from the lambda, so the lines below never dereference a null
      // widget.
      ASSERT_TRUE(Widget() && Widget()->IsCreated());
      ComPtr<IGFElement> count = WidgetPart(u"DynamicMsgCount");
      EXPECT_EQ(TextOf(count.Get()), c.shown);
      ComPtr<IGFFont> font;
      ASSERT_TRUE(SUCCEEDED(count->GetFont(font.Put())) && font);
      EXPECT_EQ(font->GetFontSize() == 22.0f, c.large);
      EXPECT_TRUE(WidgetShows(u"DynamicMsgCount"));
      EXPECT_FALSE(WidgetShows(u"StaNoDynamicMsg"));
    });
  }
}

// Only a share is posted, so the dynamic half is empty while the share half has one row. The
// hidden count still holds the text "0": text and visibility are checked apart, because hiding a
// part does not clear what it says.
TEST(MsgWidget, AKindWithoutRowsShowsItsEmptyTextInsteadOfItsCountAndRows) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 10001);
    OpenWidget(stage);
    EXPECT_EQ(TextOf(WidgetPart(u"DynamicMsgCount").Get()), u"0");
    EXPECT_FALSE(WidgetShows(u"DynamicMsgCount"));
    EXPECT_FALSE(WidgetShows(u"DynMsgContainer"));
    EXPECT_TRUE(WidgetShows(u"StaNoDynamicMsg"));
    EXPECT_TRUE(WidgetShows(u"ShareMsgCount"));
    EXPECT_EQ(Widget()->ShareRows().size(), 1u);
  });
}

// The widget starts in its overall empty state, where StaNoAnyMsg replaces MsgContainer, and
// leaves it without being opened again. The missing QueryAppInfo call is the evidence that no list
// was loaded, while the one APPClickReport shows that opening is reported even with nothing to
// display.
TEST(MsgWidget, NothingUnreadAtCreationLoadsNothingUntilANoticeBringsAMessage) {
  ExpectInChild([] {
    AppStage stage;
    OpenWidget(stage);
    ASSERT_TRUE(Widget() && Widget()->IsCreated());
    EXPECT_FALSE(WidgetShows(u"MsgContainer"));
    EXPECT_TRUE(WidgetShows(u"StaNoAnyMsg"));
    EXPECT_TRUE(stage.Calls("QueryAppInfo").empty()) << "no list is loaded";
    EXPECT_EQ(stage.Calls("APPClickReport").size(), 1u);

    // Here the notice travels through the app's own loop during Turn(10); other tests in this file
    // call OnPushCommand directly to choose exactly which kinds it carries.
    PostDynamic(stage, 2001, "hello");
    stage.Turn(10);
    EXPECT_EQ(Widget()->DynamicRows().size(), 1u);
    EXPECT_TRUE(WidgetShows(u"MsgContainer"));
    EXPECT_FALSE(WidgetShows(u"StaNoAnyMsg"));
  });
}

// Both cases post the same title, body and app and differ only in the sub-kind, so that alone
// decides the text: "1" shows the body, "2" the title. The text element stays enabled in both.
TEST(MsgWidget, SystemTextIsTheBodyOfATextMessageAndTheTitleOfOneAboutAnApp) {
  struct Case {
    const char* subKind;
    std::u16string shown;
  };
  for (const Case& c : {Case{"1", u"the body"}, Case{"2", u"the title"}}) {
    ExpectInChild([c] {
      AppStage stage;
      stage.PostSystem("the title", {"--body", "the body", "--app", "2001", "--subkind", c.subKind});
      OpenWidget(stage);
      ComPtr<IGFElement> text = WidgetPart(u"SystemMsgText");
      EXPECT_EQ(TextOf(text.Get()), c.shown);
      EXPECT_TRUE(text->IsEnabled());
    });
  }
}

// One command carries the dynamic, share and system bits together. The dynamic row must be
// rebuilt, while the share row object and the system text stay as they were, which shows that the
// extra bits add no reload of their own.
TEST(MsgWidget, NoticeOfDynamicAndShareKindsReloadsOnlyTheDynamicRows) {
  ExpectInChild([] {
    AppStage stage;
    PostDynamic(stage, 2001, "one");
    PostShare(stage, 2002, 10001);
    stage.PostSystem("first");
    OpenWidget(stage);
    // The address is enough to recognise the share row later, since the test expects this very
    // object to survive the notice.
    const WidgetShareMsgItem* shareRow = Widget()->ShareRows().at(0).get();
    // Held, so that a row built again cannot take the old one's place in memory.
    const ComPtr<IGFElement> dynamicRow(Widget()->DynamicRows().at(0)->Element());
    const std::u16string systemText = TextOf(WidgetPart(u"SystemMsgText").Get());

    stage.PostSystem("second");  // in the store, but no notice of it reaches the widget's text
    PushCommand both{ToNumber(PushKindBit::Dynamic) | ToNumber(PushKindBit::Share) | ToNumber(PushKindBit::System)};
    Widget()->OnPushCommand(&both);
    ASSERT_EQ(Widget()->ShareRows().size(), 1u);
    EXPECT_EQ(Widget()->ShareRows()[0].get(), shareRow);
    ASSERT_EQ(Widget()->DynamicRows().size(), 1u);
    EXPECT_NE(Widget()->DynamicRows()[0]->Element(), dynamicRow.Get()) << "the dynamic rows were built again";
    EXPECT_EQ(TextOf(WidgetPart(u"SystemMsgText").Get()), systemText);
  });
}

// The rows' element rectangles in their container.
template <class Rows>
std::vector<RECT> RowRects(const Rows& rows) {
  std::vector<RECT> rects;
  for (const auto& row : rows) rects.push_back(RectOf(row->Element()));
  return rects;
}

// Shares have two rows and take turns; the single dynamic row has nothing to alternate with. A
// resting row fills the container's view, and the waiting one lies exactly one view height below
// it.
TEST(MsgWidget, TwoShareRowsAlternateEvery5000MsAndOneRowNeverMoves) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 10001);
    PostShare(stage, 2002, 10002);
    PostDynamic(stage, 2003, "alone");
    OpenWidget(stage);
    ASSERT_EQ(Widget()->ShareRows().size(), 2u);
    ASSERT_EQ(Widget()->DynamicRows().size(), 1u);
    const SIZE view = [] {
      SIZE s{};
      WidgetPart(u"ShareMsgContainer")->GetSize(&s);
      return s;
    }();
    const RECT inView{0, 0, view.cx, view.cy}, below{0, view.cy, view.cx, 2 * view.cy};
    const RECT dynamicAtStart = RectOf(Widget()->DynamicRows()[0]->Element());
    EXPECT_TRUE(SameRect(RowRects(Widget()->ShareRows())[1], below));

    // OpenWidget has moved the clock 200 ms past the carousel's start.
    std::int64_t now = 200;
    // The row expected after each tick: row 0 is in view at the start, so the first tick brings in
    // row 1, the second row 0, the third row 1 again.
    const LONG expected[] = {1, 0, 1};
    for (int tick = 1; tick <= 3; ++tick) {
      const std::int64_t due = 5000 * tick;
      // Stops 1 ms short of the tick. For the first one, 5000 - 1 - 200 = 4799 takes the clock to
      // 4999; for the second, 10000 - 1 - 5400 = 4599 takes it to 9999.
      KVRunLoop::Instance().AdvanceClock(due - 1 - now);
      EXPECT_NE(Widget()->ShownShareRow(), expected[tick - 1]) << "not before " << due << " ms";
      KVRunLoop::Instance().AdvanceClock(1);
      // The shown index changes as the slide begins, so it is read before the 400 ms that let the
      // rectangles settle.
      EXPECT_EQ(Widget()->ShownShareRow(), expected[tick - 1]);
      KVRunLoop::Instance().AdvanceClock(400);  // the slide ends
      now = due + 400;
      const std::vector<RECT> rects = RowRects(Widget()->ShareRows());
      EXPECT_TRUE(SameRect(rects[expected[tick - 1]], inView));
      EXPECT_FALSE(SameRect(rects[1 - expected[tick - 1]], inView));
    }
    // With one row the shown index stays -1 and the rectangle never changes over all three ticks.
    // The timer handler still returns 1 for the dynamic timer's id, and 0 for the id 99, which it
    // does not handle.
    EXPECT_EQ(Widget()->ShownDynamicRow(), -1);
    EXPECT_TRUE(SameRect(RectOf(Widget()->DynamicRows()[0]->Element()), dynamicAtStart));
    EXPECT_EQ(Widget()->OnRowTimer(MsgWidget::kDynamicTimer), 1);
    EXPECT_EQ(Widget()->OnRowTimer(99), 0);
  });
}

// Two ticks bring the carousel from row 0 to row 2. The reload sets the shown index back to -1,
// and the next tick gives row 1, the same step a fresh carousel takes; going on from row 2 would
// not give that result.
TEST(MsgWidget, AReloadMidCarouselStartsAgainFromTheFirstRow) {
  ExpectInChild([] {
    AppStage stage;
    PostDynamic(stage, 2001, "one");
    PostDynamic(stage, 2002, "two");
    PostDynamic(stage, 2003, "three");
    OpenWidget(stage);
    ASSERT_EQ(Widget()->DynamicRows().size(), 3u);
    KVRunLoop::Instance().AdvanceClock(5000);
    stage.Turn(1);
    KVRunLoop::Instance().AdvanceClock(5000);
    stage.Turn(1);
    EXPECT_EQ(Widget()->ShownDynamicRow(), 2);

    PushCommand dynamic{ToNumber(PushKindBit::Dynamic)};
    Widget()->OnPushCommand(&dynamic);
    EXPECT_EQ(Widget()->ShownDynamicRow(), -1);
    KVRunLoop::Instance().AdvanceClock(5000);
    stage.Turn(1);
    EXPECT_EQ(Widget()->ShownDynamicRow(), 1) << "row 0 slid out, row 1 in";
  });
}

// The command names only the dynamic kind, yet it also interrupts the share rows' slide. They must
// not be left halfway: row 1, already the shown one, ends in view, and row 0 goes to the waiting
// place below.
TEST(MsgWidget, ADynamicReloadPutsTheShareRowsBackInPlaceWhenItStopsTheirSlide) {
  ExpectInChild([] {
    AppStage stage;
    PostDynamic(stage, 2001, "one");
    PostDynamic(stage, 2002, "two");
    PostShare(stage, 2003, 10001);
    PostShare(stage, 2004, 10002);
    OpenWidget(stage);
    // OpenWidget has already used 200 ms, so 4900 more makes 5100, which is 100 ms past the tick
    // at 5000.
    KVRunLoop::Instance().AdvanceClock(4900);  // both carousels are 100 ms into their slides
    ASSERT_EQ(Widget()->ShownShareRow(), 1);
    PushCommand dynamic{ToNumber(PushKindBit::Dynamic)};
    Widget()->OnPushCommand(&dynamic);
    SIZE view{};
    WidgetPart(u"ShareMsgContainer")->GetSize(&view);
    const std::vector<RECT> rects = RowRects(Widget()->ShareRows());
    EXPECT_TRUE(SameRect(rects[1], RECT{0, 0, view.cx, view.cy}));
    EXPECT_TRUE(SameRect(rects[0], RECT{0, view.cy, view.cx, 2 * view.cy}));
  });
}

}  // namespace
