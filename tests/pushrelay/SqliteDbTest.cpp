// The connection's kept statements: one for each text, handed out again reset
// and without the bindings of its last use, whichever of two in use at once
// comes back first.
#include "common/SqliteDb.h"

#include <gtest/gtest.h>

#include <utility>

#include "PushRelayTestSupport.h"

namespace {

using ZelvoCommon::SqliteDb;
using ZelvoCommon::SqliteStatement;

int LiveStatements(sqlite3* db) {
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) ++count;
  return count;
}

TEST(SqliteDbStatements, OneOfEachTextIsKeptWhicheverComesBackFirst) {
  constexpr char kSql[] = "SELECT ?1";
  for (const bool keptOneBackFirst : {true, false}) {
    SCOPED_TRACE(keptOneBackFirst ? "the kept one back first" : "the new one back first");
    PushRelayTest::TempRoot root;
    std::unique_ptr<SqliteDb> db = SqliteDb::Open(root.Data() / "statements.db", nullptr);
    ASSERT_TRUE(db);
    { SqliteStatement first = db->Prepare(kSql); }
    ASSERT_EQ(LiveStatements(db->Handle()), 1);
    {
      SqliteStatement kept = db->Prepare(kSql);
      SqliteStatement extra = db->Prepare(kSql);
      ASSERT_TRUE(kept && extra);
      kept.Bind(1, 7);
      extra.Bind(1, 8);
      EXPECT_EQ(LiveStatements(db->Handle()), 2);
      // Moved before it goes back: the move takes its place among the idle ones along.
      SqliteStatement moved(std::move(keptOneBackFirst ? kept : extra));
      moved = SqliteStatement();
      (keptOneBackFirst ? extra : kept) = SqliteStatement();
    }
    EXPECT_EQ(LiveStatements(db->Handle()), 1) << "one kept, the other finalized";
    for (int use = 0; use < 2; ++use) {
      SqliteStatement again = db->Prepare(kSql);
      ASSERT_EQ(again.Step(), SQLITE_ROW);
      EXPECT_TRUE(again.IsNull(0)) << "no binding of an earlier use is left, use " << use;
      again.Reset();
      again.Bind(1, 9);
      ASSERT_EQ(again.Step(), SQLITE_ROW);
      EXPECT_EQ(again.Int(0), 9);
      EXPECT_EQ(LiveStatements(db->Handle()), 1) << "the kept one is handed out, use " << use;
    }
  }
}

}  // namespace
