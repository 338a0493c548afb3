// Schema versions: a store of version 1 (checked in, made by the build of that
// version: data/README.md) opens in this build with every record as it was; a
// store of a newer version than this build knows is refused, byte for byte
// untouched.
#include <gtest/gtest.h>

#include "PushRelayTestSupport.h"
#include "PushctlCommand.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::PushRelayStore;

std::string Listed(PushRelayStore& store) {
  std::ostringstream out, err;
  for (const char* kind : {"system", "dynamic", "share", "myshare"}) {
    auto parsed = Pushctl::Parse({"list", kind});
    Pushctl::Run(std::get<Pushctl::Command>(parsed).verb, store, out, err);
  }
  Pushctl::Run(std::get<Pushctl::Command>(Pushctl::Parse({"counts", "--json"})).verb, store, out, err);
  return out.str();
}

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
  std::filesystem::copy_file(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.db", file);
  ASSERT_EQ(UserVersion(file), 1);
  {
    PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_FALSE(opened.setAside);
    EXPECT_EQ(Listed(*opened.store), StoreFaults::ReadAll(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.list"));
    // The migrated store takes changes as a new one does, its counts in step.
    EXPECT_TRUE(opened.store->MarkKindRead(MsgKind::Share));
    EXPECT_EQ(opened.store->UnreadCount(MsgKind::Share), 0u);
    const DWORD systems = opened.store->MessageCount(MsgKind::System);
    ASSERT_TRUE(opened.store->PostSystem({.time = 1900000000, .title = "after"}));
    EXPECT_EQ(opened.store->MessageCount(MsgKind::System), systems + 1);
    EXPECT_TRUE(opened.store->Clear(MsgKind::Share));
    EXPECT_EQ(opened.store->MessageCount(MsgKind::Share), 0u);
  }
  EXPECT_EQ(UserVersion(file), 3);
  EXPECT_EQ(StoreFaults::IntegrityCheck(file), "ok");
}

TEST(SchemaVersions, NewerStoreIsRefusedWithAClearErrorAndLeftUntouched) {
  PushRelayTest::TempRoot root;
  const std::filesystem::path file = root.Data() / PushRelayStore::kFileName;
  std::filesystem::copy_file(std::filesystem::path(STOREFAULTS_DATA) / "pushstore-v1.db", file);
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA user_version = 9", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const std::string bytes = StoreFaults::ReadAll(file);
  PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
  EXPECT_FALSE(opened.store);
  EXPECT_FALSE(opened.setAside);
  EXPECT_NE(opened.error.find("newer program (schema 9; this one knows 3)"), std::string::npos) << opened.error;
  EXPECT_EQ(StoreFaults::ReadAll(file), bytes) << "the newer store was changed";
  EXPECT_EQ(StoreFaults::SetAsideFiles(root.Data()), 0);
}

}  // namespace
