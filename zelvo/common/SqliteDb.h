// A thin owner of one SQLite connection and its prepared statements. Values only
// ever reach SQL as bound parameters; statement texts are constants of this
// library.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ZelvoCommon {

class SqliteDb;

class SqliteStatement {
 public:
  SqliteStatement() = default;
  // `slot`: the connection's place for an idle statement of this text
  // (null: looked up by its text when it is given back).
  SqliteStatement(sqlite3_stmt* statement, SqliteDb* db, sqlite3_stmt** slot = nullptr)
      : statement_(statement), db_(db), slot_(slot) {}
  SqliteStatement(SqliteStatement&& other) noexcept
      : statement_(other.statement_), db_(other.db_), slot_(other.slot_) {
    other.statement_ = nullptr;
  }
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();

  explicit operator bool() const { return statement_ != nullptr; }

  // Parameters are numbered from 1, as in the statement text (?1, ?2, ...).
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindNull(int index);

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Steps to the end; true when the statement finished without error.
  bool Run();
  void Reset();

  std::int64_t Int(int column) const;
  // The column's bytes; valid until the next Step or Reset.
  std::string_view Text(int column) const;
  bool IsNull(int column) const;

 private:
  void Release();

  sqlite3_stmt* statement_ = nullptr;
  SqliteDb* db_ = nullptr;
  sqlite3_stmt** slot_ = nullptr;
};

// Who may use a connection. Shared: any thread, SQLite locking around every
// call. OneThread: a single thread at a time (the UI thread), with no lock
// taken for each step and column read.
enum class SqliteThreads { Shared, OneThread };

class SqliteDb {
 public:
  // Opens (creating) the file; nothing is read yet, so a corrupt file opens too.
  static std::unique_ptr<SqliteDb> Open(const std::filesystem::path& file, std::string* error,
                                        SqliteThreads threads = SqliteThreads::Shared);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Runs constant SQL without parameters; the SQLite result code.
  int Exec(const char* sql);
  // A statement of constant SQL; one released before is reused, reset.
  SqliteStatement Prepare(const char* sql);
  // A single integer result of constant SQL, or nothing on an error.
  std::optional<std::int64_t> QueryInt(const char* sql);

  // Writes the whole database as this connection sees it (its WAL included) to a
  // new file; false with the reason when that fails.
  bool CopyTo(const std::filesystem::path& file, std::string* error);

  // SQLite's words for the first statement that failed since ClearFailure, ""
  // when none did. Unlike LastError, a later statement that succeeds (the
  // rollback after a failed write) does not put them out of reach.
  const std::string& Failure() const { return failure_; }
  void ClearFailure() { failure_.clear(); }
  void NoteFailure(int rc);
  // Set while a SqliteTransaction is open. After some errors (a full disk) SQLite
  // rolls the whole transaction back by itself; statements after that would each
  // commit on their own, so they are refused until the transaction ends.
  void SetInTransaction(bool inTransaction) { inTransaction_ = inTransaction; }
  bool TransactionLost();

  int LastErrorCode() const;
  std::string LastError() const;
  std::int64_t LastInsertId() const;
  int Changes() const;
  sqlite3* Handle() const { return db_; }

 private:
  friend class SqliteStatement;
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  // Keeps a released statement for the next Prepare of its text, or finalizes it;
  // `slot` is its text's place among the idle ones, when known.
  void Keep(sqlite3_stmt* statement, sqlite3_stmt** slot);

  sqlite3* db_;
  std::string failure_;
  bool inTransaction_ = false;
  // Released statements, one for each text (null while it is in use): preparing
  // is most of what the store's small queries cost. Found by the text as the
  // caller has it, and never removed, so that taking and giving one back
  // allocates nothing; a statement taken from here goes back to its place
  // without a second search.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  std::mutex idleLock_;
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle_;
};

// BEGIN IMMEDIATE on construction, ROLLBACK unless Commit was called. Beginning
// and committing wait for another process's lock (the busy timeout), and try a
// bounded number of times more, before they report the store busy.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteDb& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  bool Began() const { return began_; }
  bool Commit();

 private:
  SqliteDb& db_;
  bool began_ = false;
  bool done_ = false;
};

// A database file that must hold one database: opened in WAL mode, checked
// (quick check), its schema made and stamped with its version. A file stamped
// with a newer version than schemaVersion is refused, unchanged. A damaged file is
// moved aside, untouched and with its WAL and shared-memory files, under a name of
// its own ("<file>.corrupt-<UTC time>"), and an empty database is made in its place;
// unless `setAsideDamage` is false (a reader): then the damage is only reported,
// and the whole-file check is left to the writers (a damaged page the reader
// reads fails that read).
struct SqliteOpenResult {
  std::unique_ptr<SqliteDb> db;                   // null when nothing could be opened
  std::optional<std::filesystem::path> setAside;  // where a damaged file went
  std::string damage;                             // what was wrong with it, on one line
  std::string error;                              // why db is null
};
// `upgradeSql`, when given, runs only while a file older than schemaVersion (or
// a new one) is brought up to it, in the same transaction as the schema: what
// must be made once from the rows a file already holds, such as totals.
SqliteOpenResult OpenCheckedDatabase(const std::filesystem::path& file, const char* schemaSql,
                                     int schemaVersion, bool setAsideDamage = true,
                                     const char* upgradeSql = nullptr,
                                     SqliteThreads threads = SqliteThreads::Shared);

}  // namespace ZelvoCommon
