// A transaction that may sit inside another: the outermost one commits, an
// inner one only joins it (the seed sets the web hosts inside its own).
#pragma once

#include <sqlite3.h>

#include <optional>

#include "common/SqliteDb.h"

namespace ZelvoState {

class WorldTransaction {
 public:
  explicit WorldTransaction(ZelvoCommon::SqliteDb& db) {
    if (sqlite3_get_autocommit(db.Handle())) outer_.emplace(db);
  }
  bool Began() const { return !outer_ || outer_->Began(); }
  bool Commit() { return !outer_ || outer_->Commit(); }

 private:
  std::optional<ZelvoCommon::SqliteTransaction> outer_;
};

}  // namespace ZelvoState
