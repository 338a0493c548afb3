// A store of 10^5 messages of each kind (10^4 outside a stress run): every store function answers with the
// same records as on the small store it grew from (the added messages are older
// and read, so that the answers stay the same), the WAL stays bounded, and after
// deleting them the file is reused rather than grown, and a vacuum shrinks it.
#include <gtest/gtest.h>

#include "PushRelayTestSupport.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::GroupBox;
using PushRelay::PushRelayStore;

// Every answer the app's calls give, as text; the limits are within the small
// store's sizes, so that the added old messages stay out of them.
std::string Answers(PushRelayStore& store) {
  std::ostringstream out;
  for (bool unread : {false, true}) {
    SystemMsgRecord* list = nullptr;
    DWORD count = store.SystemList(5, unread, &list);
    for (DWORD i = 0; i < count; ++i) out << "system " << list[i].msgId << " " << list[i].time << " " << list[i].title << "\n";
    store.FreeSystemList(list);
  }
  for (GroupBox box : {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare}) {
    for (bool unread : {false, true}) {
      if (box == GroupBox::MyShare && unread) continue;
      MsgGroupRecord* groups = nullptr;
      DWORD count = store.GroupList({.box = box, .groupLimit = 3, .itemLimit = 3, .unreadOnly = unread}, &groups);
      for (DWORD g = 0; g < count; ++g)
        out << "group " << static_cast<DWORD>(box) << " " << groups[g].word1 << " " << groups[g].word2 << " "
            << groups[g].itemCount << "\n";
      store.FreeGroupList(box, groups);
    }
  }
  for (DWORD app : {2001u, 2003u, 2005u, 2011u}) {
    MsgGroupRecord* groups = nullptr;
    DWORD count = store.GroupList({.box = GroupBox::Dynamic, .appId = app}, &groups);
    out << "app " << app << " dynamic " << (count ? groups[0].itemCount : 0) << " unread "
        << store.UnreadDynamicCountForApp(app) << " shielded " << store.IsShielded(app) << "\n";
    store.FreeGroupList(GroupBox::Dynamic, groups);
    groups = nullptr;
    count = store.MyShareGroupForApp(app, 1, 0, nullptr, &groups);
    out << "app " << app << " myshare " << (count ? groups[0].itemCount : 0) << "\n";
    store.FreeGroupList(GroupBox::MyShare, groups);
  }
  out << "unread " << store.AllUnreadCount() << "\n";
  return out.str();
}

// n old, read messages of each kind, in batches of one transaction each.
void AddOld(PushRelayStore& store, int n) {
  constexpr int kBatch = 5000;
  for (int from = 0; from < n; from += kBatch) {
    ASSERT_TRUE(store.InBatch([&] {
      for (int i = from; i < std::min(n, from + kBatch); ++i) {
        const DWORD time = 1500000000 + static_cast<DWORD>(i);
        const DWORD app = 50000 + static_cast<DWORD>(i % 100);
        const std::string text = "old " + std::to_string(i);
        PushRelay::SystemPost system;
        system.title = text;
        system.time = time;
        system.unread = false;
        PushRelay::DynamicPost dynamic;
        dynamic.appId = app;
        dynamic.time = time;
        dynamic.text = text;
        dynamic.unread = false;
        PushRelay::SharePost share;
        share.appId = app;
        share.friendId = 10001;
        share.time = time;
        share.words = text;
        share.unread = false;
        PushRelay::SharePost mine = share;
        mine.mine = true;
        if (!store.PostSystem(system) || store.PostDynamic(dynamic) != PushRelay::PostOutcome::Posted ||
            store.PostShare(share) != PushRelay::PostOutcome::Posted ||
            store.PostShare(mine) != PushRelay::PostOutcome::Posted)
          return false;
      }
      return true;
    })) << store.LastFailure();
  }
}

// The database's size as its pages count it, whether they are in the file yet
// or still in the WAL.
std::int64_t Pages(PushRelayStore& store) {
  return store.Database().QueryInt("PRAGMA page_count").value_or(-1);
}

std::uintmax_t SizeOf(const std::filesystem::path& file) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

void ClearOld(PushRelayStore& store) {
  // The old messages go as a user deletes them: app by app, kind by kind; the
  // system messages by their ids.
  SystemMsgRecord* list = nullptr;
  DWORD count = store.SystemList(0, false, &list);
  std::vector<std::pair<DWORD, DWORD>> old;
  for (DWORD i = 0; i < count; ++i)
    if (list[i].time < 1600000000) old.emplace_back(list[i].msgId, list[i].time);
  store.FreeSystemList(list);
  ASSERT_TRUE(store.InBatch([&] {
    for (auto [id, time] : old)
      if (!store.DeleteSystem(id, time)) return false;
    for (DWORD app = 50000; app < 50100; ++app) {
      if (!store.DeleteDynamic(app, 0)) return false;
      for (GroupBox box : {GroupBox::Share, GroupBox::MyShare}) {
        MsgGroupRecord* groups = nullptr;
        DWORD found = store.GroupList({.box = box, .itemLimit = 1, .appId = app}, &groups);
        DWORD time = found ? (box == GroupBox::Share ? ShareItems(groups[0])[0].time : MyShareItems(groups[0])[0].time) : 0;
        store.FreeGroupList(box, groups);
        if (!time || !store.DeleteShareGroup(box, app, time)) return false;
      }
    }
    return true;
  })) << store.LastFailure();
}

TEST(StoreScale, HundredThousandOfEachKindAnswerAsTheSmallStoreAndTheFileIsReused) {
  // 10^4 of each kind in a normal run, 10^5 in a stress run.
  const int n = StoreFaults::Count(10000, 100000);
  PushRelayTest::TempRoot root;
  std::filesystem::copy_file(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.db",
                             root.Data() / PushRelayStore::kFileName);
  PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
  ASSERT_TRUE(opened.store) << opened.error;
  PushRelayStore& store = *opened.store;
  const std::filesystem::path file = root.Data() / PushRelayStore::kFileName;
  const std::string small = Answers(store);
  const DWORD smallSystem = store.MessageCount(MsgKind::System);

  AddOld(store, n);
  const std::int64_t grown = Pages(store);
  const std::uintmax_t wal = SizeOf(file.string() + "-wal");
  EXPECT_EQ(store.MessageCount(MsgKind::System), smallSystem + n);
  EXPECT_EQ(store.MessageCount(MsgKind::MyShare), 5u + n);
  EXPECT_EQ(Answers(store), small);
  // The checkpoint policy: past a checkpoint the WAL is cut back, whatever one
  // transaction made it grow to.
  EXPECT_LE(wal, 16u << 20) << "the WAL grew to " << wal;

  ClearOld(store);
  EXPECT_EQ(Answers(store), small);
  EXPECT_EQ(store.MessageCount(MsgKind::System), smallSystem);
  AddOld(store, n);
  EXPECT_LE(Pages(store), grown + grown / 10) << "deleted messages' pages were not reused";
  ClearOld(store);
  PushRelay::StoreBackup::VacuumResult vacuum = PushRelay::StoreBackup::Vacuum(store);
  ASSERT_TRUE(vacuum.ok) << vacuum.error;
  const std::uintmax_t pageSize = static_cast<std::uintmax_t>(store.Database().QueryInt("PRAGMA page_size").value_or(0));
  // What stays is the small store and the journal's last rows.
  EXPECT_LT(SizeOf(file), pageSize * static_cast<std::uintmax_t>(grown) / 4) << "the vacuum did not shrink the file";
  EXPECT_EQ(SizeOf(file.string() + "-wal"), 0u);
  EXPECT_EQ(Answers(store), small);
  std::printf("[StoreScale] %d of each kind: %jd pages, WAL at most %ju bytes; after deleting and a vacuum %ju bytes\n",
              n, static_cast<std::intmax_t>(grown), wal, SizeOf(file));
}

}  // namespace
