// Schema versions: a store of version 1 (checked in, made by the build of that
// version: data/README.md) opens in this build with every record as it was; a
// store of version 3 loses the system messages' whole-table unread index and
// its journal's id sequence, and still counts, marks and journals right; a
// store of a newer version than this build knows is refused, byte for byte
// untouched.
#include <gtest/gtest.h>

#include "PushRelayTestSupport.h"
#include "PushctlCommand.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::PushRelayStore;

// The four lists and the JSON counts are run in-process through the pushctl verbs and joined into
// one string, so a single comparison covers every record and the counts. The order of the kinds is
// part of the result and must stay that of pushstore-v1.list. Text written to err is not part of
// the answer.
std::string Listed(PushRelayStore& store) {
  std::ostringstream out, err;
  for (const char* kind : {"system", "dynamic", "share", "myshare"}) {
    auto parsed = Pushctl::Parse({"list", kind});
    Pushctl::Run(std::get<Pushctl::Command>(parsed).verb, store, out, err);
  }
  Pushctl::Run(std::get<Pushctl::Command>(Pushctl::Parse({"counts", "--json"})).verb, store, out, err);
  return out.str();
}

// One integer a statement of its own answers on a connection of its own.
std::int64_t RawInt(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  // Stays -1 when the statement cannot be prepared or yields no row, which keeps a failed query
  // apart from a COUNT(*) of 0.
  std::int64_t value = -1;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    value = sqlite3_column_int64(statement, 0);
  // Finalized before the close, since sqlite3_close refuses a connection that still has
  // statements; finalizing a null statement does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// Reads the schema number through a read-only connection of its own, because PushRelayStore::Open
// would bring an older file up to date and hide the number it had. Without a row the answer is -1,
// which matches no version the tests expect.
std::int64_t UserVersion(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
  std::int64_t version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return version;
}

TEST(SchemaVersions, VersionOneStoreOpensWithEveryRecordAndIsBroughtUpToDate) {
  PushRelayTest::TempRoot root;
  const std::filesystem::path file = root.Data() / PushRelayStore::kFileName;
  // Works on a copy, as opening the store rewrites it and the checked-in file must stay at version
  // 1 for the next run.
  std::filesystem::copy_file(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.db", file);
  ASSERT_EQ(UserVersion(file), 1);
  {
    PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_FALSE(opened.setAside);
    // The reference text sits beside the checked-in store, so a record lost, altered or reordered
    // by the migration shows up as a difference here. This has to come before the changes below.
    EXPECT_EQ(Listed(*opened.store), StoreFaults::ReadAll(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.list"));
    // The migrated store takes changes as a new one does, its counts in step.
    EXPECT_TRUE(opened.store->MarkKindRead(MsgKind::Share));
    EXPECT_EQ(opened.store->UnreadCount(MsgKind::Share), 0u);
    // Counted before the post, so the check is on the step of one and does not depend on how many
    // messages the checked-in store holds.
    const DWORD systems = opened.store->MessageCount(MsgKind::System);
    ASSERT_TRUE(opened.store->PostSystem({.time = 1900000000, .title = "after"}));
    EXPECT_EQ(opened.store->MessageCount(MsgKind::System), systems + 1);
    EXPECT_TRUE(opened.store->Clear(MsgKind::Share));
    EXPECT_EQ(opened.store->MessageCount(MsgKind::Share), 0u);
  }
  // Read only after the block above has let go of the store, from the file itself rather than
  // through the object that migrated it.
  EXPECT_EQ(UserVersion(file), 4);
  EXPECT_EQ(StoreFaults::IntegrityCheck(file), "ok");
}

TEST(SchemaVersions, VersionThreeStoreDropsTheUnreadIndexAndTheJournalSequenceAndCountsRight) {
  PushRelayTest::TempRoot root;
  const std::filesystem::path file = root.Data() / PushRelayStore::kFileName;
  std::vector<DWORD> ids;
  {
    PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
    ASSERT_TRUE(opened.store) << opened.error;
    // Times rise with i, so m3 is the newest; the order of the unread list further down rests on
    // this. A failed post would put 0 into ids.
    for (DWORD i = 0; i < 4; ++i)
      ids.push_back(
          opened.store->PostSystem({.time = 1900000000 + i, .title = "m" + std::to_string(i)}).value_or(0));
    // Leaves three of four unread and adds the fifth journal row, after one for each post.
    ASSERT_TRUE(opened.store->MarkSystemRead(ids[0], true));
  }
  // What a build of version 3 left: the same tables with the index it kept,
  // and the journal with its own id sequence.
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // AUTOINCREMENT is what makes SQLite keep a sqlite_sequence row for the journal. SELECT *
    // copies by position, so the columns must stand in the order of change_journal. The rows are
    // copied before the old table is dropped, and since sqlite3_exec stops at the first error, the
    // version set last is reached only when everything before it worked.
    ASSERT_EQ(sqlite3_exec(
                  db,
                  "CREATE INDEX system_msg_by_unread ON system_msg(unread);"
                  "CREATE TABLE old_journal(id INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, "
                  "events INTEGER NOT NULL, app_id INTEGER NOT NULL DEFAULT 0, share_kind INTEGER NOT NULL "
                  "DEFAULT 0, third_key INTEGER NOT NULL DEFAULT 0, msg_id INTEGER NOT NULL DEFAULT 0, "
                  "description TEXT NOT NULL DEFAULT '', made_at INTEGER NOT NULL);"
                  "INSERT INTO old_journal SELECT * FROM change_journal; DROP TABLE change_journal;"
                  "ALTER TABLE old_journal RENAME TO change_journal; PRAGMA user_version = 3",
                  nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // These queries run before and after the upgrade: first to prove that the old shape is really
  // there, or the later zeros would prove nothing, then to see it gone.
  constexpr char kIndexKept[] = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'system_msg_by_unread'";
  constexpr char kJournalSequence[] = "SELECT COUNT(*) FROM sqlite_sequence WHERE name = 'change_journal'";
  constexpr char kJournalRows[] = "SELECT COUNT(*) FROM change_journal";
  ASSERT_EQ(RawInt(file, kIndexKept), 1);
  ASSERT_EQ(RawInt(file, kJournalSequence), 1);
  const std::int64_t journalRows = RawInt(file, kJournalRows);
  const std::int64_t newestJournalId = RawInt(file, "SELECT MAX(id) FROM change_journal");
  // Four posts and one read mark.
  ASSERT_EQ(journalRows, 5);
  {
    PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
    ASSERT_TRUE(opened.store) << opened.error;
    PushRelayStore& store = *opened.store;
    // The journal kept its rows, and a reader after the newest goes on hearing.
    EXPECT_EQ(store.LastJournalId(), newestJournalId);
    EXPECT_EQ(store.JournalAfter(0, 100).size(), static_cast<std::size_t>(journalRows));
    EXPECT_EQ(store.UnreadCount(MsgKind::System), 3u);
    EXPECT_EQ(store.MessageCount(MsgKind::System), 4u);
    EXPECT_TRUE(store.MarkSystemRead(ids[1], true));
    EXPECT_FALSE(store.MarkSystemRead(ids[1], true)) << "a message read already is no change";
    EXPECT_TRUE(store.MarkSystemRead(ids[0], false));
    // Three were unread; reading ids[1] makes two, and setting ids[0] back to unread makes three
    // again: m0, m2 and m3.
    EXPECT_EQ(store.UnreadCount(MsgKind::System), 3u);
    SystemMsgRecord* unread = nullptr;
    ASSERT_EQ(store.SystemList(0, true, &unread), 3u);
    // The list runs from newest to oldest, m3, m2, m0, so the message set back to unread comes
    // last.
    EXPECT_EQ(unread[2].msgId, ids[0]);
    store.FreeSystemList(unread);
    EXPECT_TRUE(store.MarkKindRead(MsgKind::System));
    EXPECT_EQ(store.UnreadCount(MsgKind::System), 0u);
    EXPECT_EQ(store.AllUnreadCount(), 0u);
    const std::vector<PushRelay::JournalEntry> heard = store.JournalAfter(newestJournalId, 100);
    ASSERT_EQ(heard.size(), 5u);  // two marks that changed, then the kind's three unread
    // New ids follow on without a gap although the sequence is gone: after journal id 5 the
    // changes get 6 to 10.
    for (std::size_t i = 0; i < heard.size(); ++i)
      EXPECT_EQ(heard[i].id, newestJournalId + 1 + std::int64_t(i));
  }
  EXPECT_EQ(UserVersion(file), 4);
  EXPECT_EQ(RawInt(file, kIndexKept), 0);
  // The answer has to be 0 and not -1: the sqlite_sequence table is still there, only without a
  // row for the journal.
  EXPECT_EQ(RawInt(file, kJournalSequence), 0);
  EXPECT_EQ(RawInt(file, "SELECT COUNT(*) FROM system_msg WHERE unread = 1"), 0);
  EXPECT_EQ(StoreFaults::IntegrityCheck(file), "ok");
}

TEST(SchemaVersions, NewerStoreIsRefusedWithAClearErrorAndLeftUntouched) {
  PushRelayTest::TempRoot root;
  const std::filesystem::path file = root.Data() / PushRelayStore::kFileName;
  std::filesystem::copy_file(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.db", file);
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // Leaving WAL mode puts the whole database into the one file, so comparing that file's bytes
    // covers all of its content. Version 9 is simply above the 4 this build knows.
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version = 9", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // Taken after the raw connection is closed and before the store is opened, so any difference
  // later comes from Open.
  const std::string bytes = StoreFaults::ReadAll(file);
  PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
  EXPECT_FALSE(opened.store);
  // Refusing is not the same as finding damage: a newer store must stay under its own name, where
  // the newer program will look for it.
  EXPECT_FALSE(opened.setAside);
  EXPECT_NE(opened.error.find("newer program (schema 9; this one knows 4)"), std::string::npos)
      << opened.error;
  EXPECT_EQ(StoreFaults::ReadAll(file), bytes) << "the newer store was changed";
  EXPECT_EQ(StoreFaults::SetAsideFiles(root.Data()), 0);
}

}  // namespace
