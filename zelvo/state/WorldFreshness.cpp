#include "WorldFreshness.h"

#include <atomic>

#include <zelvo/groundwork/KVRunLoop.h>

#include "common/SqliteDb.h"

namespace ZelvoState {

namespace {

// Commits of every World of the process, whichever connection made them: a
// World that looks once per turn sees another World's commit at once, as it
// would through data_version (the push store's connection shielding an app,
// a scenario writing through the host's world while the app reads its own).
std::atomic<std::uint64_t> processCommits{0};

int CountCommit(void*) {
  processCommits.fetch_add(1, std::memory_order_relaxed);
  return 0;  // let it commit
}

}  // namespace

WorldFreshness::WorldFreshness(ZelvoCommon::SqliteDb& db) : db_(db) {
  sqlite3_commit_hook(db_.Handle(), &CountCommit, nullptr);
}

WorldFreshness::~WorldFreshness() {
  sqlite3_commit_hook(db_.Handle(), nullptr, nullptr);
  sqlite3_finalize(dataVersionQuery_);
}

std::optional<std::int64_t> WorldFreshness::DataVersion() {
  if (!dataVersionQuery_ &&
      sqlite3_prepare_v2(db_.Handle(), "PRAGMA data_version", -1, &dataVersionQuery_, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  std::optional<std::int64_t> version;
  if (sqlite3_step(dataVersionQuery_) == SQLITE_ROW) version = sqlite3_column_int64(dataVersionQuery_, 0);
  sqlite3_reset(dataVersionQuery_);
  return version;
}

std::optional<std::uint64_t> WorldFreshness::Generation() {
  // A rollback changes none of the counts.
  if (!sqlite3_get_autocommit(db_.Handle())) {
    Forget();
    return std::nullopt;
  }
  const std::int64_t changes = sqlite3_total_changes64(db_.Handle());
  const std::uint64_t commits = processCommits.load(std::memory_order_relaxed);
  const std::uint64_t turn = oncePerTurn_ ? KVRunLoop::Instance().TurnNumber() : 0;
  const bool ownSide = looked_ && changes == ownChanges_ && commits == processCommits_;
  if (oncePerTurn_ && ownSide && turn == turn_) return generation_;

  const std::optional<std::int64_t> version = DataVersion();
  if (!version) {
    Forget();
    return std::nullopt;
  }
  if (!ownSide || *version != dataVersion_) {
    Forget();
    dataVersion_ = *version;
    ownChanges_ = changes;
    processCommits_ = commits;
  }
  looked_ = true;
  turn_ = turn;
  return generation_;
}

}  // namespace ZelvoState
