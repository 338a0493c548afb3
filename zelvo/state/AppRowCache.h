// The catalog rows a World has read, answered from memory while the database is
// as they were read. Hosted apps ask for an app's details one key at a time,
// several keys for every row they show; each would otherwise read the whole row
// from the file again.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "ZelvoState.h"

namespace ZelvoCommon {
class SqliteDb;
}

namespace ZelvoState {

class AppRowCache {
 public:
  // `db` outlives the cache.
  explicit AppRowCache(ZelvoCommon::SqliteDb& db) : db_(db) {}
  ~AppRowCache();
  AppRowCache(const AppRowCache&) = delete;
  AppRowCache& operator=(const AppRowCache&) = delete;

  // Reads `appId`'s row into `row` (nothing: not in the catalog); false when
  // the database could not be read, which is not kept.
  using RowReader = std::function<bool(std::optional<AppInfo>& row)>;
  // The row of `appId`, read again only when the database may have changed
  // since it was kept; nothing when it is not in the catalog or cannot be read.
  std::optional<AppInfo> Row(std::uint32_t appId, const RowReader& read);

 private:
  // True when what is kept still holds; forgets it all when it may not.
  bool Current();
  std::optional<std::int64_t> DataVersion();

  // Enough for every app a page shows at once, small against the catalog.
  static constexpr std::size_t kRowsKept = 256;

  ZelvoCommon::SqliteDb& db_;
  // Its own statement: asked before every answer, it skips the connection's
  // shared pool of statements.
  sqlite3_stmt* dataVersionQuery_ = nullptr;
  std::mutex lock_;
  std::unordered_map<std::uint32_t, std::optional<AppInfo>> rows_;
  // What the rows were read under: SQLite's count of commits by other
  // connections, and this connection's own count of rows changed.
  std::int64_t dataVersion_ = -1;
  std::int64_t ownChanges_ = -1;
};

}  // namespace ZelvoState
