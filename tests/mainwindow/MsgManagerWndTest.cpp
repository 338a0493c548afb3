// The main window on the real store: its tabs and marks, the empty state both
// ways, clearing a kind on Yes and not on No, Activate, the first launch on the
// my-share tab, and a picture of the system tab on the demo store.
#include <gtest/gtest.h>

#include <zelvo/groundwork/UtilConvert.h>

#include "AppStage.h"
#include "apphost/WorldResponder.h"
#include "hosting/AppModule.h"
#include "lists/RowActions.h"
#include "lists/SystemMsgItemCtrl.h"
#include "lists/SystemMsgPage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"

namespace {

// These tests start the application through its launch entry and then check the window, its pages
// and the push store against each other. The helpers look the window up anew through the current
// AppModule, so they follow it when it is closed or replaced. Messages posted before Start are
// there when the window opens; those posted later reach the rows when Turn lets the loop handle
// their notices. Reading rows straight after a post therefore still gives the old state.
MsgManagerWnd* Window() {
  return AppModule::Current() ? AppModule::Current()->MainWindow() : nullptr;
}

// Gives an empty pointer when there is no module, no window or no child of that name, so callers
// that dereference the result rely on the window having been asserted first.
ComPtr<IGFElement> Named(const char16_t* name) {
  ComPtr<IGFElement> found;
  if (MsgManagerWnd* w = Window(); w && w->Window())
    w->Window()->FindChild(name, IIDOf<IGFElement>(), found.PutVoid());
  return found;
}

// A missing element counts as hidden. A false result alone therefore does not prove that the
// element exists, which is why the tests also expect true for the same names in other states.
bool Shown(const char16_t* name) {
  ComPtr<IGFElement> e = Named(name);
  return e && e->IsVisible();
}

// Takes the middle of the element's screen rectangle, so 100..180 across gives x = 140. The move
// comes before the press so that the pointer is over the element when the button goes down. Both
// the window and the element must exist.
void ClickAt(IGFElement* element) {
  RECT r{};
  element->GetScreenRect(&r);
  const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  IGFWin* win = Window()->Window();
  GFInjectPointer(win, GFMSG_MOUSEMOVE, x, y, 0);
  GFInjectPointer(win, GFMSG_LBUTTONDOWN, x, y, 0);
  GFInjectPointer(win, GFMSG_LBUTTONUP, x, y, 0);
}

// The cast is unchecked and relies on the System slot holding a SystemMsgPage. A page that has not
// been made comes back as null.
SystemMsgPage* SystemPage() {
  return static_cast<SystemMsgPage*>(Window()->Page(MsgKind::System));
}

TEST(MainWindow, OpensOnTheAskedKindWithItsTabSelectedAndItsRows) {
  // The body runs in a child process, so the application's process-wide state and the environment
  // do not leak into the next test. An ASSERT inside the lambda leaves just the lambda.
  ExpectInChild([] {
    AppStage stage;
    stage.PostSystem("Welcome");
    stage.PostSystem("Maintenance tonight");
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(Window()->IsCreated());
    EXPECT_TRUE(stage.Reported("0x8001c11"));
    // Goes through the four kinds so that a second tab left selected would fail too, not just a
    // wrong one.
    for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::MyShare, MsgKind::System}) {
      ASSERT_NE(Window()->Tab(kind), nullptr);
      EXPECT_EQ(Window()->Tab(kind)->GetButtonState(),
                kind == MsgKind::System ? GF_BTN_SELECTED : GF_BTN_NORMAL);
    }
    EXPECT_EQ(Window()->ShownKind(), MsgKind::System);
    ASSERT_NE(SystemPage(), nullptr);
    EXPECT_EQ(SystemPage()->Rows().size(), 2u);
    EXPECT_TRUE(Shown(u"SystemContainer"));
    EXPECT_FALSE(Shown(u"DynamicContainer"));
    EXPECT_FALSE(Shown(u"StaNoMsg"));
    EXPECT_FALSE(Shown(u"StaTeach"));
    EXPECT_TRUE(Shown(u"BtnClear"));
    EXPECT_TRUE(Shown(u"ImgLineTop"));
    EXPECT_EQ(PushStore::PushGetNewSystemMsgNum(), 0u) << "showing the tab marks its kind read";
  });
}

TEST(MainWindow, EmptyStateIsShownAndHiddenAgainAsTheKindGainsAndLosesMessages) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Shown(u"StaNoMsg"));
    EXPECT_TRUE(Shown(u"StaTeach"));
    EXPECT_FALSE(Shown(u"BtnClear"));
    EXPECT_FALSE(Shown(u"ImgLineTop"));
    LPCWSTR text = nullptr;
    // The expected text is loaded by its key instead of being written out, so the check holds in
    // whichever language the child runs.
    Named(u"StaNoMsg")->GetText(&text);
    EXPECT_EQ(std::u16string(text), LoadText(u"MSG_CENTER_NO_SYSTEM_MSG_TITLE"));

    // Notices of a new or read message that the store does not hold are not
    // taken for one.
    for (const char* events : {"1", "4", "5"}) {
      SCOPED_TRACE(events);
      // The store is still empty at this point, so whatever message the notice names cannot be
      // found, and the page must stay as it was.
      ASSERT_EQ(stage.Pushctl({"notify", "4", events, "0", "0", "0", "77"}), 0);
      stage.Turn();
      EXPECT_TRUE(SystemPage()->Rows().empty());
      EXPECT_TRUE(Shown(u"StaNoMsg"));
      EXPECT_FALSE(Shown(u"BtnClear"));
    }

    stage.PostSystem("Hello");
    stage.Turn();
    EXPECT_EQ(SystemPage()->Rows().size(), 1u);
    EXPECT_FALSE(Shown(u"StaNoMsg"));
    EXPECT_FALSE(Shown(u"StaTeach"));
    EXPECT_TRUE(Shown(u"BtnClear"));
    EXPECT_TRUE(Shown(u"ImgLineTop"));

    // The messages are cleared through the push tool and not through the window's button, so the
    // page learns of it from the notice handled in the next turn.
    ASSERT_EQ(stage.Pushctl({"clear", "system"}), 0);
    stage.Turn();
    EXPECT_TRUE(SystemPage()->Rows().empty());
    EXPECT_TRUE(Shown(u"StaNoMsg"));
    EXPECT_FALSE(Shown(u"BtnClear"));
  });
}

// The answer is what the stubbed message box returns, and clears is the outcome expected of
// everything that depends on it: store, rows, report and empty state.
struct ClearCase {
  const char* name;
  int answer;
  bool clears;
};

class MainWindowClear : public ::testing::TestWithParam<ClearCase> {};

TEST_P(MainWindowClear, AsksFirstAndClearsTheShownKindOnlyOnYes) {
  const ClearCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.PostSystem("One");
    stage.PostSystem("Two");
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(Window(), nullptr);
    // The answer has to be in place before the click, because the click is what brings up the box.
    stage.AnswerDesk(c.answer, 1);
    ClickAt(Named(u"BtnClear").Get());
    stage.Turn();
    EXPECT_EQ(stage.DeskCalls().boxCalls, 1);
    EXPECT_EQ(stage.DeskCalls().boxStyle, 0x44u);
    // At most 63 bytes of the UTF-8 caption are compared, so a longer text is expected to arrive
    // cut at that length.
    EXPECT_EQ(std::string(stage.DeskCalls().boxCaption),
              Util::Convert::Utf16ToUtf8(LoadText(u"MSG_CENTER_HINT")).substr(0, 63));
    EXPECT_EQ(stage.Reported("0x8001d07"), c.clears);
    // Store and rows are checked separately: a page emptied on screen while the store keeps its 2
    // messages would come back full at the next launch.
    EXPECT_EQ(PushStore::PushGetMsgCountByType(MsgKind::System), c.clears ? 0u : 2u);
    EXPECT_EQ(SystemPage()->Rows().size(), c.clears ? 0u : 2u);
    EXPECT_EQ(Shown(u"StaNoMsg"), c.clears);
    EXPECT_EQ(Shown(u"StaTeach"), c.clears);
    EXPECT_EQ(Shown(u"BtnClear"), !c.clears);
    EXPECT_EQ(Shown(u"ImgLineTop"), !c.clears);
  });
}

// Closed returns 0, which is neither of the two answers. It guards against code that clears on
// anything other than No.
INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowClear,
                         ::testing::Values(ClearCase{"Yes", 6, true}, ClearCase{"No", 7, false},
                                           ClearCase{"Closed", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, ShareNoticeMarksTheShareTabUntilItIsClicked) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=1");
    ASSERT_NE(Window(), nullptr);
    EXPECT_FALSE(Window()->HasMark(MsgKind::Share));
    // Three different apps are posted so that several unread shares are waiting; one mark stands
    // for them all, and one click must bring the unread count to 0.
    for (const char* app : {"300", "301", "302"}) {
      ASSERT_EQ(stage.Pushctl({"post", "share", "--app", app, "--friend", "10002", "--words", "try it"}), 0);
    }
    stage.Turn();
    EXPECT_TRUE(Window()->HasMark(MsgKind::Share));
    EXPECT_FALSE(Window()->HasMark(MsgKind::Dynamic));

    // A real click is used instead of Activate, so the tab's own event handling is covered along
    // with the switch.
    ClickAt(Window()->Tab(MsgKind::Share));
    stage.Turn();
    EXPECT_FALSE(Window()->HasMark(MsgKind::Share));
    EXPECT_EQ(Window()->ShownKind(), MsgKind::Share);
    EXPECT_EQ(PushStore::PushGetUnreadCountByType(MsgKind::Share), 0u);
  });
}

TEST(MainWindow, MarkSitsInTheTabsTopRightCorner) {
  ExpectInChild([] {
    AppStage stage;
    // The window opens on another kind below, so this message stays unread and the System tab has
    // a reason to carry its mark.
    stage.PostSystem("Unread");
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=1");
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(Window()->HasMark(MsgKind::System));
    ComPtr<IGFElement> mark;
    // The mark is looked up inside its tab, so the rectangle read next is measured from the tab's
    // corner and not from the window's.
    Window()->Tab(MsgKind::System)->FindChild(u"MSG_TYPE_SYSTEM_IMG", IIDOf<IGFElement>(), mark.PutVoid());
    ASSERT_TRUE(mark);
    RECT r{};
    mark->GetRect(&r);
    // The right edge is at 88 and the mark is 20 wide, so it starts at 68; its 17 rows begin at
    // the tab's top edge.
    EXPECT_EQ(r.left, 88 - 20);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 88);
    EXPECT_EQ(r.bottom, 17);
  });
}

TEST(MainWindow, ActivateOnAnotherKindSelectsItsTabAndMakesItsPage) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(Window(), nullptr);
    // Pages are made on first showing. This null is the baseline that makes the non-null check
    // after Activate mean something.
    EXPECT_EQ(Window()->Page(MsgKind::Share), nullptr);
    Window()->Activate(MsgKind::Share);
    EXPECT_EQ(Window()->Tab(MsgKind::Share)->GetButtonState(), GF_BTN_SELECTED);
    EXPECT_EQ(Window()->Tab(MsgKind::System)->GetButtonState(), GF_BTN_NORMAL);
    EXPECT_NE(Window()->Page(MsgKind::Share), nullptr);
    EXPECT_TRUE(Shown(u"ShareContainer"));
    EXPECT_FALSE(Shown(u"SystemContainer"));
    // The hub keeps its own current kind, which has to follow the window.
    EXPECT_EQ(MsgCenterHub::Instance().CurrentKind(), MsgKind::Share);

    Window()->Activate(MsgKind::System);
    EXPECT_TRUE(Shown(u"SystemContainer"));
    EXPECT_FALSE(Shown(u"ShareContainer"));
  });
}

// A launch activates the tab the window was just made on: in that turn the
// store is as the showing left it. A message stored meanwhile by another
// process is neither counted nor marked read before its notice brings its row.
TEST(MainWindow, ActivatingTheShownTabInTheSameTurnWaitsForTheNoticeOfWhatCameSince) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(Window(), nullptr);
    // There is no Turn between this post and Activate, so the message is in the store but its
    // notice has not been handled.
    stage.PostSystem("Meanwhile");
    Window()->Activate(MsgKind::System);
    EXPECT_EQ(Window()->Tab(MsgKind::System)->GetButtonState(), GF_BTN_SELECTED);
    EXPECT_TRUE(SystemPage()->Rows().empty());
    EXPECT_TRUE(Shown(u"StaNoMsg")) << "the empty state stays with the rows shown";
    // The count of 1 shows that Activate did not mark the kind read: the user has not seen a row
    // for this message yet.
    EXPECT_EQ(PushStore::PushGetNewSystemMsgNum(), 1u) << "not marked read unseen";

    stage.Turn();
    EXPECT_EQ(SystemPage()->Rows().size(), 1u);
    EXPECT_FALSE(Shown(u"StaNoMsg"));
    EXPECT_EQ(PushStore::PushGetNewSystemMsgNum(), 0u) << "read once its row shows";

    // In a later turn, showing the tab again marks what is unread.
    stage.PostSystem("Later");
    stage.Turn();
    Window()->Activate(MsgKind::System);
    EXPECT_EQ(SystemPage()->Rows().size(), 2u);
    EXPECT_EQ(PushStore::PushGetNewSystemMsgNum(), 0u);
  });
}

// A first launch on a tab shows that tab alone: a tab the user never saw keeps
// its messages unread.
TEST(MainWindow, FirstLaunchOnMySharesShowsOnlyMySharesAndLeavesTheOthersUnread) {
  ExpectInChild([] {
    AppStage stage;
    // This one unread message is the probe: had the window passed through the Dynamic tab on its
    // way to MyShare, the count below would be 0.
    ASSERT_EQ(stage.Pushctl({"post", "dynamic", "--app", "300", "--text", "level up"}), 0);
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=4");
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->Page(MsgKind::Dynamic), nullptr);
    EXPECT_EQ(PushStore::PushGetUnreadCountByType(MsgKind::Dynamic), 1u);
    EXPECT_NE(Window()->Page(MsgKind::MyShare), nullptr);
    EXPECT_EQ(Window()->Tab(MsgKind::MyShare)->GetButtonState(), GF_BTN_SELECTED);
    EXPECT_EQ(Window()->Tab(MsgKind::Dynamic)->GetButtonState(), GF_BTN_NORMAL);
    EXPECT_TRUE(Shown(u"MyShareContainer"));
    EXPECT_FALSE(Shown(u"DynamicContainer"));
  });
}

TEST(MainWindow, EveryTabTextFitsItsTabAtTheTabsFontInEachLanguage) {
  for (const char* lang : {"en_US.UTF-8", "zh_CN.UTF-8"}) {
    ExpectInChild([lang] {
      // The language is set before the stage is built and the application starts, so the texts are
      // loaded in it. Being set in the child, it does not reach the next pass of the loop.
      setenv("LANG", lang, 1);
      AppStage stage;
      GFSetFixedMetrics(0, 0);  // the fonts the user sees
      stage.Start();
      ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
      ASSERT_NE(Window(), nullptr);
      for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::MyShare, MsgKind::System}) {
        IGFControl* tab = Window()->Tab(kind);
        ASSERT_NE(tab, nullptr);
        LPCWSTR text = nullptr;
        tab->GetText(&text);
        const SIZE size = MeasureText(tab);
        // A width of 0 would satisfy the upper limit as well, so a missing text is ruled out
        // first.
        EXPECT_GT(size.cx, 0);
        EXPECT_LE(size.cx, MsgManagerWnd::kTabWidth) << lang << " " << Util::Convert::Utf16ToUtf8(text ? text : u"");
      }
    });
  }
}

TEST(MainWindow, RowsOfAScrollingListStayLeftOfItsScrollBar) {
  ExpectInChild([] {
    AppStage stage;
    // Twelve rows are meant to be taller than the list; the last check of this test confirms it.
    for (int i = 0; i < 12; ++i) stage.PostSystem("Notice " + std::to_string(i));
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(SystemPage(), nullptr);
    ComPtr<IGFElement> list = Named(u"SystemContainer");
    ASSERT_TRUE(list);
    SIZE shown{};
    list->GetSize(&shown);
    LONG content = 0;
    for (SystemMsgItemCtrl* row : SystemPage()->Rows()) {
      RECT r{};
      row->GetRect(&r);
      // A row may reach at most the list's width less the bar's width, otherwise its right end
      // would lie under the bar.
      EXPECT_LE(r.right, shown.cx - GF_SCROLLBAR_WIDTH);
      content = std::max(content, r.bottom);
    }
    // If the content fitted, no bar would be needed and the limit tested above would prove
    // nothing.
    EXPECT_GT(content, shown.cy) << "the list overflows, so its bar is drawn";
  });
}

TEST(MainWindow, MissingMarkupLeavesNoWindow) {
  ExpectInChild([] {
    AppStage stage;
    // The markup is removed from the stage's own copy of the application folder before Start, so
    // it is gone when Create looks for it.
    std::filesystem::remove(stage.Root().AppFolder() / "Bundle" / "Xtml" / "MessageCenter.xml");
    stage.Start();
    MsgManagerWnd window;
    EXPECT_FALSE(window.Create());
    EXPECT_FALSE(window.IsCreated());
    // Activating a window that failed to open must do no harm and must not record a kind as shown.
    window.Activate(MsgKind::System);
    EXPECT_EQ(window.ShownKind(), std::nullopt);
  });
}

TEST(MainWindow, SwitchToWidgetOpensTheWidgetAndClosesTheWindow) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app");
    ASSERT_NE(Window(), nullptr);
    // The temporary ComPtr lives until the whole call ends, so the element stays valid while the
    // click is injected.
    ClickAt(Named(u"BtnSwitchToWidget").Get());
    stage.Turn();
    // The module outlives the switch, so both pointers are read from it afresh after the turn
    // instead of being kept from before.
    EXPECT_NE(AppModule::Current()->Widget(), nullptr);
    EXPECT_EQ(AppModule::Current()->MainWindow(), nullptr);
  });
}

TEST(MainWindow, EscapeAndCtrlWCloseTheWindowAndNoOtherKeyDoes) {
  struct Case {
    const char* name;
    DWORD key, mods;
    bool closes;
  };
  // The modifiers must match exactly. Ctrl+Shift+W contains Ctrl+W and Shift+Escape contains
  // Escape, yet neither may close the window.
  const Case cases[] = {
      {"Escape", GF_VK_ESCAPE, 0, true},           {"Ctrl+W", 'W', GF_MOD_CTRL, true},
      {"W", 'W', 0, false},                         {"Ctrl+Shift+W", 'W', GF_MOD_CTRL | GF_MOD_SHIFT, false},
      {"Shift+Escape", GF_VK_ESCAPE, GF_MOD_SHIFT, false}, {"Enter", GF_VK_RETURN, 0, false},
  };
  for (const Case& c : cases) {
    // Each key gets a fresh application, because a key that closes the window leaves none for the
    // next one. Capturing by reference is fine, as the array outlives the loop.
    ExpectInChild([&c] {
      AppStage stage;
      stage.Start();
      ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
      ASSERT_NE(Window(), nullptr);
      GFInjectKey(Window()->Window(), c.key, c.mods);
      // The window's presence is judged after a turn, which gives a close requested by the key
      // time to finish.
      stage.Turn();
      EXPECT_EQ(AppModule::Current()->MainWindow() == nullptr, c.closes) << c.name;
    });
  }
}

// Not a check: a picture of the system tab on the demo store, for a person to
// look at (written next to the test binary's build folder).
TEST(MainWindow, SnapshotOfTheSystemTabOnTheDemoStore) {
  ExpectInChild([] {
    AppStage stage;
    GFSetFixedMetrics(0, 0);
    ASSERT_EQ(stage.Pushctl({"seed-demo"}), 0);
    // The responder is made before Start and lives until the child's body ends, so it is there
    // while the page loads what its rows show.
    WorldResponder responder(stage.Host(), *ZelvoState::SharedWorld());
    stage.Start();
    ::Run(AppStage::kAppId, 0, u"mode=app&msgType=3");
    ASSERT_NE(Window(), nullptr);
    stage.Turn();
    const std::string path = std::string(MAINWINDOW_SNAPSHOT_DIR) + "/system-tab.png";
    ASSERT_EQ(Window()->Window()->SaveSnapshot(path.c_str()), S_OK);
    std::printf("system tab: %s\n", path.c_str());
  });
}

}  // namespace
