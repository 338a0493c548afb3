// Whether what a World read from its database may still be answered from
// memory. Hosted apps ask the world the same few questions (an app's details,
// one key at a time; a friend's record, several times for every row they show);
// each would otherwise read the rows from the file again.
//
// What was read stays good while this connection has changed nothing, no World
// of this process has committed, and no other connection (pushctl, the demo
// seeding, a second host) has committed, which SQLite's data_version tells.
// Asking data_version begins and ends a read transaction, file locks and all,
// so a World used from the run loop may ask it once per turn of the loop
// instead of at every answer (LookOncePerTurn): a commit of another process is
// then seen from the next turn.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace ZelvoCommon {
class SqliteDb;
}

namespace ZelvoState {

class WorldFreshness {
 public:
  // `db` outlives this object.
  explicit WorldFreshness(ZelvoCommon::SqliteDb& db);
  ~WorldFreshness();
  WorldFreshness(const WorldFreshness&) = delete;
  WorldFreshness& operator=(const WorldFreshness&) = delete;

  // The generation of the database as this connection sees it: what was read
  // under one generation holds while it is still the generation. Nothing when
  // nothing read now may be kept (inside a transaction, whose rows may yet be
  // rolled back; the version cannot be read).
  std::optional<std::uint64_t> Generation();

  void LookOncePerTurn(bool onceAPerTurn) { oncePerTurn_ = onceAPerTurn; }
  bool LooksOncePerTurn() const { return oncePerTurn_; }

 private:
  std::optional<std::int64_t> DataVersion();
  void Forget() { ++generation_; looked_ = false; }

  ZelvoCommon::SqliteDb& db_;
  // Its own statement: asked so often, it skips the connection's shared pool.
  sqlite3_stmt* dataVersionQuery_ = nullptr;
  bool oncePerTurn_ = false;
  std::uint64_t generation_ = 1;
  // What the generation was taken under: SQLite's count of other connections'
  // commits, this connection's count of rows changed, the process's count of
  // World commits, and the run loop's turn.
  bool looked_ = false;
  std::int64_t dataVersion_ = -1;
  std::int64_t ownChanges_ = -1;
  std::uint64_t processCommits_ = 0;
  std::uint64_t turn_ = 0;
};

}  // namespace ZelvoState
