// The share, my-share and dynamic tabs ask the store only for the rows they
// keep and, but for the my-shares, only for the entries a row keeps: a store
// of 10^5 older messages of the tab's kind besides (some in the shown groups)
// opens with the very rows, in the very order, with the very entries, of the
// small store.
#include <gtest/gtest.h>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "AppStage.h"
#include "lists/DynamicMsgPage.h"
#include "lists/MyShareMsgPage.h"
#include "lists/ShareMsgPage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "support/StoreSeed.h"

namespace {

constexpr int kHuge = 100000;
constexpr DWORD kShownApps = 50;

std::string Utf8(const std::u16string& text) {
  return Util::Convert::Utf16ToUtf8(text);
}

template <class Record>
std::string Friends(const Record& msg) {
  std::string line;
  for (const auto& entry : msg.FriendEntries())
    line += " | " + std::to_string(entry->FriendId()) + " " + Utf8(entry->ShareWords());
  return line;
}

// Each row as one line: its app and every entry it keeps.
std::vector<std::string> RowsShown(MsgKind kind) {
  MsgCenterHub::Instance().SetCurrentKind(ToNumber(kind));
  MsgManagerWnd window;
  std::vector<std::string> rows;
  if (!window.Create()) return rows;
  window.Activate(kind);
  if (kind == MsgKind::MyShare) {
    KVRunLoop::Instance().AdvanceClock(MyShareMsgPage::kLoadDelayMs);
    KVRunLoop::Instance().RunOnce(0);
  }
  if (kind == MsgKind::Share) {
    for (ShareMsgItemCtrl* row : static_cast<ShareMsgPage*>(window.Page(kind))->Rows())
      rows.push_back(std::to_string(row->Msg()->AppId()) + Friends(*row->Msg()));
  } else if (kind == MsgKind::MyShare) {
    for (MyShareMsgItemCtrl* row : static_cast<MyShareMsgPage*>(window.Page(kind))->Rows())
      rows.push_back(std::to_string(row->Msg()->AppId()) + " " + Utf8(row->Msg()->LatestShareTimeText()) +
                     Friends(*row->Msg()));
  } else {
    for (DynamicMsgItemCtrl* row : static_cast<DynamicMsgPage*>(window.Page(kind))->Rows()) {
      std::string line =
          std::to_string(row->Msg()->AppId()) + " unread " + std::to_string(row->Msg()->UnreadCount());
      for (const auto& entry : row->Msg()->Entries()) line += " | " + Utf8(entry->Text());
      rows.push_back(line);
    }
  }
  window.Destroy();
  return rows;
}

struct StoreCase {
  const char* name;
  MsgKind kind;
  // The small store: per shown app this many messages, the newest unread.
  int perApp;
  // Whether older messages may go to the shown apps too: not for the
  // my-shares, whose rows keep a group's oldest friends.
  bool olderInShownApps;
};

bool Seed(MsgKind kind, const std::filesystem::path& data, int count, const SeedSpread& spread,
          const std::string& prefix) {
  if (kind == MsgKind::Dynamic) return SeedDynamicMessages(data, count, spread, prefix);
  return SeedShares(data, kind == MsgKind::MyShare, count, spread, prefix);
}

class TabsStoreSize : public ::testing::TestWithParam<StoreCase> {};

TEST_P(TabsStoreSize, AHugeStoreOpensWithTheSameRowsAsASmallOne) {
  const StoreCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    const std::filesystem::path data = stage.Root().Path() / "Data";
    const int small = static_cast<int>(kShownApps) * c.perApp;
    ASSERT_TRUE(Seed(c.kind, data, small,
                     {.firstTime = 1800000000, .firstApp = 3000, .apps = kShownApps, .firstFriend = 400001, .friends = 12},
                     "new "));
    stage.Start();
    const std::vector<std::string> before = RowsShown(c.kind);
    ASSERT_EQ(before.size(), kShownApps);

    const SeedSpread older{.firstTime = 1700000000,
                           .firstApp = c.olderInShownApps ? 3000u : 100000u,
                           .apps = 5000,
                           .firstFriend = 400001,
                           .friends = 12};
    ASSERT_TRUE(Seed(c.kind, data, kHuge - small, older, "old "));
    stage.Turn();
    EXPECT_EQ(RowsShown(c.kind), before);
  });
}

INSTANTIATE_TEST_SUITE_P(Tabs, TabsStoreSize,
                         ::testing::Values(StoreCase{"Share", MsgKind::Share, 11, true},
                                           StoreCase{"Dynamic", MsgKind::Dynamic, 3, true},
                                           StoreCase{"MyShare", MsgKind::MyShare, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
