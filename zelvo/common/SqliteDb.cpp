#include "common/SqliteDb.h"

#include <algorithm>
#include <ctime>
#include <utility>

namespace ZelvoCommon {

namespace {

constexpr int kBusyAttempts = 50;
constexpr int kBusyPauseMs = 20;

bool IsCorruption(int rc) {
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

enum class Prepared { Ready, Corrupt, Failed };

// Another process may hold a lock for a moment (the busy handler waits for most
// of them); a statement that still finds the file busy is tried again a bounded
// number of times, so that a caller meets a busy store only after seconds.
int ExecRetrying(SqliteDb& db, const char* sql) {
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    rc = db.Exec(sql);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return rc;
    sqlite3_sleep(kBusyPauseMs);
  }
  return rc;
}

// The same for one statement, kept prepared: a transaction's begin and commit,
// parsed anew by each Exec, were a good part of what a small change cost.
int StepRetrying(SqliteDb& db, const char* sql) {
  int rc = SQLITE_OK;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    SqliteStatement statement = db.Prepare(sql);
    if (!statement) return db.LastErrorCode();
    rc = statement.Step();
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return rc;
    statement = SqliteStatement();
    sqlite3_sleep(kBusyPauseMs);
  }
  return rc;
}

Prepared PrepareDatabase(SqliteDb& db, const char* schemaSql, const char* upgradeSql, int schemaVersion,
                         bool wholeCheck, std::string* error) {
  auto fail = [&](int rc) {
    *error = db.LastError();
    return IsCorruption(rc) ? Prepared::Corrupt : Prepared::Failed;
  };
  // The version first, before anything is written: a file of a newer program
  // stays as it is, not even switched to WAL.
  std::optional<std::int64_t> version;
  for (int attempt = 0; attempt < kBusyAttempts && !version; ++attempt) {
    version = db.QueryInt("PRAGMA user_version");
    int rc = db.LastErrorCode();
    if (!version && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) return fail(rc);
    if (!version) sqlite3_sleep(kBusyPauseMs);
  }
  if (!version) return fail(db.LastErrorCode());
  if (*version > schemaVersion) {
    *error = "the database was written by a newer program (schema " + std::to_string(*version) +
             "; this one knows " + std::to_string(schemaVersion) + ") and is left as it is";
    return Prepared::Failed;
  }
  if (int rc = ExecRetrying(db, "PRAGMA journal_mode=WAL"); rc != SQLITE_OK) return fail(rc);
  // The check reads the whole file, its cost growing with the store. Only a
  // writer, which sets damage aside, pays it; a reader still fails on any
  // damaged page it reads, and its caller reports that failure.
  if (wholeCheck) {
    SqliteStatement check = db.Prepare("PRAGMA quick_check");
    if (!check) return fail(db.LastErrorCode());
    int rc = check.Step();
    if (rc != SQLITE_ROW) return fail(rc);
    if (check.Text(0) != "ok") {
      // The check's findings on one line, for the log.
      *error = std::string(check.Text(0));
      std::replace(error->begin(), error->end(), '\n', ' ');
      return Prepared::Corrupt;
    }
  }
  if (*version < schemaVersion) {
    // The schema and its stamp in one transaction: a program killed half-way
    // leaves the old version, made again whole at the next open. Every statement
    // of the schema is IF NOT EXISTS, so the same text makes a new file and
    // brings an older one up to date.
    if (int beginRc = ExecRetrying(db, "BEGIN IMMEDIATE"); beginRc != SQLITE_OK) return fail(beginRc);
    // A pragma takes no parameters; the version is this program's own number.
    std::string stamp = "PRAGMA user_version = " + std::to_string(schemaVersion);
    int schemaRc = db.Exec(schemaSql);
    if (schemaRc == SQLITE_OK && upgradeSql) schemaRc = db.Exec(upgradeSql);
    if (schemaRc == SQLITE_OK) schemaRc = db.Exec(stamp.c_str());
    if (schemaRc == SQLITE_OK) schemaRc = db.Exec("COMMIT");
    if (schemaRc != SQLITE_OK) {
      Prepared failed = fail(schemaRc);
      db.Exec("ROLLBACK");
      return failed;
    }
  } else if (int schemaRc = ExecRetrying(db, schemaSql); schemaRc != SQLITE_OK) {
    // A table a later build added without a new version is still made.
    return fail(schemaRc);
  }
  db.Exec("PRAGMA synchronous=NORMAL");
  // The checkpoint policy: SQLite copies the WAL into the database every 1000
  // pages; past a checkpoint the WAL file is cut back to this size, so that one
  // large change does not leave a large WAL behind.
  db.Exec("PRAGMA journal_size_limit = 4194304");
  return Prepared::Ready;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Moves the database and its WAL and shared-memory files to a name of their own,
// so that nothing of the damaged file is lost or read again.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file, std::string* error) {
  namespace fs = std::filesystem;
  std::string base = file.string() + ".corrupt-" + UtcStamp();
  fs::path aside = base;
  for (int n = 2; fs::exists(aside); ++n) aside = base + "-" + std::to_string(n);
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) {
    *error = "cannot move " + file.string() + " aside: " + ec.message();
    return std::nullopt;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = file.string() + suffix;
    if (fs::exists(companion)) fs::rename(companion, aside.string() + suffix, ec);
  }
  return aside;
}

}  // namespace

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  if (this != &other) {
    Release();
    statement_ = other.statement_;
    db_ = other.db_;
    slot_ = other.slot_;
    other.statement_ = nullptr;
  }
  return *this;
}

SqliteStatement::~SqliteStatement() {
  Release();
}

void SqliteStatement::Release() {
  sqlite3_stmt* statement = std::exchange(statement_, nullptr);
  if (!statement) return;
  if (db_)
    db_->Keep(statement, slot_);
  else
    sqlite3_finalize(statement);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty text is still a text.
  const char* bytes = text.data() ? text.data() : "";
  sqlite3_bind_text(statement_, index, bytes, static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  sqlite3_bind_null(statement_, index);
  return *this;
}

int SqliteStatement::Step() {
  if (!statement_) return SQLITE_MISUSE;
  if (db_ && db_->TransactionLost()) return SQLITE_ABORT;
  int rc = sqlite3_step(statement_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE && db_) db_->NoteFailure(rc);
  return rc;
}

bool SqliteStatement::Run() {
  int rc;
  while ((rc = Step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string_view SqliteStatement::Text(int column) const {
  auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (!bytes) return {};
  return {bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column))};
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::unique_ptr<SqliteDb> SqliteDb::Open(const std::filesystem::path& file, std::string* error,
                                         SqliteThreads threads) {
  sqlite3* db = nullptr;
  const int locking = threads == SqliteThreads::OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | locking, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 0);
  // Another process (the command line) may hold the write lock for a moment.
  sqlite3_busy_timeout(db, 5000);
  return std::unique_ptr<SqliteDb>(new SqliteDb(db));
}

SqliteDb::~SqliteDb() {
  for (auto& [sql, statement] : idle_) sqlite3_finalize(statement);  // null ones are no-ops
  sqlite3_close(db_);
}

void SqliteDb::Keep(sqlite3_stmt* statement, sqlite3_stmt** slot) {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  std::lock_guard<std::mutex> hold(idleLock_);
  if (slot && !*slot) {
    *slot = statement;
    return;
  }
  const std::string_view text = sqlite3_sql(statement);
  auto kept = idle_.find(text);
  if (kept == idle_.end()) {
    idle_.emplace(std::string(text), statement);
  } else if (!kept->second) {
    kept->second = statement;
  } else {
    sqlite3_finalize(statement);  // one of the same text is kept already
  }
}

bool SqliteDb::TransactionLost() {
  if (!inTransaction_ || !sqlite3_get_autocommit(db_)) return false;
  if (failure_.empty()) failure_ = "the change was undone after an error";
  return true;
}

int SqliteDb::Exec(const char* sql) {
  if (TransactionLost()) return SQLITE_ABORT;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) NoteFailure(rc);
  return rc;
}

SqliteStatement SqliteDb::Prepare(const char* sql) {
  {
    std::lock_guard<std::mutex> hold(idleLock_);
    if (auto kept = idle_.find(std::string_view(sql)); kept != idle_.end() && kept->second)
      return SqliteStatement(std::exchange(kept->second, nullptr), this, &kept->second);
  }
  sqlite3_stmt* statement = nullptr;
  if (int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
      rc != SQLITE_OK) {
    NoteFailure(rc);
    return SqliteStatement();
  }
  return SqliteStatement(statement, this);
}

void SqliteDb::NoteFailure(int rc) {
  if (!failure_.empty()) return;
  const char* message = sqlite3_errmsg(db_);
  // The connection's message belongs to its last call; when that is not the
  // failure's own, the code's text is still right.
  failure_ = sqlite3_errcode(db_) == rc && message ? message : sqlite3_errstr(rc);
}

std::optional<std::int64_t> SqliteDb::QueryInt(const char* sql) {
  SqliteStatement statement = Prepare(sql);
  if (!statement || statement.Step() != SQLITE_ROW) return std::nullopt;
  return statement.Int(0);
}

int SqliteDb::LastErrorCode() const {
  return sqlite3_errcode(db_);
}
std::string SqliteDb::LastError() const {
  return sqlite3_errmsg(db_);
}
std::int64_t SqliteDb::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}
int SqliteDb::Changes() const {
  return sqlite3_changes(db_);
}

bool SqliteDb::CopyTo(const std::filesystem::path& file, std::string* error) {
  sqlite3* target = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", db_, "main");
    if (backup) {
      rc = sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    } else {
      rc = sqlite3_errcode(target);
    }
  }
  if (rc != SQLITE_OK && error) *error = target ? sqlite3_errmsg(target) : sqlite3_errstr(rc);
  sqlite3_close(target);
  return rc == SQLITE_OK;
}

SqliteTransaction::SqliteTransaction(SqliteDb& db) : db_(db) {
  began_ = StepRetrying(db_, "BEGIN IMMEDIATE") == SQLITE_OK;
  db_.SetInTransaction(began_);
}

SqliteTransaction::~SqliteTransaction() {
  if (!began_ || done_) return;
  db_.SetInTransaction(false);
  // Nothing to roll back when SQLite already has.
  if (!sqlite3_get_autocommit(db_.Handle())) db_.Exec("ROLLBACK");
}

bool SqliteTransaction::Commit() {
  if (!began_ || done_) return false;
  done_ = true;
  if (db_.TransactionLost()) {
    db_.SetInTransaction(false);
    return false;
  }
  db_.SetInTransaction(false);
  if (StepRetrying(db_, "COMMIT") == SQLITE_OK) return true;
  if (!sqlite3_get_autocommit(db_.Handle())) db_.Exec("ROLLBACK");
  return false;
}

SqliteOpenResult OpenCheckedDatabase(const std::filesystem::path& file, const char* schemaSql,
                                     int schemaVersion, bool setAsideDamage, const char* upgradeSql,
                                     SqliteThreads threads) {
  SqliteOpenResult result;
  for (int attempt = 0; attempt < 2; ++attempt) {
    result.db = SqliteDb::Open(file, &result.error, threads);
    if (!result.db) return result;
    std::string reason;
    Prepared prepared = PrepareDatabase(*result.db, schemaSql, upgradeSql, schemaVersion, setAsideDamage, &reason);
    if (prepared == Prepared::Ready) return result;
    result.db.reset();
    if (prepared == Prepared::Failed || attempt > 0) {
      result.error = reason;
      return result;
    }
    result.damage = reason;
    if (!setAsideDamage) {
      result.error = "it is damaged (" + reason + ")";
      return result;
    }
    result.setAside = SetAside(file, &result.error);
    if (!result.setAside) return result;
  }
  return result;
}

}  // namespace ZelvoCommon
