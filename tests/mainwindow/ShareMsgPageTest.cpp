// The share page on the real store: a new share of an app replaces its row on
// top, shares with pictures of their own stand alone and go by their sharer's
// time, they are read only while the share tab is current, and the tab's
// report goes once.
#include <gtest/gtest.h>

#include <zelvo/groundwork/UtilConvert.h>

#include "AppStage.h"
#include "hosting/AppModule.h"
#include "lists/ShareMsgPage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"

namespace {

// Holds a page and the stack its rows go into. The constructor leaves the page without a
// container, so a test calls Init itself, after the stage has started and its first shares are
// posted. The destructor's body runs before the members are released, so the window is destroyed
// while the page still exists.
struct PageInWindow {
  ComPtr<IGFWin> window;
  ComPtr<IGFElement> stack;
  ShareMsgPage page;
  PageInWindow() {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{0, 0, 620, 500};
    window->SetRect(&r);
    stack = MakeGF<IGFElement>(CLSID_GFStack);
    const RECT s{0, 0, 608, 500};
    stack->SetRect(&s);
    stack->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
  }
  ~PageInWindow() { window->Destroy(); }
  // Each row as "app/kind:first sharer's words", top to bottom.
  std::vector<std::string> Rows() const {
    // Reads the first sharer of each row, so a share without a sharer would break front() here.
    // PostShare names one friend for each share.
    std::vector<std::string> rows;
    for (ShareMsgItemCtrl* row : page.Rows()) {
      const ShareMsg* msg = row->Msg();
      rows.push_back(std::to_string(msg->AppId()) + "/" + std::to_string(msg->ShareKind()) + ":" +
                     Util::Convert::Utf16ToUtf8(msg->FriendEntries().front()->ShareWords()));
    }
    return rows;
  }
};

// The sharer is the same friend every time, so two shares of one app and kind differ in time and
// words alone. The ASSERT leaves just this helper: after a failed post the calling test goes on.
void PostShare(const AppStage& stage, DWORD app, DWORD kind, DWORD time, const std::string& words) {
  ASSERT_EQ(stage.Pushctl({"post", "share", "--app", std::to_string(app), "--friend", "300101", "--share-kind",
                           std::to_string(kind), "--time", std::to_string(time), "--words", words}),
            0);
}

TEST(ShareMsgPage, NewShareReplacesItsAppsRowOnTopAndKeepsOtherPictureShares) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 1, 1700000100, "farm");
    PostShare(stage, 2007, 2, 1700000200, "photos");
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2007/2:photos", "2001/1:farm"}));

    // Posted after Init, so the share has to reach the page as a push; the turn of the loop lets
    // that happen before the rows are read.
    PostShare(stage, 2001, 1, 1700000300, "farm again");
    stage.Turn();
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2001/1:farm again", "2007/2:photos"}));
    // The same app and kind as an existing row, yet kind 2 adds a row where kind 1 replaced one.
    PostShare(stage, 2007, 2, 1700000400, "more photos");
    stage.Turn();
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2007/2:more photos", "2001/1:farm again", "2007/2:photos"}));
    // Four posts and three children: the replaced row has left the stack as well as the page's own
    // list. The first child is then compared with the first row, since the two orders are kept
    // separately.
    EXPECT_EQ(w.stack->GetChildCount(), 3);
    ComPtr<IGFElement> top;
    w.stack->GetChildAt(0, top.Put());
    EXPECT_EQ(top.Get(), static_cast<IGFElement*>(w.page.Rows().front()));
  });
}

TEST(ShareMsgPage, PictureShareIsRemovedOnlyByItsSharersTime) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2007, 2, 1700000200, "older");
    PostShare(stage, 2007, 2, 1700000400, "newer");
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    // The time lies between the two shares, 1700000200 and 1700000400, so a match by nearest or
    // earlier time would wrongly remove a row. An equal time is needed.
    const PushCommand removed{ToNumber(PushKindBit::Share), ToNumber(PushEventBit::Removed), 2007, 2, 1700000300, 0};
    w.page.OnPushCommand(&removed);
    EXPECT_EQ(w.page.Rows().size(), 2u) << "no sharer shared at that time";
    const PushCommand older{ToNumber(PushKindBit::Share), ToNumber(PushEventBit::Removed), 2007, 2, 1700000200, 0};
    w.page.OnPushCommand(&older);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2007/2:newer"}));
    const PushCommand noKey{ToNumber(PushKindBit::Share), ToNumber(PushEventBit::Removed), 2007, 2, 0, 0};
    w.page.OnPushCommand(&noKey);
    EXPECT_EQ(w.page.Rows().size(), 1u) << "a third key of 0 names no picture share";
  });
}

struct ReadCase {
  const char* name;
  MsgKind current;
  DWORD unreadAfter;
};

class ShareMsgPageRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ShareMsgPageRead, NewShareIsReadOnlyWhileTheShareTabIsCurrent) {
  const ReadCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    // Set before the share arrives, because the current tab decides whether the new share counts
    // as read.
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(c.current));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    PostShare(stage, 2001, 1, 1700000100, "fresh");
    stage.Turn();
    EXPECT_EQ(w.page.Rows().size(), 1u);
    EXPECT_EQ(PushStore::PushGetUnreadCountByType(MsgKind::Share), c.unreadAfter);
  });
}

INSTANTIATE_TEST_SUITE_P(ShareMsg, ShareMsgPageRead,
                         ::testing::Values(ReadCase{"ShareTab", MsgKind::Share, 0},
                                           ReadCase{"SystemTab", MsgKind::System, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShareMsgPage, ShowingTheShareTabTwiceReportsOnce) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 1, 1700000100, "farm");
    stage.Start();
    // The launch with type 3 in between moves away from the share tab, so the last launch shows it
    // anew.
    for (const char16_t* launch : {u"mode=app&msgType=2", u"mode=app&msgType=3", u"mode=app&msgType=2"}) {
      ::Run(AppStage::kAppId, 0, launch);
      stage.Turn();
    }
    std::size_t reports = 0;
    // Adds 1 for a line holding the number. The quotes are part of the search, so a longer number
    // that begins with the same digits does not count.
    for (const std::string& line : stage.Calls("ButtonReport")) reports += line.find("\"0x8001c4a\"") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    MsgManagerWnd* window = AppModule::Current()->MainWindow();
    ASSERT_NE(window, nullptr);
    // The row count stays 1 as well: showing the tab again does not add the stored share a second
    // time.
    EXPECT_EQ(static_cast<ShareMsgPage*>(window->Page(MsgKind::Share))->Rows().size(), 1u);
  });
}

TEST(ShareMsgPage, ClearAllDestroysEveryRowAndANullContainerFails) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 1, 1700000100, "a");
    PostShare(stage, 2003, 1, 1700000200, "b");
    stage.Start();
    ShareMsgPage unused;
    EXPECT_FALSE(unused.Init(nullptr));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    // Makes sure that there are rows in the stack, since the count of 0 after ClearAll would
    // otherwise prove nothing.
    ASSERT_EQ(w.stack->GetChildCount(), 2);
    w.page.ClearAll();
    EXPECT_TRUE(w.page.Rows().empty());
    EXPECT_EQ(w.stack->GetChildCount(), 0);
  });
}

}  // namespace
