// The system page on the real store: the row limit, new messages on top and
// read only while the system tab is current, removal by id and time.
#include <gtest/gtest.h>

#include "AppStage.h"
#include "lists/SystemMsgPage.h"
#include "pushstore/MsgCenterHub.h"
#include "support/StoreSeed.h"

namespace {

// Titles() reads the page's own row list from top to bottom, so it says nothing of the container;
// tests that care about both also count the children of stack.
struct PageInWindow : PageWindow<SystemMsgPage> {
  std::vector<std::u16string> Titles() const {
    std::vector<std::u16string> titles;
    for (SystemMsgItemCtrl* row : page.Rows()) titles.push_back(row->Msg()->Title());
    return titles;
  }
};

// The parameters run id, then time, while PushCommand takes them the other way round. With both
// left at 0 a New notice names no message, and the page then adds the store's newest one, as the
// twins test relies on.
PushCommand SystemNotice(DWORD events, DWORD msgId = 0, DWORD time = 0) {
  return PushCommand{ToNumber(PushKindBit::System), events, 0, 0, time, msgId};
}

// Copies the record out before the list is freed, since records points into that list. An empty
// store or a failed call gives a zeroed record. Callers use just msgId and time from the copy.
SystemMsgRecord Newest() {
  SystemMsgRecord* records = nullptr;
  SystemMsgRecord newest{};
  if (PushStore::PushGetSystemMsg(1, &records, 0) && records) {
    newest = records[0];
    PushStore::PushFreeSystemMsgList(records);
  }
  return newest;
}

TEST(SystemMsgPage, ShowsTheFirstFiftyInTheStoresOrder) {
  ExpectInChild([] {
    AppStage stage;
    // Each post gets its own second, so the order is settled by time: m60 is the newest, and fifty
    // rows down from it end at m11 (60 - 50 + 1).
    for (int i = 1; i <= 60; ++i) {
      stage.PostSystem("m" + std::to_string(i), {"--time", std::to_string(1700000000 + i)});
    }
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    ASSERT_EQ(w.page.Rows().size(), SystemMsgPage::kRowLimit);
    EXPECT_EQ(w.Titles().front(), u"m60");
    EXPECT_EQ(w.Titles().back(), u"m11");
    // The container is counted apart from Rows(), because a row dropped from one and left in the
    // other would still pass the title checks.
    EXPECT_EQ(w.stack->GetChildCount(), 50);
  });
}

// Two posts stored before the page hears of either: each notice adds the
// message it names, once, in the store's order.
TEST(SystemMsgPage, NoticesThatComeAfterSeveralPostsAddEachMessageOnce) {
  ExpectInChild([] {
    AppStage stage;
    stage.PostSystem("old", {"--time", "1700000000"});
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    stage.PostSystem("first", {"--time", "1700000100"});
    stage.PostSystem("second", {"--time", "1700000200"});
    // Both posts are already stored when this turn hands over the first notice. A page that simply
    // took the store's newest message would add "second" twice and miss "first".
    stage.Turn();
    EXPECT_EQ(w.Titles(), (std::vector<std::u16string>{u"second", u"first", u"old"}));
    // A further turn shows that no notice was left waiting that could add a row late.
    stage.Turn();
    EXPECT_EQ(w.page.Rows().size(), 3u);
  });
}

TEST(SystemMsgPage, NewMessageGoesOnTopAndAFullPageLosesItsBottomRow) {
  ExpectInChild([] {
    AppStage stage;
    // Fills the page exactly to its limit, so the one message posted later has to push a row out:
    // m1, the oldest, goes and m2 becomes the bottom row.
    for (int i = 1; i <= 50; ++i) {
      stage.PostSystem("m" + std::to_string(i), {"--time", std::to_string(1700000000 + i)});
    }
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    stage.PostSystem("newest", {"--time", "1800000000"});
    stage.Turn();
    ASSERT_EQ(w.page.Rows().size(), 50u);
    EXPECT_EQ(w.Titles().front(), u"newest");
    EXPECT_EQ(w.Titles().back(), u"m2");
    ComPtr<IGFElement> top;
    w.stack->GetChildAt(0, top.Put());
    // Compares the elements themselves: the new row must be the container's child 0 as well as the
    // front of Rows(). The cast gives both sides the same interface pointer type.
    EXPECT_EQ(top.Get(), static_cast<IGFElement*>(w.page.Rows().front()));
  });
}

struct ReadCase {
  const char* name;
  MsgKind current;
  DWORD unreadAfter;
};

class SystemMsgPageRead : public ::testing::TestWithParam<ReadCase> {};

// One message is posted after the page opens, and it gets a row in both cases. What differs is the
// store's unread count: 0 with the system tab current, 1 with the dynamic tab current.
TEST_P(SystemMsgPageRead, NewMessageIsReadOnlyWhileTheSystemTabIsCurrent) {
  const ReadCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    // Must come before the turn below, as the current kind is what decides whether the arriving
    // message is marked read.
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(c.current));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    stage.PostSystem("fresh");
    stage.Turn();
    EXPECT_EQ(w.page.Rows().size(), 1u);
    EXPECT_EQ(PushStore::PushGetNewSystemMsgNum(), c.unreadAfter);
  });
}

// The generator uses the case name as the test's suffix, so names must be unique and made of
// letters, digits or underscores, as the test library demands.
INSTANTIATE_TEST_SUITE_P(SystemMsg, SystemMsgPageRead,
                         ::testing::Values(ReadCase{"SystemTab", MsgKind::System, 0},
                                           ReadCase{"DynamicTab", MsgKind::Dynamic, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rows go from twin, older to twin, twin, older after the repeated notice, and back to twin,
// older after the removal. Commands are handed straight to the page, so no turn of the loop is
// needed between steps.
TEST(SystemMsgPage, RemovalNeedsBothKeysAndTakesOnlyTheUpperOfTwins) {
  ExpectInChild([] {
    AppStage stage;
    stage.PostSystem("older", {"--time", "1700000000"});
    stage.PostSystem("twin", {"--time", "1700000500"});
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    const SystemMsgRecord twin = Newest();
    // A second notice of the same newest message makes a second row of it.
    const PushCommand again = SystemNotice(ToNumber(PushEventBit::New));
    w.page.OnPushCommand(&again);
    ASSERT_EQ(w.page.Rows().size(), 3u);
    // The twins have equal titles, ids and times, so the row's address is the one way to tell
    // afterwards which of them stayed.
    SystemMsgItemCtrl* lower = w.page.Rows()[1];

    // The right id with a time one second off must match nothing; removal by id alone would take a
    // row here.
    const PushCommand wrongTime = SystemNotice(ToNumber(PushEventBit::Removed), twin.msgId, twin.time + 1);
    w.page.OnPushCommand(&wrongTime);
    EXPECT_EQ(w.page.Rows().size(), 3u);

    const PushCommand removed = SystemNotice(ToNumber(PushEventBit::Removed), twin.msgId, twin.time);
    w.page.OnPushCommand(&removed);
    ASSERT_EQ(w.page.Rows().size(), 2u);
    EXPECT_EQ(w.page.Rows()[0], lower);
    EXPECT_EQ(w.Titles(), (std::vector<std::u16string>{u"twin", u"older"}));
  });
}

// The page tells which messages it shows after rows left from the middle:
// a notice of one still shown adds nothing, one of the row taken out brings
// it back at its place.
TEST(SystemMsgPage, AfterARowLeavesTheRowsBelowItAreStillKnownAsShown) {
  ExpectInChild([] {
    AppStage stage;
    int time = 1700000000;
    for (const char* title : {"a", "b", "c", "d"}) stage.PostSystem(title, {"--time", std::to_string(time += 100)});
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    ASSERT_EQ(w.Titles(), (std::vector<std::u16string>{u"d", u"c", u"b", u"a"}));
    // Taken before any removal, because the id and time of "c" can no longer be read from the page
    // once its row is gone.
    std::vector<std::pair<DWORD, DWORD>> keys;  // id and time, top to bottom
    for (SystemMsgItemCtrl* row : w.page.Rows()) keys.emplace_back(row->Msg()->MsgId(), row->Msg()->Time());

    const PushCommand removed = SystemNotice(ToNumber(PushEventBit::Removed), keys[1].first, keys[1].second);
    w.page.OnPushCommand(&removed);
    ASSERT_EQ(w.Titles(), (std::vector<std::u16string>{u"d", u"b", u"a"}));
    // These are the old positions of d, b and a. Position 1, "c", is left out because its row has
    // just been removed and a notice for it would rightly add it.
    for (std::size_t shown : {0u, 2u, 3u}) {
      const PushCommand again = SystemNotice(ToNumber(PushEventBit::New), keys[shown].first);
      w.page.OnPushCommand(&again);
    }
    EXPECT_EQ(w.Titles(), (std::vector<std::u16string>{u"d", u"b", u"a"}));
    const PushCommand back = SystemNotice(ToNumber(PushEventBit::New), keys[1].first);
    w.page.OnPushCommand(&back);
    EXPECT_EQ(w.Titles(), (std::vector<std::u16string>{u"d", u"c", u"b", u"a"}));
    EXPECT_EQ(w.stack->GetChildCount(), 4);
  });
}

TEST(SystemMsgPage, NoticeWithBothEventBitsIsANewMessageOnly) {
  ExpectInChild([] {
    AppStage stage;
    stage.PostSystem("only");
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    const SystemMsgRecord only = Newest();
    // Id and time both match the shown row, so a page that acted on the Removed bit would lose it.
    // The row staying proves that New takes precedence.
    const PushCommand both =
        SystemNotice(ToNumber(PushEventBit::New) | ToNumber(PushEventBit::Removed), only.msgId, only.time);
    w.page.OnPushCommand(&both);
    EXPECT_EQ(w.page.Rows().size(), 1u) << "not removed; and a message shown already is not added again";

    // Event New with id 0 would add a second row if it were a system notice, so the unchanged
    // count shows that the page checks the kind first.
    const PushCommand share{ToNumber(PushKindBit::Share), ToNumber(PushEventBit::New), 0, 0, 0, 0};
    w.page.OnPushCommand(&share);
    EXPECT_EQ(w.page.Rows().size(), 1u);
  });
}

TEST(SystemMsgPage, ClearAllEmptiesTheContainerAndNullContainerIsRefused) {
  ExpectInChild([] {
    AppStage stage;
    stage.PostSystem("a");
    stage.PostSystem("b");
    stage.Start();
    SystemMsgPage unbound;
    EXPECT_FALSE(unbound.Init(nullptr));
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    // Confirms that there are two children to begin with, otherwise the count of 0 after ClearAll
    // would prove nothing.
    ASSERT_EQ(w.stack->GetChildCount(), 2);
    w.page.ClearAll();
    EXPECT_TRUE(w.page.Rows().empty());
    EXPECT_EQ(w.stack->GetChildCount(), 0);
  });
}

// The page asks the store for the rows it keeps only: a store of 10^5 older
// messages besides opens with the very rows, in the very order, of the 50.
TEST(SystemMsgPage, AHugeStoreOpensWithTheSameFiftyRowsAsASmallOne) {
  ExpectInChild([] {
    AppStage stage;
    const std::filesystem::path data = stage.Root().Path() / "Data";
    ASSERT_TRUE(SeedSystemMessages(data, 50, 1800000000, "new "));
    stage.Start();
    std::vector<std::u16string> small;
    {
      // The inner scope ends the first page before the store grows; just the copied titles are
      // kept for comparison.
      PageInWindow w;
      ASSERT_TRUE(w.page.Init(w.stack.Get()));
      small = w.Titles();
    }
    ASSERT_EQ(small.size(), SystemMsgPage::kRowLimit);
    EXPECT_EQ(small.front(), u"new 49");
    // Adds 99950 messages to the 50 already there, 100000 in all, with times starting well before
    // those of the first batch so that none belongs among the newest fifty.
    ASSERT_TRUE(SeedSystemMessages(data, 100000 - 50, 1700000000, "old "));
    stage.Turn();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    EXPECT_EQ(w.Titles(), small);
  });
}

}  // namespace
