// The catalog rows a World has read, answered from memory while the database is
// as they were read. Hosted apps ask for an app's details one key at a time,
// several keys for every row they show; each would otherwise read the whole row
// from the file again.
#pragma once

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
  // Reads `appId`'s row into `row` (nothing: not in the catalog); false when
  // the database could not be read, which is not kept.
  using RowReader = std::function<bool(std::optional<AppInfo>& row)>;
  // The row of `appId`, read again only when the database may have changed
  // since it was kept; nothing when it is not in the catalog or cannot be read.
  std::optional<AppInfo> Row(ZelvoCommon::SqliteDb& db, std::uint32_t appId, const RowReader& read);

 private:
  // True when what is kept still holds; forgets it all when it may not.
  bool Current(ZelvoCommon::SqliteDb& db);

  // Enough for every app a page shows at once, small against the catalog.
  static constexpr std::size_t kRowsKept = 256;

  std::mutex lock_;
  std::unordered_map<std::uint32_t, std::optional<AppInfo>> rows_;
  // What the rows were read under: SQLite's count of commits by other
  // connections, and this connection's own count of rows changed.
  std::int64_t dataVersion_ = -1;
  std::int64_t ownChanges_ = -1;
};

}  // namespace ZelvoState
