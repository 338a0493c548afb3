// The dynamic page on the real store: the row limit, an app with new messages
// on top, read marks only while the dynamic tab is current and the rows' look
// through the tab's own marks, the first event bit only, shield notices.
#include <gtest/gtest.h>

#include <zelvo/libs/LinkedPlatformApi.h>

#include "AppStage.h"
#include "lists/DynamicMsgPage.h"
#include "pushstore/MsgCenterHub.h"

namespace {

// Runs a whole page against the store. Messages posted through the stage reach the page as store
// notices once Turn has run the loop, while tests of a single notice call OnPushCommand themselves
// and need no turn. The checks compare the page's row list, the stack's children and the message
// each row holds. Row gives null for an app without a row, so tests that follow the pointer first
// make sure the row is there.
struct PageInWindow : PageWindow<DynamicMsgPage> {
  std::vector<DWORD> Apps() const {
    std::vector<DWORD> apps;
    for (DynamicMsgItemCtrl* row : page.Rows()) apps.push_back(row->Msg()->AppId());
    return apps;
  }
  DynamicMsgItemCtrl* Row(DWORD app) const {
    for (DynamicMsgItemCtrl* row : page.Rows())
      if (row->MatchMsg(app) == 0) return row;
    return nullptr;
  }
};

void Post(const AppStage& stage, DWORD app, const std::string& text, DWORD time) {
  stage.PostDynamic(app, text, time);
}

// Carries just the kind, the event bits and the app; the other fields are 0.
PushCommand DynamicNotice(DWORD events, DWORD app) {
  return PushCommand{ToNumber(PushKindBit::Dynamic), events, app, 0, 0, 0};
}

// A null row, a missing title and a null text all give an empty string, so a test that compares
// two titles should know that its row exists.
std::u16string TitleOf(DynamicMsgItemCtrl* row) {
  ComPtr<IGFElement> title;
  LPCWSTR text = nullptr;
  if (row && SUCCEEDED(row->FindChild(u"MsgTitle", IIDOf<IGFElement>(), title.PutVoid())) && title)
    title->GetText(&text);
  return text ? text : u"";
}

TEST(DynamicMsgPage, FiftyOneAppsKeepTheStoresFirstFifty) {
  ExpectInChild([] {
    AppStage stage;
    // Times rise with the id, so 3051 is the newest and 3001 the oldest. With a limit of 50 it is
    // 3001 that is left out, and the last row is 3002.
    for (DWORD i = 1; i <= 51; ++i) Post(stage, 3000 + i, "m", 1700000000 + i);
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    ASSERT_EQ(w.page.Rows().size(), DynamicMsgPage::kRowLimit);
    // The store gives the newest first.
    EXPECT_EQ(w.Apps().front(), 3051u);
    EXPECT_EQ(w.Apps().back(), 3002u);
    EXPECT_EQ(w.stack->GetChildCount(), 50);
    EXPECT_TRUE(w.page.Init(w.stack.Get())) << "the same container again";
    EXPECT_EQ(w.page.Rows().size(), 50u);
    DynamicMsgPage unbound;
    EXPECT_FALSE(unbound.Init(nullptr));
  });
}

TEST(DynamicMsgPage, NewMessageForAMiddleRowPutsItsFreshRowOnTop) {
  ExpectInChild([] {
    AppStage stage;
    for (DWORD app : {2001, 2002, 2003}) Post(stage, app, "first", 1700000000 + app);
    stage.Start();
    // With the system tab current the page does not mark the new message read, which the unread
    // count of 2 below depends on.
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(MsgKind::System));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    ASSERT_EQ(w.Apps(), (std::vector<DWORD>{2003, 2002, 2001}));
    // Held, so that the fresh row cannot take its place in memory.
    const ComPtr<IGFElement> old(w.Row(2002));
    Post(stage, 2002, "second", 1800000000);
    // The notice of the post arrives on a later turn of the loop; without this the page would
    // still show the old order.
    stage.Turn();
    ASSERT_EQ(w.Apps(), (std::vector<DWORD>{2002, 2003, 2001}));
    EXPECT_NE(static_cast<IGFElement*>(w.Row(2002)), old.Get());
    EXPECT_EQ(w.Row(2002)->Msg()->Entries().size(), 2u);
    EXPECT_EQ(w.Row(2002)->Msg()->UnreadCount(), 2u);
    // The list and the container are reordered separately, so the element on top is checked as
    // well.
    ComPtr<IGFElement> top;
    w.stack->GetChildAt(0, top.Put());
    EXPECT_EQ(top.Get(), static_cast<IGFElement*>(w.Row(2002)));
    EXPECT_EQ(w.stack->GetChildCount(), 3);
  });
}

struct ReadCase {
  const char* name;
  MsgKind current;
  // What the store should hold after the notice. The row's own count is expected to be 1 on both
  // tabs.
  DWORD unreadAfter;
};

class DynamicMsgPageRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DynamicMsgPageRead, NewMessageIsMarkedReadOnlyOnTheDynamicTabAndStillShowsAsNew) {
  const ReadCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    // Set before the post, since the page looks at the current tab when the notice comes in.
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(c.current));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    Post(stage, 2005, "fresh", 0);
    stage.Turn();
    ASSERT_EQ(w.page.Rows().size(), 1u);
    EXPECT_EQ(PushStore::PushGetUnreadDynamicMsgCountForApp(2005), c.unreadAfter);
    // The store's notice of the page's own mark leaves the row as it was built.
    EXPECT_EQ(w.Row(2005)->Msg()->UnreadCount(), 1u);
  });
}

INSTANTIATE_TEST_SUITE_P(DynamicMsg, DynamicMsgPageRead,
                         ::testing::Values(ReadCase{"DynamicTab", MsgKind::Dynamic, 0},
                                           ReadCase{"SystemTab", MsgKind::System, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DynamicMsgPage, TheTabsFirstReadMarkKeepsTheUnreadLookUntilItIsShownAgain) {
  ExpectInChild([] {
    AppStage stage;
    Post(stage, 2001, "a", 1700000001);
    Post(stage, 2002, "b", 1700000002);
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    const std::u16string before = TitleOf(w.Row(2001));

    // Must come before the store is told, so that the page knows the coming notices for its own
    // mark and leaves the rows' look as it is.
    w.page.WillMarkShownRead(false);
    PushStore::PushUpdateReadStateByType(MsgKind::Dynamic);
    stage.Turn();
    EXPECT_EQ(TitleOf(w.Row(2001)), before);
    EXPECT_EQ(w.Row(2002)->Msg()->UnreadCount(), 1u);

    // Another count change, not the page's own, is shown.
    ASSERT_EQ(stage.Pushctl({"read", "dynamic", "--app", "2002", "--unread"}), 0);
    stage.Turn();
    ASSERT_EQ(stage.Pushctl({"read", "dynamic", "--app", "2002"}), 0);
    stage.Turn();
    EXPECT_EQ(w.Row(2002)->Msg()->UnreadCount(), 0u);

    // Now the row of 2001, which had kept its count of 1 although the store held 0, takes over the
    // read state and a new title.
    w.page.WillMarkShownRead(true);
    EXPECT_EQ(w.Row(2001)->Msg()->UnreadCount(), 0u);
    EXPECT_NE(TitleOf(w.Row(2001)), before);
  });
}

TEST(DynamicMsgPage, OnlyTheFirstEventBitCounts) {
  ExpectInChild([] {
    AppStage stage;
    Post(stage, 2001, "a", 1700000001);
    Post(stage, 2002, "b", 1700000002);
    stage.Start();
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(MsgKind::System));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    // Keeps the old row alive, so a different pointer below proves a new row.
    const ComPtr<IGFElement> old(w.Row(2001));
    // New and count changed: the row is made anew from the store, unread as it is there.
    const PushCommand both =
        DynamicNotice(ToNumber(PushEventBit::New) | ToNumber(PushEventBit::UnreadChanged), 2001);
    // Nothing was posted, so the move to the top comes from the New bit alone. Had the count bit
    // been followed, the row would have stayed the same object.
    w.page.OnPushCommand(&both);
    ASSERT_EQ(w.Apps(), (std::vector<DWORD>{2001, 2002}));
    EXPECT_NE(static_cast<IGFElement*>(w.Row(2001)), old.Get());
    EXPECT_EQ(w.Row(2001)->Msg()->UnreadCount(), 1u);

    const PushCommand removedToo =
        DynamicNotice(ToNumber(PushEventBit::Removed) | ToNumber(PushEventBit::ShieldChanged), 2002);
    w.page.OnPushCommand(&removedToo);
    // Removed comes before ShieldChanged, so the row goes away instead of having its shield state
    // refreshed.
    EXPECT_EQ(w.Apps(), (std::vector<DWORD>{2001}));

    // Names an app that has a row, so the row staying shows that notices of another kind are
    // passed over.
    const PushCommand share{ToNumber(PushKindBit::Share), ToNumber(PushEventBit::Removed), 2001, 0, 0, 0};
    w.page.OnPushCommand(&share);
    EXPECT_EQ(w.page.Rows().size(), 1u);
  });
}

TEST(DynamicMsgPage, ShieldNoticeTouchesOnlyTheShieldState) {
  ExpectInChild([] {
    AppStage stage;
    Post(stage, 2001, "a", 1700000001);
    stage.Start();
    ZelvoState::World* world = ZelvoState::SharedWorld();
    ASSERT_TRUE(world);
    // Starts unshielded, so the change to number 0 below is visible on the row.
    world->SetRoamNumber(kRoamNumberDynamicShield, 1);
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    DynamicMsgItemCtrl* row = w.Row(2001);
    const std::u16string title = TitleOf(row);
    ComPtr<IGFElement> line;
    // Held to tell whether the lines were rebuilt: the first line must be the same element after
    // the notice.
    row->MsgContainer()->GetChildAt(DynamicMsgItemCtrl::kOwnChildren, line.Put());

    // Read meanwhile: a refresh of the title would show it.
    ASSERT_EQ(stage.Pushctl({"read", "dynamic", "--app", "2001"}), 0);
    world->SetRoamNumber(kRoamNumberDynamicShield, 0);
    const PushCommand shield = DynamicNotice(ToNumber(PushEventBit::ShieldChanged), 2001);
    w.page.OnPushCommand(&shield);
    EXPECT_EQ(w.Row(2001), row);
    EXPECT_FALSE(row->ShieldMsg()->IsEnabled());
    EXPECT_EQ(TitleOf(row), title);
    ComPtr<IGFElement> same;
    row->MsgContainer()->GetChildAt(DynamicMsgItemCtrl::kOwnChildren, same.Put());
    EXPECT_EQ(same.Get(), line.Get());
  });
}

TEST(DynamicMsgPage, StoreShieldIsTheAppsRoamingFlag) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ZelvoState::World* world = ZelvoState::SharedWorld();
    ASSERT_TRUE(world);
    // The argument runs opposite to the flag: 0 sets the app's shield flag and 1 clears it.
    ASSERT_TRUE(PushStore::PushShieldDynamicMsgForApp(2001, 0));
    EXPECT_TRUE(world->RoamBoolean(2001, kAppRoamFlagDynamicShield));
    ASSERT_TRUE(PushStore::PushShieldDynamicMsgForApp(2001, 1));
    EXPECT_FALSE(world->RoamBoolean(2001, kAppRoamFlagDynamicShield));
  });
}

TEST(DynamicMsgPage, ClearAllEmptiesTheContainer) {
  ExpectInChild([] {
    AppStage stage;
    Post(stage, 2001, "a", 1700000001);
    Post(stage, 2002, "b", 1700000002);
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    ASSERT_EQ(w.stack->GetChildCount(), 2);
    w.page.ClearAll();
    // The row list and the container must be emptied together; a row left in just one of them
    // would stay on screen or be counted without being shown.
    EXPECT_TRUE(w.page.Rows().empty());
    EXPECT_EQ(w.stack->GetChildCount(), 0);
  });
}

}  // namespace
