// The widget's window and placement: the host's rectangle replies at creation
// and after a resolution change, desktop changes and the desktop page, and the
// window and its host handlers leaving with the app.
#include <gtest/gtest.h>

#include "WidgetStage.h"

namespace {

using F = PacketField;

// Gives 0 when the desktop object cannot be made.
GFNativeWindow Foreground() {
  ComPtr<IGFDesktop> desktop = MakeGF<IGFDesktop>(CLSID_GFDesktop);
  return desktop ? desktop->GetForegroundWindow() : 0;
}

// `what` names the reply in failure messages, since the same checks run for each reply in the
// list.
struct RectReply {
  const char* what;
  HostAnswer answer;
};

// Each entry breaks a different condition for a usable rectangle: a reply must come, hold four
// fields, have each of them 32 bits wide, and describe an area that is not empty. The last entry
// is well formed and fails only on its values.
std::vector<RectReply> UnusableRectReplies() {
  return {
      {"none", HostAnswer::None()},
      {"no fields", HostAnswer::Empty()},
      {"three fields", HostAnswer::With({F::U32(10), F::U32(20), F::U32(250)})},
      {"a field of the wrong width", HostAnswer::With({F::U32(10), F::U32(20), F::U32(250), F::U16(200)})},
      {"an empty rectangle", HostAnswer::With({F::U32(0), F::U32(0), F::U32(0), F::U32(0)})},
  };
}

// The reply is set before OpenWidget because the rectangle is asked for while the widget is being
// created. An unusable one must not stop creation; the window appears at kDefaultRect instead.
TEST(WidgetCtrl, AnUnusableRectangleReplyPlacesTheWidgetAtTheDefaultRectangle) {
  for (const RectReply& reply : UnusableRectReplies()) {
    ExpectInChild([&reply] {
      AppStage stage;
      stage.Host().SetAnswer(u"GetWidgetLayoutRect", reply.answer);
      OpenWidget(stage);
      ASSERT_TRUE(Widget() && Widget()->IsCreated()) << reply.what;
      EXPECT_TRUE(SameRect(RectOf(Widget()->Window()), MsgWidget::kDefaultRect)) << reply.what;
    });
  }
}

// The widget starts from a stored rectangle, so keeping the current place can be told from falling
// back to the default one. After the unusable reply a usable one follows, which shows that the
// failed attempt leaves the handler working and that the next change moves the window to 10, 20,
// 250, 206.
TEST(WidgetCtrl, AResolutionChangeTakesTheStoredRectangleAndKeepsTheCurrentOneWithoutAUsableReply) {
  for (const RectReply& reply : UnusableRectReplies()) {
    ExpectInChild([&reply] {
      AppStage stage;
      stage.Host().SetAnswer(u"GetWidgetLayoutRect",
                             HostAnswer::With({F::U32(300), F::U32(40), F::U32(540), F::U32(226)}));
      OpenWidget(stage);
      ASSERT_TRUE(SameRect(RectOf(Widget()->Window()), RECT{300, 40, 540, 226}));

      stage.Host().SetAnswer(u"GetWidgetLayoutRect", reply.answer);
      stage.Host().SendEvent(u"ResolutionChange", {F::I32(1024), F::I32(768)});
      EXPECT_TRUE(SameRect(RectOf(Widget()->Window()), RECT{300, 40, 540, 226})) << reply.what;

      stage.Host().SetAnswer(u"GetWidgetLayoutRect",
                             HostAnswer::With({F::U32(10), F::U32(20), F::U32(250), F::U32(206)}));
      stage.Host().SendEvent(u"ResolutionChange", {F::I32(1024), F::I32(768)});
      EXPECT_TRUE(SameRect(RectOf(Widget()->Window()), RECT{10, 20, 250, 206}));
      // The latest query must carry two zero u32 fields, although the event itself reported 1024
      // by 768.
      EXPECT_EQ(stage.Calls("GetWidgetLayoutRect").back().find("u32:0 u32:0") != std::string::npos, true);
    });
  }
}

// The steps run in order on one window, so each starts from the visibility the last one left.
// Among them the window shows only for b = 1 or 2 with the flag false: {1, true} keeps it hidden,
// {1, false} shows it, {3, false} hides it again. The foreground window is compared after every
// step, because showing the widget must not activate it.
TEST(WidgetCtrl, DesktopChangesHideAndShowTheWidgetWithoutTakingTheFocus) {
  ExpectInChild([] {
    AppStage stage;
    OpenWidget(stage);
    WidgetCtrl* window = Widget()->Window();
    ASSERT_TRUE(window && window->IsVisible());
    const GFNativeWindow before = Foreground();

    struct Step {
      DWORD b;
      bool flag;
      bool shownAfter;
    };
    for (const Step& step : {Step{4, false, false}, Step{1, true, false}, Step{1, false, true}, Step{3, false, false},
                             Step{4, true, false}, Step{2, false, true}}) {
      stage.Host().SendEvent(u"DesktopChange", {F::U32(0), F::U32(step.b), F::Bool(step.flag)});
      EXPECT_EQ(window->IsVisible() != 0, step.shownAfter) << "b=" << step.b << " flag=" << step.flag;
      EXPECT_EQ(Foreground(), before);
    }
  });
}

// Creation and visibility are separate here: on the hidden page the widget is fully built, but its
// window stays invisible. A later DesktopChange with b = 1 and the flag false is enough to show
// it, with no second launch.
TEST(WidgetCtrl, OnTheHiddenDesktopPageTheWidgetIsBuiltHiddenUntilADesktopChangeShowsIt) {
  ExpectInChild([] {
    AppStage stage;
    stage.Host().SetAnswer(u"GetZelvoDesktopPage", HostAnswer::With({F::U32(WidgetCtrl::kHiddenDesktopPage)}));
    OpenWidget(stage);
    ASSERT_TRUE(Widget() && Widget()->IsCreated());
    EXPECT_FALSE(Widget()->Window()->IsVisible());
    stage.Host().SendEvent(u"DesktopChange", {F::U32(1024), F::U32(1), F::Bool(false)});
    EXPECT_TRUE(Widget()->Window()->IsVisible());
  });
}

// The adjust reply has one field, too few for a position, so the drop point has to stand. The
// pointer goes down on the title, moves by 30 and 20 and is released, and the window's final
// position is exactly 30, 20.
TEST(WidgetCtrl, ADragThatThePlatformCannotAdjustStaysWhereTheDragLeftIt) {
  ExpectInChild([] {
    AppStage stage;
    stage.Host().SetAnswer(u"AdjustWidgetInScreen", HostAnswer::With({F::U32(40)}));
    OpenWidget(stage);
    WidgetCtrl* window = Widget()->Window();
    RECT title{};
    WidgetPart(u"StaWidgetTitle")->GetScreenRect(&title);
    const LONG x = title.left + 60, y = title.top + 12;
    GFInjectPointer(window, GFMSG_MOUSEMOVE, x, y, 0);
    GFInjectPointer(window, GFMSG_LBUTTONDOWN, x, y, 0);
    EXPECT_TRUE(window->Dragging());
    GFInjectPointer(window, GFMSG_MOUSEMOVE, x + 30, y + 20, 0);
    // Read between the move and the release, since this combination of a visible bar and a hidden
    // close button belongs to the drag.
    EXPECT_TRUE(WidgetPart(u"Operatebar")->IsVisible());
    EXPECT_FALSE(WidgetPart(u"CloseBtn")->IsVisible()) << "hidden while dragging";
    GFInjectPointer(window, GFMSG_LBUTTONUP, x + 30, y + 20, 0);
    EXPECT_FALSE(window->Dragging());
    POINT at{};
    window->GetPosition(&at);
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 20);
    EXPECT_TRUE(stage.Calls("SetWidgetLayoutRect").empty()) << "saved only when the widget closes";
  });
}

// The message is posted so that the count is visible and can be pressed; without unread dynamic
// messages it is hidden. The press lands in the middle of the count, and such an element keeps the
// press for its click.
TEST(WidgetCtrl, APressOnAnElementThatTakesClicksStartsNoDrag) {
  ExpectInChild([] {
    AppStage stage;
    PostDynamic(stage, 2001, "one");
    OpenWidget(stage);
    WidgetCtrl* window = Widget()->Window();
    RECT count{};
    WidgetPart(u"DynamicMsgCount")->GetScreenRect(&count);
    const LONG x = (count.left + count.right) / 2, y = (count.top + count.bottom) / 2;
    GFInjectPointer(window, GFMSG_MOUSEMOVE, x, y, 0);
    GFInjectPointer(window, GFMSG_LBUTTONDOWN, x, y, 0);
    EXPECT_FALSE(window->Dragging());
  });
}

// Looks in the host's own event table, which belongs to the host and so can still be read after
// the app has been cleaned up.
bool HostHasHandler(AppStage& stage, const char16_t* name) {
  return stage.Host().EventTable()->count(name) != 0;
}

// Covers Cleanup both after Exit and on its own; either way the handlers must be gone from the
// host's table and no window may remain.
TEST(WidgetCtrl, TheWindowAndItsHostHandlersLeaveWithTheApp) {
  for (bool exitFirst : {true, false}) {
    ExpectInChild([exitFirst] {
      AppStage stage;
      OpenWidget(stage);
      ASSERT_TRUE(HostHasHandler(stage, u"DesktopChange"));
      if (exitFirst) ::Exit();
      ::Cleanup();
      stage.Turn();
      EXPECT_FALSE(HostHasHandler(stage, u"DesktopChange"));
      EXPECT_FALSE(HostHasHandler(stage, u"ResolutionChange"));
      EXPECT_EQ(GFGetWindows(nullptr, 0), 0u);
      // The app is started again without opening the widget. A DesktopChange that would show a
      // live widget must now bring up no window.
      stage.Start();
      stage.Host().SendEvent(u"DesktopChange", {F::U32(0), F::U32(1), F::Bool(false)});
      stage.Turn();
      EXPECT_EQ(GFGetWindows(nullptr, 0), 0u);
    });
  }
}

}  // namespace
