#include "AppRowCache.h"

#include "common/SqliteDb.h"

namespace ZelvoState {

AppRowCache::~AppRowCache() {
  sqlite3_finalize(dataVersionQuery_);
}

std::optional<std::int64_t> AppRowCache::DataVersion() {
  if (!dataVersionQuery_ &&
      sqlite3_prepare_v2(db_.Handle(), "PRAGMA data_version", -1, &dataVersionQuery_, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  std::optional<std::int64_t> version;
  if (sqlite3_step(dataVersionQuery_) == SQLITE_ROW) version = sqlite3_column_int64(dataVersionQuery_, 0);
  sqlite3_reset(dataVersionQuery_);
  return version;
}

bool AppRowCache::Current() {
  // Inside a transaction a row may yet be rolled back, and a rollback changes
  // neither count.
  if (!sqlite3_get_autocommit(db_.Handle())) {
    rows_.clear();
    return false;
  }
  // data_version moves when another connection (pushctl, the demo seeding, a
  // second host, another World of this process) commits; the change count when
  // this one writes anything, whichever of World's write paths it was.
  const std::optional<std::int64_t> version = DataVersion();
  const std::int64_t changes = sqlite3_total_changes64(db_.Handle());
  if (!version) {
    rows_.clear();
    return false;
  }
  if (*version != dataVersion_ || changes != ownChanges_) {
    rows_.clear();
    dataVersion_ = *version;
    ownChanges_ = changes;
  }
  return true;
}

std::optional<AppInfo> AppRowCache::Row(std::uint32_t appId, const RowReader& read) {
  std::lock_guard guard(lock_);
  const bool current = Current();
  if (current) {
    if (auto kept = rows_.find(appId); kept != rows_.end()) return kept->second;
  }
  std::optional<AppInfo> row;
  if (!read(row) || !current) return row;
  if (rows_.size() >= kRowsKept) rows_.erase(rows_.begin());
  rows_.emplace(appId, row);
  return row;
}

}  // namespace ZelvoState
