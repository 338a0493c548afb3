// Four processes posting, reading, marking read and deleting at once, a fifth
// (this one) watching the journal: no operation meets a busy or locked store,
// every change reaches the watcher once and in order, and the counts agree with
// the rows.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "ChangeRelay.h"
#include "PushRelayTestSupport.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::PushRelayStore;

std::vector<PushCommand> g_heard;
void Heard(const PushCommand* command) {
  g_heard.push_back(*command);
}

std::int64_t RawCount(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t count = -1;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
    count = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return count;
}

TEST(ConcurrentWriters, NoBusyErrorNoLostOrRepeatedChangeAndCountsAgree) {
  const std::uint64_t seed = StoreFaults::Seed("ConcurrentWriters");
  const int writers = 4;
  // 10^4 operations in all in a normal run, 10^4 each in a stress run.
  const int operations = StoreFaults::Count(2500, 10000);
  PushRelayTest::TempRoot root;
  const std::filesystem::path data = root.Data();

  // The writers start on a store that does not exist yet: they make it together.
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    children.push_back(StoreFaults::Spawn({StoreFaults::Writer(), "mix", data.string(), std::to_string(seed + w),
                                           std::to_string(operations)},
                                          root.Path() / ("writer" + std::to_string(w) + ".out")));
    ASSERT_GT(children.back(), 0);
  }

  PushRelayStore::OpenResult opened = PushRelayStore::Open(data);
  ASSERT_TRUE(opened.store) << opened.error;
  PushRelayStore& store = *opened.store;
  PushRelayTest::ManualLoop loop;
  g_heard.clear();
  std::int64_t firstId = 0;
  {
    PushRelay::ChangeRelay relay(store, &loop);
    relay.Add(&Heard, 0, 0, ~0u, ~0u);
    // Where the hearing began: the writers are already at work, so the store's
    // newest row may have moved on since.
    firstId = relay.LastHandedOut();
    int running = writers;
    std::vector<int> codes(writers, -3);
    while (running > 0) {
      loop.PollOnce(20);
      loop.RunPosted();
      for (int w = 0; w < writers; ++w) {
        if (codes[w] != -3) continue;
        int status = 0;
        if (waitpid(children[w], &status, WNOHANG) == children[w]) {
          codes[w] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          --running;
        }
      }
    }
    relay.Drain();
    for (int w = 0; w < writers; ++w) {
      const std::string said = StoreFaults::ReadAll(root.Path() / ("writer" + std::to_string(w) + ".out"));
      std::printf("[ConcurrentWriters] writer %d: %s", w, said.c_str());
      EXPECT_EQ(codes[w], 0) << "writer " << w << " met failures: " << said;
      EXPECT_NE(said.find("failures=0 busy=0"), std::string::npos) << said;
    }
  }

  // Every row journaled after the watch began was heard once, in order: as many
  // as the journal's ids advanced, and the last of them the journal's own.
  const std::int64_t lastId = store.LastJournalId();
  EXPECT_EQ(static_cast<std::int64_t>(g_heard.size()), lastId - firstId);
  std::vector<PushRelay::JournalEntry> tail = store.JournalAfter(lastId - 1000, 1000);
  ASSERT_LE(tail.size(), g_heard.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const PushCommand& heard = g_heard[g_heard.size() - tail.size() + i];
    ASSERT_EQ(std::memcmp(&heard, &tail[i].command, sizeof heard), 0) << "journal row " << tail[i].id;
  }

  const std::filesystem::path file = data / PushRelayStore::kFileName;
  EXPECT_EQ(StoreFaults::IntegrityCheck(file), "ok");
  EXPECT_EQ(store.MessageCount(MsgKind::System), RawCount(file, "SELECT COUNT(*) FROM system_msg"));
  EXPECT_EQ(store.UnreadCount(MsgKind::System), RawCount(file, "SELECT COUNT(*) FROM system_msg WHERE unread"));
  EXPECT_EQ(store.MessageCount(MsgKind::Dynamic), RawCount(file, "SELECT COUNT(*) FROM group_item WHERE box = 1"));
  EXPECT_EQ(store.UnreadCount(MsgKind::Share),
            RawCount(file, "SELECT COUNT(*) FROM group_item WHERE box = 2 AND unread"));
  EXPECT_EQ(store.AllUnreadCount(), RawCount(file,
                                             "SELECT (SELECT COUNT(*) FROM system_msg WHERE unread) + "
                                             "(SELECT COUNT(*) FROM group_item WHERE unread)"));
  std::printf("[ConcurrentWriters] %d writers x %d operations; %zu changes heard by the watcher\n", writers,
              operations, g_heard.size());
}

}  // namespace
