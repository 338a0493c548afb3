#include "PushRelayStore.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "RecordText.h"
#include "RelayLog.h"

namespace PushRelay {

namespace {

// 1: the tables; 2: indexes of the unread rows, so that counting them reads only
// them; 3: the items by time, so that a list of the newest groups reads only
// their items, and each kind's message count kept in step by triggers; 4: the
// system messages' whole-table index of the unread flag dropped, since the
// partial index of the unread rows serves every query of it and each read mark
// wrote both, and the journal's id sequence dropped (see kUpgrade).
constexpr int kSchemaVersion = 4;
// A process uses its store on its UI thread only (the command line and the
// notice daemon have no other): no lock around each statement's steps and reads.
constexpr ZelvoCommon::SqliteThreads kStoreThreads = ZelvoCommon::SqliteThreads::OneThread;
// The journal keeps at least this many rows; a reader further behind skips ahead.
constexpr int kJournalRows = 10000;
// The oldest rows go together once every this many ids, up to kJournalRows
// kept: a row trimmed with every change had each change write the journal's
// oldest page as well as its newest.
constexpr int kJournalTrimEvery = 64;

// The journal's columns, for the table and for making it again in kUpgrade.
#define PUSHRELAY_JOURNAL_COLUMNS                                                                  \
  "(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, events INTEGER NOT NULL, "                      \
  "app_id INTEGER NOT NULL DEFAULT 0, share_kind INTEGER NOT NULL DEFAULT 0, "                     \
  "third_key INTEGER NOT NULL DEFAULT 0, msg_id INTEGER NOT NULL DEFAULT 0, "                      \
  "description TEXT NOT NULL DEFAULT '', made_at INTEGER NOT NULL);"

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS system_msg(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time INTEGER NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  picture_url TEXT NOT NULL DEFAULT '',
  link_url TEXT NOT NULL DEFAULT '',
  app_id INTEGER NOT NULL DEFAULT 0,
  launch_param TEXT NOT NULL DEFAULT '',
  sub_kind INTEGER NOT NULL DEFAULT 1,
  action_kind INTEGER NOT NULL DEFAULT 1,
  unread INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS system_msg_by_time ON system_msg(time, id);
CREATE TABLE IF NOT EXISTS group_item(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  box INTEGER NOT NULL,
  app_id INTEGER NOT NULL,
  share_kind INTEGER NOT NULL DEFAULT 0,
  group_key TEXT NOT NULL DEFAULT '',
  time INTEGER NOT NULL,
  friend_id INTEGER NOT NULL DEFAULT 0,
  title TEXT NOT NULL DEFAULT '',
  text TEXT NOT NULL DEFAULT '',
  param TEXT NOT NULL DEFAULT '',
  picture_url TEXT NOT NULL DEFAULT '',
  app_name TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  unread INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS group_item_by_group ON group_item(box, app_id, share_kind, group_key, time);
CREATE INDEX IF NOT EXISTS group_item_by_unread ON group_item(box, unread);
CREATE TABLE IF NOT EXISTS shielded_app(
  app_id INTEGER PRIMARY KEY);
CREATE TABLE IF NOT EXISTS change_journal)sql" PUSHRELAY_JOURNAL_COLUMNS R"sql(
CREATE INDEX IF NOT EXISTS system_msg_unread ON system_msg(id) WHERE unread = 1;
CREATE INDEX IF NOT EXISTS group_item_unread ON group_item(box, app_id) WHERE unread = 1;
CREATE INDEX IF NOT EXISTS group_item_by_time ON group_item(box, time);
CREATE TABLE IF NOT EXISTS kind_total(
  kind INTEGER PRIMARY KEY,
  total INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS system_msg_counted AFTER INSERT ON system_msg BEGIN
  INSERT INTO kind_total(kind, total) VALUES (4, 1) ON CONFLICT(kind) DO UPDATE SET total = total + 1;
END;
CREATE TRIGGER IF NOT EXISTS system_msg_uncounted AFTER DELETE ON system_msg BEGIN
  UPDATE kind_total SET total = total - 1 WHERE kind = 4;
END;
CREATE TRIGGER IF NOT EXISTS group_item_counted AFTER INSERT ON group_item BEGIN
  INSERT INTO kind_total(kind, total) VALUES (NEW.box, 1) ON CONFLICT(kind) DO UPDATE SET total = total + 1;
END;
CREATE TRIGGER IF NOT EXISTS group_item_uncounted AFTER DELETE ON group_item BEGIN
  UPDATE kind_total SET total = total - 1 WHERE kind = OLD.box;
END;
)sql";

// When a store of an older build is brought up to this one: the totals counted
// once (builds before 3 kept none; from then on the triggers keep them), the
// index that 4 no longer keeps dropped, and the journal made again without its
// own id sequence, its rows and ids as they were. A journal row's id is one
// more than the newest row's, which is never deleted (only rows far behind it
// are), so ids still only grow; the sequence cost each change one more page
// written (the same one a post writes for the message's own id).
constexpr char kUpgrade[] = R"sql(
INSERT OR REPLACE INTO kind_total(kind, total) SELECT 4, COUNT(*) FROM system_msg;
INSERT OR REPLACE INTO kind_total(kind, total) SELECT box, COUNT(*) FROM group_item GROUP BY box;
DROP INDEX IF EXISTS system_msg_by_unread;
CREATE TABLE change_journal_made_again)sql" PUSHRELAY_JOURNAL_COLUMNS R"sql(
INSERT INTO change_journal_made_again(id, kind, events, app_id, share_kind, third_key, msg_id, description, made_at)
  SELECT id, kind, events, app_id, share_kind, third_key, msg_id, description, made_at FROM change_journal;
DROP TABLE change_journal;
ALTER TABLE change_journal_made_again RENAME TO change_journal;
DELETE FROM sqlite_sequence WHERE name = 'change_journal';
)sql";
#undef PUSHRELAY_JOURNAL_COLUMNS

// The system messages' kind in kind_total is their kind bit.
static_assert(ToNumber(PushKindBit::System) == 4);

// Both group-list statements take the same filter: ?1 box, ?2 unread only, ?3 app
// id, ?4 share kind, ?5 group key (each null for any).
#define PUSHRELAY_GROUP_FILTER                                                 \
  "WHERE box = ?1 AND (?2 = 0 OR unread = 1) AND (?3 IS NULL OR app_id = ?3) " \
  "AND (?4 IS NULL OR share_kind = ?4) AND (?5 IS NULL OR group_key = ?5) "

// The groups, newest first by their newest item; ?6 the group limit (-1 none).
constexpr char kGroupsSql[] =
    "SELECT app_id, share_kind, group_key, SUM(unread), COUNT(*) FROM group_item " PUSHRELAY_GROUP_FILTER
    "GROUP BY app_id, share_kind, group_key ORDER BY MAX(time) DESC, MAX(id) DESC LIMIT ?6";

// Their items, group by group and oldest first: the order of the group index, so
// that no sorting is needed.
constexpr char kGroupItemsSql[] =
    "SELECT id, app_id, share_kind, group_key, time, friend_id, title, text, param, picture_url, app_name, "
    "description, unread FROM group_item " PUSHRELAY_GROUP_FILTER
    "ORDER BY app_id, share_kind, group_key, time, id";

#undef PUSHRELAY_GROUP_FILTER

// A list of the newest groups reads the items newest first until it has seen
// its groups, then each group's items it keeps, all through indexes: a store of
// 10^5 items lists its first groups as fast as a small one. ?1 box, ?2 unread
// only; for one group also ?3 app id, ?4 share kind, ?5 group key.
constexpr char kNewestItemsSql[] =
    "SELECT app_id, share_kind, group_key, time, id FROM group_item WHERE box = ?1 AND (?2 = 0 OR unread = 1) "
    "ORDER BY time DESC, id DESC";
#define PUSHRELAY_ONE_GROUP \
  "WHERE box = ?1 AND app_id = ?3 AND share_kind = ?4 AND group_key = ?5 AND (?2 = 0 OR unread = 1) "
// Asked only of groups whose newest items have the same time: the newest id
// orders them.
constexpr char kOneGroupSql[] =
    "SELECT COALESCE(SUM(unread), 0), COUNT(*), MAX(id) FROM group_item " PUSHRELAY_ONE_GROUP;
#define PUSHRELAY_ITEM_COLUMNS                                                                             \
  "SELECT id, app_id, share_kind, group_key, time, friend_id, title, text, param, picture_url, app_name, " \
  "description, unread"
// The kept items of up to kGroupsPerRead groups in one statement: a statement
// run once per group pays its start, its end and a fresh buffer for every text
// column each time. ?1 box, ?2 unread only, ?6 the item limit (null: every
// item); group n's app id, share kind and key are ?(7 + 3n) to ?(9 + 3n), a
// null app id for a place no group takes. Each group reads through its index
// only the items from the limit's last one on (those of that item's time
// included), oldest first, groups in their order: the order of the loops,
// which the reader checks. Asked to, SQLite sorts them instead (a plan that
// does not give that order), at the cost of the sort.
// More at once saves little per read and makes the statement slower to prepare.
constexpr int kGroupsPerRead = 16;
constexpr int kKeptGroupFirstParam = 7;
std::string KeptGroupsItemsSql(bool dynamic, bool oldestKept, bool sorted) {
  std::string sql = "WITH kept(ord, app_id, share_kind, group_key) AS (VALUES ";
  for (int n = 0; n < kGroupsPerRead; ++n) {
    const int p = kKeptGroupFirstParam + 3 * n;
    sql += (n ? ", (" : "(") + std::to_string(n) + ", ?" + std::to_string(p) + ", ?" + std::to_string(p + 1) +
           ", ?" + std::to_string(p + 2) + ")";
  }
  sql +=
      ") SELECT g.id, g.app_id, g.share_kind, g.group_key, g.time, g.friend_id, g.title, g.text, g.param, "
      "g.picture_url, g.app_name, g.description, g.unread, ";
  if (dynamic)
    sql +=
        "(SELECT COUNT(*) FROM group_item INDEXED BY group_item_unread WHERE box = ?1 "
        "AND app_id = k.app_id AND unread = 1), ";
  const char* direction = oldestKept ? "" : " DESC";
  sql += std::string(
             "k.ord FROM kept AS k CROSS JOIN group_item AS g INDEXED BY group_item_by_group "
             "WHERE g.box = ?1 AND g.app_id = k.app_id AND g.share_kind = k.share_kind AND "
             "g.group_key = k.group_key AND (?2 = 0 OR g.unread = 1) AND g.time ") +
         (oldestKept ? "<=" : ">=") + " CASE WHEN ?6 IS NULL THEN " +
         (oldestKept ? "9223372036854775807" : "-1") +
         " ELSE COALESCE((SELECT t.time FROM group_item AS t INDEXED BY group_item_by_group "
         "WHERE t.box = ?1 AND t.app_id = k.app_id AND t.share_kind = k.share_kind AND t.group_key = k.group_key AND "
         "(?2 = 0 OR t.unread = 1) ORDER BY t.time" +
         direction + ", t.id" + direction + " LIMIT 1 OFFSET ?6 - 1), " +
         (oldestKept ? "9223372036854775807" : "-1") + ") END";
  if (sorted) sql += " ORDER BY k.ord, g.time, g.id";
  return sql;
}
// Each variant's text, built once.
const char* KeptGroupsItemsSqlFor(bool dynamic, bool oldestKept, bool sorted) {
  static const std::string texts[2][2] = {
      {KeptGroupsItemsSql(false, false, false), KeptGroupsItemsSql(false, false, true)},
      {KeptGroupsItemsSql(false, true, false), KeptGroupsItemsSql(false, true, true)}};
  static const std::string dynamicTexts[2] = {KeptGroupsItemsSql(true, false, false),
                                              KeptGroupsItemsSql(true, false, true)};
  return (dynamic ? dynamicTexts[sorted] : texts[oldestKept][sorted]).c_str();
}
// One group of an app: its items the list keeps, ?6 the limit and ?7 the offset.
constexpr char kOneGroupItemsSql[] =
    PUSHRELAY_ITEM_COLUMNS " FROM group_item " PUSHRELAY_ONE_GROUP "ORDER BY time, id LIMIT ?6 OFFSET ?7";
#undef PUSHRELAY_ITEM_COLUMNS
#undef PUSHRELAY_ONE_GROUP

// The columns of kGroupItemsSql and of the one-group item statements.
enum ItemColumn {
  kColId,
  kColAppId,
  kColShareKind,
  kColGroupKey,
  kColTime,
  kColFriendId,
  kColTitle,
  kColText,
  kColParam,
  kColPictureUrl,
  kColAppName,
  kColDescription,
  kColUnread,
  // The kept-groups statement for dynamic groups only: the app's unread count.
  kColAppUnread,
};

// ?1 box, ?2 app id, ?3 share kind or null, ?4 time (0: every group), ?5 1 when
// the group's first item is its oldest. The groups holding an item of that time,
// the one whose first item has that time first.
constexpr char kGroupsHoldingQuery[] = R"sql(
SELECT share_kind, group_key, CASE WHEN ?5 THEN MIN(time) ELSE MAX(time) END AS first_time
FROM group_item
WHERE box = ?1 AND app_id = ?2 AND (?3 IS NULL OR share_kind = ?3)
GROUP BY share_kind, group_key
HAVING ?4 = 0 OR SUM(time = ?4) > 0
ORDER BY first_time <> ?4, MAX(time) DESC, MAX(id) DESC
)sql";

// A system message's columns, in the order FillSystemRecord reads them.
#define PUSHRELAY_SYSTEM_COLUMNS                                                                       \
  "SELECT id, time, title, body, picture_url, link_url, app_id, launch_param, sub_kind, action_kind, " \
  "unread FROM system_msg "
constexpr char kSystemListSql[] =
    PUSHRELAY_SYSTEM_COLUMNS "WHERE ?1 = 0 OR unread = 1 ORDER BY time DESC, id DESC LIMIT ?2";
constexpr char kNewestSystemSql[] = PUSHRELAY_SYSTEM_COLUMNS "ORDER BY time DESC, id DESC LIMIT 1";
// ?1 the message, ?2 how many of the newest it must be among: fewer than ?2
// messages come before it in the list.
constexpr char kSystemAmongNewestSql[] = PUSHRELAY_SYSTEM_COLUMNS
    "AS m WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM system_msg AS n WHERE (n.time, n.id) > (m.time, m.id) "
    "LIMIT 1 OFFSET ?2 - 1)";
#undef PUSHRELAY_SYSTEM_COLUMNS

// List kinds, for checking that a list goes back to its own release function.
constexpr DWORD kSystemListKind = ToNumber(PushKindBit::System);

std::optional<GroupBox> KindBox(MsgKind kind) {
  switch (kind) {
    case MsgKind::Dynamic:
      return GroupBox::Dynamic;
    case MsgKind::Share:
      return GroupBox::Share;
    case MsgKind::MyShare:
      return GroupBox::MyShare;
    case MsgKind::System:
      break;
  }
  return std::nullopt;
}

std::int64_t BoxNumber(GroupBox box) {
  return static_cast<std::int64_t>(box);
}
PushKindBit BoxKindBit(GroupBox box) {
  return static_cast<PushKindBit>(box);
}

// A my-share record treats its oldest item as first; the others their newest.
bool FirstIsOldest(GroupBox box) {
  return box == GroupBox::MyShare;
}

// A group's header as the app's record has it; its items are set by the filler.
MsgGroupRecord GroupHeader(GroupBox box, std::int64_t appId, std::int64_t shareKind, std::int64_t unread,
                           size_t itemCount) {
  MsgGroupRecord header;
  std::memset(&header, 0, sizeof header);
  if (box == GroupBox::Dynamic) {
    header.recordKind = ToNumber(RecordKind::Dynamic);
    header.word1 = static_cast<DWORD>(appId);
    header.word2 = static_cast<DWORD>(unread);
  } else {
    header.recordKind = ToNumber(RecordKind::Share);
    header.word1 = static_cast<DWORD>(shareKind);
    header.word2 = static_cast<DWORD>(appId);
  }
  header.itemCount = static_cast<DWORD>(itemCount);
  return header;
}

// Every statement of a list reads one snapshot. Begun and committed through kept
// statements: a page's open reads its groups this way each time. Inside a
// caller's transaction the list reads that one.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(SqliteDb& db)
      : db_(db), own_(sqlite3_get_autocommit(db.Handle()) != 0 && db.Prepare("BEGIN").Run()) {}
  ~ReadSnapshot() {
    if (own_) db_.Prepare("COMMIT").Run();
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  SqliteDb& db_;
  bool own_;
};

// Each filler writes every byte of its record (the texts zero-filled), so a
// record needs no clearing first: the records have no bytes but their fields.
static_assert(sizeof(SystemMsgRecord) ==
              7 * sizeof(DWORD) + sizeof(SystemMsgRecord::title) + sizeof(SystemMsgRecord::body) +
                  sizeof(SystemMsgRecord::pictureUrl) + sizeof(SystemMsgRecord::linkUrl) +
                  sizeof(SystemMsgRecord::launchParam));
static_assert(sizeof(DynamicItemRecord) ==
              3 * sizeof(DWORD) + 2 * sizeof(WORD) + sizeof(DynamicItemRecord::title) +
                  sizeof(DynamicItemRecord::text) + sizeof(DynamicItemRecord::pushParam));
#define PUSHRELAY_SHARE_TEXTS(Record)                                                \
  (sizeof(Record::words) + sizeof(Record::shareParam) + sizeof(Record::pictureUrl) + \
   sizeof(Record::appName) + sizeof(Record::description))
static_assert(sizeof(ShareItemRecord) == 5 * sizeof(DWORD) + PUSHRELAY_SHARE_TEXTS(ShareItemRecord));
static_assert(sizeof(MyShareItemRecord) == 2 * sizeof(DWORD) + PUSHRELAY_SHARE_TEXTS(MyShareItemRecord));
#undef PUSHRELAY_SHARE_TEXTS

void FillSystemRecord(SystemMsgRecord& record, const SqliteStatement& row) {
  record.msgId = static_cast<DWORD>(row.Int(0));
  record.recordKind = ToNumber(RecordKind::System);
  record.unread = row.Int(10) ? 1 : 0;
  record.time = static_cast<DWORD>(row.Int(1));
  CopyText(record.title, row.Text(2));
  CopyText(record.body, row.Text(3));
  CopyText(record.pictureUrl, row.Text(4));
  CopyText(record.linkUrl, row.Text(5));
  record.appId = static_cast<DWORD>(row.Int(6));
  CopyText(record.launchParam, row.Text(7));
  record.subKind = static_cast<DWORD>(row.Int(8));
  record.actionKind = static_cast<DWORD>(row.Int(9));
}

void FillItem(DynamicItemRecord& item, const SqliteStatement& row) {
  item.itemId = static_cast<DWORD>(row.Int(kColId));
  item.appId = static_cast<DWORD>(row.Int(kColAppId));
  item.time = static_cast<DWORD>(row.Int(kColTime));
  CopyText(item.title, row.Text(kColTitle));
  CopyText(item.text, row.Text(kColText));
  CopyText(item.pushParam, row.Text(kColParam));
  item.state = row.Int(kColUnread) ? 1 : 0;
  item.reserved = 0;
}

template <class Item>
void FillShareFields(Item& item, const SqliteStatement& row) {
  item.time = static_cast<DWORD>(row.Int(kColTime));
  item.friendId = static_cast<DWORD>(row.Int(kColFriendId));
  CopyText(item.words, row.Text(kColText));
  CopyText(item.shareParam, row.Text(kColParam));
  CopyText(item.pictureUrl, row.Text(kColPictureUrl));
  CopyText(item.appName, row.Text(kColAppName));
  CopyText(item.description, row.Text(kColDescription));
}

void FillItem(ShareItemRecord& item, const SqliteStatement& row) {
  item.itemId = static_cast<DWORD>(row.Int(kColId));
  item.appId = static_cast<DWORD>(row.Int(kColAppId));
  item.unread = row.Int(kColUnread) ? 1 : 0;
  FillShareFields(item, row);
}

void FillItem(MyShareItemRecord& item, const SqliteStatement& row) {
  FillShareFields(item, row);
}

}  // namespace

PushRelayStore::OpenResult PushRelayStore::Open(const std::filesystem::path& dataDir, bool forWriting) {
  OpenResult result;
  std::error_code ec;
  std::filesystem::path file = dataDir / kFileName;
  if (!forWriting && !std::filesystem::exists(file, ec)) {
    result.error = "there is none yet";
    return result;
  }
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    result.error = "cannot make " + dataDir.string() + ": " + ec.message();
    return result;
  }
  SqliteOpenResult opened = OpenCheckedDatabase(file, kSchema, kSchemaVersion, forWriting, kUpgrade, kStoreThreads);
  result.damage = opened.damage;
  if (opened.setAside)
    RelayLog("push store: " + file.string() + " is damaged (" + opened.damage + "); kept as " +
             opened.setAside->string() + ", starting an empty store");
  else if (!opened.damage.empty() && forWriting)  // a reader's caller reports it
    RelayLog("push store: " + file.string() + " is damaged (" + opened.damage + ") and " + opened.error);
  if (!opened.db) {
    result.error = opened.error;
    // SQLite says only that it cannot open or write the file; the folder says why.
    if (::faccessat(AT_FDCWD, dataDir.c_str(), W_OK, AT_EACCESS) != 0)
      result.error = "the Data folder is read-only (" + opened.error + ")";
    return result;
  }
  result.setAside = opened.setAside;
  result.store.reset(new PushRelayStore(dataDir, std::move(opened.db)));
  return result;
}

PushRelayStore::PushRelayStore(std::filesystem::path dataDir, std::unique_ptr<SqliteDb> db)
    : dataDir_(std::move(dataDir)), db_(std::move(db)), files_(dataDir_ / kFileName) {
  files_.Remember();
}

void PushRelayStore::NoteFailure() {
  if (!db_->Failure().empty()) lastFailure_ = db_->Failure();
}

void PushRelayStore::ClearFailure() {
  lastFailure_.clear();
  if (db_) db_->ClearFailure();
}

bool PushRelayStore::Reopen(const std::string& why) {
  filesFoundInPlace_ = filesQuiet_ = false;
  // What the WAL holds goes into the database first, so that the WAL file left at
  // the path (the old connection removes it as it closes, when it is the last)
  // holds nothing a new database could take for its own.
  db_->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  db_.reset();
  // Files were mended: the signal file is looked up at its path again too.
  CloseSignalFile();
  SqliteOpenResult opened = OpenCheckedDatabase(files_.Database(), kSchema, kSchemaVersion, true, kUpgrade,
                                                 kStoreThreads);
  if (!opened.db) {
    lastFailure_ = "cannot open " + files_.Database().string() + " again: " + opened.error;
    RelayLog("push store: " + why + "; " + lastFailure_);
    // The old connection is gone; a later change tries again.
    return false;
  }
  db_ = std::move(opened.db);
  files_.Remember();
  RelayLog("push store: " + why);
  return true;
}

void PushRelayStore::SetFolderWatch(int inotifyFd) {
  folderWatchFd_ = inotifyFd;
  // What happened before the watch began is not in it.
  filesFoundInPlace_ = false;
}

void PushRelayStore::FilesMayHaveMoved() {
  filesFoundInPlace_ = false;
  // The signal file may be among them: the next commit opens it at its path.
  CloseSignalFile();
  EnsureFilesInPlace();
}

bool PushRelayStore::EnsureFilesInPlace() {
  if (!db_) return Reopen("the store's connection is opened again");
  // Whatever moved since the last check is an event the watch holds until its
  // watcher reads it, and the watcher has the files checked when it does: one
  // question to the watch answers for the look at every file.
  if (int unread = 0; filesFoundInPlace_ && ::ioctl(folderWatchFd_, FIONREAD, &unread) == 0 && unread == 0) {
    filesQuiet_ = true;
    return true;
  }
  filesFoundInPlace_ = filesQuiet_ = false;
  const std::string file = files_.Database().string();
  switch (files_.Check()) {
    case StoreFiles::State::InPlace:
      filesFoundInPlace_ = folderWatchFd_ >= 0;
      return true;
    case StoreFiles::State::FolderGone:
      lastFailure_ = "the Data folder " + dataDir_.string() + " is gone";
      return false;
    case StoreFiles::State::WalGone:
      return Reopen(file + "-wal was deleted under the store; its changes are kept in the database");
    case StoreFiles::State::FileGone: {
      std::string error;
      db_->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
      if (!db_->CopyTo(files_.Database(), &error)) {
        lastFailure_ = file + " was deleted and cannot be written again: " + error;
        return false;
      }
      return Reopen(file + " was deleted while open; written again from the open store");
    }
    case StoreFiles::State::FileOther: {
      std::string error;
      std::string aside = file + ".replaced-" + std::to_string(Now());
      db_->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
      if (!db_->CopyTo(aside, &error)) {
        lastFailure_ =
            "another file took the place of " + file + ", and the open store cannot be kept aside: " + error;
        return false;
      }
      return Reopen("another file took the place of " + file + "; the open store's content is kept as " +
                    aside);
    }
  }
  return false;
}

PushRelayStore::~PushRelayStore() {
  CloseSignalFile();
  std::lock_guard lock(listsMutex_);
  for (auto& [list, kind] : liveLists_) std::free(list);
}

DWORD PushRelayStore::Now() const {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// ---- changes and the journal ----

bool PushRelayStore::InBatch(const std::function<bool()>& body) {
  ClearFailure();
  if (!EnsureFilesInPlace()) return false;
  SqliteTransaction transaction(*db_);
  if (!transaction.Began()) {
    NoteFailure();
    return false;
  }
  ++batchDepth_;
  batchChanged_ = false;
  bool ok = body();
  --batchDepth_;
  if (!ok) return false;
  if (!transaction.Commit()) {
    NoteFailure();
    return false;
  }
  if (batchChanged_) Committed();
  return true;
}

bool PushRelayStore::Notify(const PushCommand& command) {
  return Change([&] {
    Journal(static_cast<PushKindBit>(command.kind), command.events, command.appId, command.shareKind,
            command.thirdKey, command.msgId);
    return true;
  });
}

// A change in which any statement failed is undone whole, even when the change
// went on past the failure: SQLite undoes only the failed statement (a journal
// row not written, a read cut short), and committing the rest would store a
// change its listeners never hear of, or half a change.
bool PushRelayStore::Change(const std::function<bool()>& change) {
  changeJournaled_ = false;
  lastJournaledId_ = 0;
  if (batchDepth_ == 0) ClearFailure();
  if (batchDepth_ > 0) {
    // Inside a batch each change is a savepoint: one that changes nothing, fails or
    // cannot be journaled is undone alone; the batch commits or rolls back whole.
    db_->ClearFailure();
    bool ok = db_->Exec("SAVEPOINT change") == SQLITE_OK;
    if (ok && change() && changeJournaled_ && db_->Failure().empty()) {
      db_->Exec("RELEASE change");
      batchChanged_ = true;
      return true;
    }
    NoteFailure();
    if (ok) db_->Exec("ROLLBACK TO change; RELEASE change");
    return false;
  }
  if (!EnsureFilesInPlace()) return false;
  SqliteTransaction transaction(*db_);
  if (!transaction.Began()) {
    NoteFailure();
    return false;
  }
  if (!change() || !changeJournaled_ || !db_->Failure().empty()) {
    NoteFailure();
    return false;
  }
  if (!transaction.Commit()) {
    NoteFailure();
    return false;
  }
  // Every journal row of a change outside a batch is committed with it.
  Committed(lastJournaledId_);
  return true;
}

void PushRelayStore::Journal(PushKindBit kind, DWORD events, DWORD appId, DWORD shareKind, DWORD thirdKey,
                             DWORD msgId, std::string_view description) {
  SqliteStatement insert = db_->Prepare(
      "INSERT INTO change_journal(kind, events, app_id, share_kind, third_key, msg_id, description, made_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  insert.Bind(1, ToNumber(kind))
      .Bind(2, events)
      .Bind(3, appId)
      .Bind(4, shareKind)
      .Bind(5, thirdKey)
      .Bind(6, msgId)
      .Bind(7, description)
      .Bind(8, Now());
  if (!insert.Run()) return;
  changeJournaled_ = true;
  lastJournaledId_ = db_->LastInsertId();
  if (lastJournaledId_ % kJournalTrimEvery != 0) return;
  SqliteStatement trim = db_->Prepare("DELETE FROM change_journal WHERE id <= ?1");
  trim.Bind(1, lastJournaledId_ - kJournalRows).Run();
}

void PushRelayStore::CloseSignalFile() {
  if (signalFd_ >= 0) ::close(signalFd_);
  signalFd_ = -1;
}

void PushRelayStore::Committed(std::int64_t journaledId) {
  // The folder watch of every process hears this file being written. It stays
  // open from one commit to the next (opening and closing it cost each commit
  // more than the write), and is opened again at its path once it was deleted
  // or replaced under this store.
  // A quiet folder watch at the change's start answers for the signal file too.
  const bool quiet = std::exchange(filesQuiet_, false);
  if (struct stat st{}; signalFd_ >= 0 && !quiet && (::fstat(signalFd_, &st) != 0 || st.st_nlink == 0))
    CloseSignalFile();
  if (signalFd_ < 0) signalFd_ = ::open((dataDir_ / kSignalFileName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (signalFd_ >= 0) {
    // The last journal id, always 20 digits and written over the old ones: a
    // file truncated and written again makes some file systems flush it at
    // close, which cost each commit milliseconds.
    // Journal ids are never negative.
    char text[21];
    auto digits = static_cast<std::uint64_t>(journaledId ? journaledId : LastJournalId());
    for (int at = 19; at >= 0; --at, digits /= 10) text[at] = static_cast<char>('0' + digits % 10);
    text[20] = '\n';
    [[maybe_unused]] ssize_t written = ::pwrite(signalFd_, text, sizeof text, 0);
  }
  if (changeListener_) changeListener_();
}

std::int64_t PushRelayStore::LastJournalId() {
  return db_->QueryInt("SELECT COALESCE(MAX(id), 0) FROM change_journal").value_or(0);
}

std::vector<JournalEntry> PushRelayStore::JournalAfter(std::int64_t id, int maxEntries) {
  std::vector<JournalEntry> entries;
  SqliteStatement select = db_->Prepare(
      "SELECT id, kind, events, app_id, share_kind, third_key, msg_id, description FROM change_journal "
      "WHERE id > ?1 ORDER BY id LIMIT ?2");
  select.Bind(1, id).Bind(2, maxEntries);
  while (select.Step() == SQLITE_ROW) {
    JournalEntry entry;
    entry.id = select.Int(0);
    entry.command.kind = static_cast<DWORD>(select.Int(1));
    entry.command.events = static_cast<DWORD>(select.Int(2));
    entry.command.appId = static_cast<DWORD>(select.Int(3));
    entry.command.shareKind = static_cast<DWORD>(select.Int(4));
    entry.command.thirdKey = static_cast<DWORD>(select.Int(5));
    entry.command.msgId = static_cast<DWORD>(select.Int(6));
    entry.description = select.Text(7);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// ---- posting ----

std::optional<DWORD> PushRelayStore::PostSystem(const SystemPost& post) {
  if (post.subKind < 1 || post.subKind > 3 || post.actionKind < 1 || post.actionKind > 3) return std::nullopt;
  DWORD id = 0;
  DWORD time = post.time ? post.time : Now();
  bool ok = Change([&] {
    SqliteStatement insert = db_->Prepare(
        "INSERT INTO system_msg(time, title, body, picture_url, link_url, app_id, launch_param, sub_kind, "
        "action_kind, unread) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.Bind(1, time)
        .Bind(2, post.title)
        .Bind(3, post.body)
        .Bind(4, post.pictureUrl)
        .Bind(5, post.linkUrl)
        .Bind(6, post.appId)
        .Bind(7, post.launchParam)
        .Bind(8, post.subKind)
        .Bind(9, post.actionKind)
        .Bind(10, post.unread ? 1 : 0);
    if (!insert.Run()) return false;
    id = static_cast<DWORD>(db_->LastInsertId());
    Journal(PushKindBit::System, ToNumber(PushEventBit::New), post.appId, 0, time, id);
    return true;
  });
  if (!ok) return std::nullopt;
  return id;
}

PostOutcome PushRelayStore::PostDynamic(const DynamicPost& post) {
  if (!post.passesShield && IsShielded(post.appId)) return PostOutcome::Shielded;
  DWORD time = post.time ? post.time : Now();
  bool ok = Change([&] {
    SqliteStatement insert = db_->Prepare(
        "INSERT INTO group_item(box, app_id, time, title, text, param, unread) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.Bind(1, BoxNumber(GroupBox::Dynamic))
        .Bind(2, post.appId)
        .Bind(3, time)
        .Bind(4, post.title)
        .Bind(5, post.text)
        .Bind(6, post.pushParam)
        .Bind(7, post.unread ? 1 : 0);
    if (!insert.Run()) return false;
    Journal(PushKindBit::Dynamic, ToNumber(PushEventBit::New), post.appId);
    return true;
  });
  return ok ? PostOutcome::Posted : PostOutcome::Failed;
}

PostOutcome PushRelayStore::PostShare(const SharePost& post) {
  if (post.shareKind != 1 && post.shareKind != 2) return PostOutcome::Refused;
  GroupBox box = post.mine ? GroupBox::MyShare : GroupBox::Share;
  DWORD time = post.time ? post.time : Now();
  bool ok = Change([&] {
    // A share kind 1 group gathers every share of the app. A friend's share of kind 2
    // carries its own picture and texts and stands alone; the user's own shares of
    // kind 2 gather by their description.
    SqliteStatement insert = db_->Prepare(
        "INSERT INTO group_item(box, app_id, share_kind, group_key, time, friend_id, text, param, "
        "picture_url, "
        "app_name, description, unread) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    std::string groupKey = post.shareKind == 2 && post.mine ? post.description : std::string();
    insert.Bind(1, BoxNumber(box))
        .Bind(2, post.appId)
        .Bind(3, post.shareKind)
        .Bind(4, groupKey)
        .Bind(5, time)
        .Bind(6, post.friendId)
        .Bind(7, post.words)
        .Bind(8, post.shareParam)
        .Bind(9, post.pictureUrl)
        .Bind(10, post.appName)
        .Bind(11, post.description)
        .Bind(12, post.unread && !post.mine ? 1 : 0);
    if (!insert.Run()) return false;
    std::int64_t itemId = db_->LastInsertId();
    if (post.shareKind == 2 && !post.mine) {
      groupKey = "share:" + std::to_string(itemId);
      SqliteStatement key = db_->Prepare("UPDATE group_item SET group_key = ?1 WHERE id = ?2");
      if (!key.Bind(1, groupKey).Bind(2, itemId).Run()) return false;
    }
    SqliteStatement first = db_->Prepare(
        "SELECT CASE WHEN ?5 THEN MIN(time) ELSE MAX(time) END FROM group_item "
        "WHERE box = ?1 AND app_id = ?2 AND share_kind = ?3 AND group_key = ?4");
    first.Bind(1, BoxNumber(box))
        .Bind(2, post.appId)
        .Bind(3, post.shareKind)
        .Bind(4, groupKey)
        .Bind(5, FirstIsOldest(box) ? 1 : 0);
    if (first.Step() != SQLITE_ROW) return false;
    Journal(BoxKindBit(box), ToNumber(PushEventBit::New), post.appId, post.shareKind,
            static_cast<DWORD>(first.Int(0)), 0, post.description);
    return true;
  });
  return ok ? PostOutcome::Posted : PostOutcome::Failed;
}

// ---- counts ----

DWORD PushRelayStore::CountOf(const char* sql, std::optional<std::int64_t> box) {
  ClearFailure();
  SqliteStatement count = db_->Prepare(sql);
  if (box) count.Bind(1, *box);
  if (count.Step() != SQLITE_ROW) {
    NoteFailure();
    return 0;
  }
  return static_cast<DWORD>(count.Int(0));
}

// The totals the triggers keep: a count that reads one row, whatever the store's size.
DWORD PushRelayStore::MessageCount(MsgKind kind) {
  constexpr char kTotal[] = "SELECT COALESCE((SELECT total FROM kind_total WHERE kind = ?1), 0)";
  if (kind == MsgKind::System) return CountOf(kTotal, ToNumber(PushKindBit::System));
  std::optional<GroupBox> box = KindBox(kind);
  if (!box) return 0;
  return CountOf(kTotal, BoxNumber(*box));
}

DWORD PushRelayStore::UnreadCount(MsgKind kind) {
  if (kind == MsgKind::System) return CountOf("SELECT COUNT(*) FROM system_msg WHERE unread = 1");
  std::optional<GroupBox> box = KindBox(kind);
  if (!box) return 0;
  return CountOf("SELECT COUNT(*) FROM group_item WHERE box = ?1 AND unread = 1", BoxNumber(*box));
}

bool PushRelayStore::HasUnread(MsgKind kind) {
  if (kind == MsgKind::System) return CountOf("SELECT EXISTS (SELECT 1 FROM system_msg WHERE unread = 1)") != 0;
  std::optional<GroupBox> box = KindBox(kind);
  if (!box) return false;
  return CountOf("SELECT EXISTS (SELECT 1 FROM group_item WHERE box = ?1 AND unread = 1)", BoxNumber(*box)) != 0;
}

DWORD PushRelayStore::AllUnreadCount() {
  return CountOf(
      "SELECT (SELECT COUNT(*) FROM system_msg WHERE unread = 1) + (SELECT COUNT(*) FROM group_item WHERE "
      "unread = 1)");
}

std::optional<MsgCountsRecord> PushRelayStore::AllCounts() {
  // Each column as MessageCount or UnreadCount asks it, in MsgKind order: one
  // statement takes the WAL's read lock once for all eight.
  constexpr char kAll[] =
      "SELECT COALESCE((SELECT total FROM kind_total WHERE kind = ?1), 0), "
      "COALESCE((SELECT total FROM kind_total WHERE kind = ?2), 0), "
      "COALESCE((SELECT total FROM kind_total WHERE kind = ?3), 0), "
      "COALESCE((SELECT total FROM kind_total WHERE kind = ?4), 0), "
      "(SELECT COUNT(*) FROM group_item WHERE box = ?1 AND unread = 1), "
      "(SELECT COUNT(*) FROM group_item WHERE box = ?2 AND unread = 1), "
      "(SELECT COUNT(*) FROM system_msg WHERE unread = 1), "
      "(SELECT COUNT(*) FROM group_item WHERE box = ?4 AND unread = 1)";
  ClearFailure();
  SqliteStatement counts = db_->Prepare(kAll);
  counts.Bind(1, BoxNumber(GroupBox::Dynamic))
      .Bind(2, BoxNumber(GroupBox::Share))
      .Bind(3, static_cast<std::int64_t>(ToNumber(PushKindBit::System)))
      .Bind(4, BoxNumber(GroupBox::MyShare));
  if (counts.Step() != SQLITE_ROW) {
    NoteFailure();
    return std::nullopt;
  }
  MsgCountsRecord record{};
  for (int i = 0; i < 4; ++i) {
    record.total[i] = static_cast<DWORD>(counts.Int(i));
    record.unread[i] = static_cast<DWORD>(counts.Int(4 + i));
  }
  return record;
}

DWORD PushRelayStore::UnreadDynamicCountForApp(DWORD appId) {
  SqliteStatement count =
      db_->Prepare("SELECT COUNT(*) FROM group_item WHERE box = ?1 AND app_id = ?2 AND unread = 1");
  count.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId);
  return count.Step() == SQLITE_ROW ? static_cast<DWORD>(count.Int(0)) : 0;
}

bool PushRelayStore::IsShielded(DWORD appId) {
  SqliteStatement select = db_->Prepare("SELECT 1 FROM shielded_app WHERE app_id = ?1");
  select.Bind(1, appId);
  return select.Step() == SQLITE_ROW;
}

// ---- lists ----

void* PushRelayStore::Allocate(size_t bytes, DWORD listKind, bool zeroed) {
  void* list = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  if (!list) return nullptr;
  std::lock_guard lock(listsMutex_);
  liveLists_.emplace(list, listKind);
  return list;
}

bool PushRelayStore::Release(void* list, DWORD listKind) {
  if (!list) return true;
  {
    std::lock_guard lock(listsMutex_);
    auto it = liveLists_.find(list);
    if (it == liveLists_.end() || it->second != listKind) {
      // Freeing it here would corrupt memory the other release function owns, or
      // free it twice; keeping it costs only its bytes.
      RelayLog("push store: a list was handed to the wrong release function, or twice; kept");
      return false;
    }
    liveLists_.erase(it);
  }
  std::free(list);
  return true;
}

bool PushRelayStore::FreeSystemList(SystemMsgRecord* list) {
  return Release(list, kSystemListKind);
}

bool PushRelayStore::FreeGroupList(GroupBox box, MsgGroupRecord* list) {
  return Release(list, static_cast<DWORD>(box));
}

DWORD PushRelayStore::SystemList(DWORD limit, bool unreadOnly, SystemMsgRecord** out) {
  if (!out) return 0;
  ClearFailure();
  // The list is filled where it is handed out, each record written once. A
  // page's limit is room enough (reserved, not written: no count is asked
  // first); without one, the kind's total (kept by the triggers) is. Should more
  // rows come (a post in between, a total another program edited), the list
  // grows rather than leave any out.
  constexpr DWORD kRoomAtOnce = 1000;
  size_t capacity = limit ? std::min(limit, kRoomAtOnce) : MessageCount(MsgKind::System);
  if (!lastFailure_.empty()) return 0;
  SqliteStatement select = db_->Prepare(kSystemListSql);
  select.Bind(1, unreadOnly ? 1 : 0).Bind(2, limit ? std::int64_t{limit} : -1);
  SystemMsgRecord* list = nullptr;
  size_t count = 0;
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW) {
    if (count == capacity) {
      capacity = std::max<size_t>(capacity * 2, 16);
      auto* grown = static_cast<SystemMsgRecord*>(
          Allocate(capacity * sizeof(SystemMsgRecord), kSystemListKind, /*zeroed=*/false));
      if (!grown) break;
      if (list) std::memcpy(grown, list, count * sizeof(SystemMsgRecord));
      Release(list, kSystemListKind);
      list = grown;
    } else if (!list) {
      list = static_cast<SystemMsgRecord*>(
          Allocate(capacity * sizeof(SystemMsgRecord), kSystemListKind, /*zeroed=*/false));
      if (!list) break;
    }
    FillSystemRecord(list[count++], select);
  }
  // A read that failed part-way hands out nothing rather than a list with
  // messages missing.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) NoteFailure();
  if (rc != SQLITE_DONE || count == 0) {
    Release(list, kSystemListKind);
    return 0;
  }
  *out = list;
  return static_cast<DWORD>(count);
}

void PushRelayStore::BindGroupFilter(SqliteStatement& statement, const GroupQuery& query) {
  statement.Bind(1, BoxNumber(query.box)).Bind(2, query.unreadOnly ? 1 : 0);
  if (query.appId) statement.Bind(3, *query.appId);
  if (query.shareKind) statement.Bind(4, *query.shareKind);
  if (query.groupKey) statement.Bind(5, *query.groupKey);
}

PushRelayStore::GroupListStatements PushRelayStore::GroupListSql() {
  return {kGroupsSql, kGroupItemsSql};
}

template <class Item>
DWORD PushRelayStore::FillGroups(const GroupQuery& query, MsgGroupRecord** out) {
  if (query.groupLimit && !query.appId && !query.shareKind && !query.groupKey)
    return FillNewestGroups<Item>(query, out);
  // Which of a group's items (in time order) the list keeps, and where they go.
  struct Span {
    size_t total;
    size_t skip;
    size_t kept;
    size_t firstSlot;
    size_t seen = 0;
  };
  std::vector<MsgGroupRecord> headers;
  std::vector<Span> spans;
  std::map<std::tuple<std::int64_t, std::int64_t, std::string>, size_t> positions;

  ClearFailure();
  ReadSnapshot snapshot(*db_);
  size_t slots = 0;
  for (const ListedGroup& group : ListedGroups(query)) {
    // The item limit keeps what the app's record keeps: the oldest items of a
    // my-share group, the newest of the others.
    auto total = static_cast<size_t>(group.count);
    size_t kept = query.itemLimit ? std::min<size_t>(total, query.itemLimit) : total;
    headers.push_back(GroupHeader(query.box, group.appId, group.shareKind, group.unread, kept));
    spans.push_back({total, FirstIsOldest(query.box) ? 0 : total - kept, kept, slots});
    slots += kept;
    positions.emplace(std::make_tuple(group.appId, group.shareKind, group.groupKey), headers.size() - 1);
  }
  if (headers.empty()) return 0;

  // One block: the groups, then every item; each group points at its run of items.
  size_t headerBytes = headers.size() * sizeof(MsgGroupRecord);
  static_assert(sizeof(MsgGroupRecord) % alignof(Item) == 0);
  auto* block =
      static_cast<std::byte*>(Allocate(headerBytes + slots * sizeof(Item), static_cast<DWORD>(query.box)));
  if (!block) return 0;
  auto* list = reinterpret_cast<MsgGroupRecord*>(block);
  auto* items = reinterpret_cast<Item*>(block + headerBytes);
  for (size_t g = 0; g < headers.size(); ++g) {
    list[g] = headers[g];
    list[g].items = items + spans[g].firstSlot;
  }

  // The block is zeroed: a slot no row fills stays zero.
  int rc = SQLITE_DONE;
  if (query.groupLimit) {
    // A few groups: each reads only the items it keeps.
    SqliteStatement rows = db_->Prepare(kOneGroupItemsSql);
    for (const auto& [keys, index] : positions) {
      const Span& span = spans[index];
      rows.Bind(1, BoxNumber(query.box)).Bind(2, query.unreadOnly ? 1 : 0);
      rows.Bind(3, std::get<0>(keys)).Bind(4, std::get<1>(keys)).Bind(5, std::get<2>(keys));
      rows.Bind(6, static_cast<std::int64_t>(span.kept)).Bind(7, static_cast<std::int64_t>(span.skip));
      // The limit keeps the rows to the group's slots.
      for (size_t ordinal = 0; (rc = rows.Step()) == SQLITE_ROW;) FillItem(items[span.firstSlot + ordinal++], rows);
      if (rc != SQLITE_DONE) break;
      rows.Reset();
    }
  } else {
    SqliteStatement rows = db_->Prepare(kGroupItemsSql);
    BindGroupFilter(rows, query);
    while ((rc = rows.Step()) == SQLITE_ROW) {
      auto it = positions.find(
          std::make_tuple(rows.Int(kColAppId), rows.Int(kColShareKind), std::string(rows.Text(kColGroupKey))));
      if (it == positions.end()) continue;
      Span& span = spans[it->second];
      size_t ordinal = span.seen++;
      if (ordinal < span.skip || ordinal >= span.skip + span.kept) continue;
      FillItem(items[span.firstSlot + ordinal - span.skip], rows);
    }
  }
  if (rc != SQLITE_DONE) {
    NoteFailure();
    Release(block, static_cast<DWORD>(query.box));
    return 0;
  }
  *out = list;
  return static_cast<DWORD>(headers.size());
}

std::vector<PushRelayStore::ListedGroup> PushRelayStore::ListedGroups(const GroupQuery& query) {
  std::vector<ListedGroup> groups;
  SqliteStatement select = db_->Prepare(kGroupsSql);
  BindGroupFilter(select, query);
  select.Bind(6, query.groupLimit ? std::int64_t{query.groupLimit} : -1);
  int rc;
  while ((rc = select.Step()) == SQLITE_ROW)
    groups.push_back({select.Int(0), select.Int(1), std::string(select.Text(2)), select.Int(3), select.Int(4)});
  if (rc != SQLITE_DONE) {
    NoteFailure();
    groups.clear();
  }
  return groups;
}

std::vector<PushRelayStore::ListedGroup> PushRelayStore::NewestGroups(const GroupQuery& query) {
  struct Candidate {
    ListedGroup group;
    std::int64_t newestTime, newestId;
  };
  std::vector<Candidate> candidates;
  std::set<std::tuple<std::int64_t, std::int64_t, std::string>> seen;
  // Items newest first: a group's first item is its newest. Past the last
  // group the list keeps, the items of that same time may still bring groups
  // that tie with it; an older item cannot.
  SqliteStatement scan = db_->Prepare(kNewestItemsSql);
  scan.Bind(1, BoxNumber(query.box)).Bind(2, query.unreadOnly ? 1 : 0);
  std::optional<std::int64_t> lastTime;
  int rc;
  while ((rc = scan.Step()) == SQLITE_ROW) {
    const std::int64_t time = scan.Int(3);
    if (lastTime && time < *lastTime) break;
    if (!seen.emplace(scan.Int(0), scan.Int(1), std::string(scan.Text(2))).second) continue;
    candidates.push_back({{scan.Int(0), scan.Int(1), std::string(scan.Text(2))}, time, scan.Int(4)});
    if (!lastTime && candidates.size() == query.groupLimit) lastTime = time;
  }
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    NoteFailure();
    return {};
  }
  // The list's order is the newest item's time, then the group's newest id: only
  // groups that share their newest time need the latter, which the scan does
  // not give (an item posted later with an older time has a higher id).
  SqliteStatement newest = db_->Prepare(kOneGroupSql);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const bool tied = (i > 0 && candidates[i - 1].newestTime == candidates[i].newestTime) ||
                      (i + 1 < candidates.size() && candidates[i + 1].newestTime == candidates[i].newestTime);
    if (!tied) continue;
    const ListedGroup& group = candidates[i].group;
    newest.Bind(1, BoxNumber(query.box)).Bind(2, query.unreadOnly ? 1 : 0);
    newest.Bind(3, group.appId).Bind(4, group.shareKind).Bind(5, group.groupKey);
    if (newest.Step() != SQLITE_ROW) {
      NoteFailure();
      return {};
    }
    candidates[i].newestId = newest.Int(2);
    newest.Reset();
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.newestTime != b.newestTime ? a.newestTime > b.newestTime : a.newestId > b.newestId;
  });
  if (candidates.size() > query.groupLimit) candidates.resize(query.groupLimit);
  std::vector<ListedGroup> groups;
  for (Candidate& c : candidates) groups.push_back(std::move(c.group));
  return groups;
}

template <class Item>
DWORD PushRelayStore::FillNewestGroups(const GroupQuery& query, MsgGroupRecord** out) {
  ClearFailure();
  ReadSnapshot snapshot(*db_);
  const std::vector<ListedGroup> groups = NewestGroups(query);
  if (groups.empty()) return 0;
  const bool dynamic = query.box == GroupBox::Dynamic;
  const bool oldestKept = FirstIsOldest(query.box);
  // How many items a group keeps is known only once they are read: the block
  // has room for each group's limit, which costs address space but no writes,
  // rather than a count asked of each group first (without a limit, the room
  // is the group's count). Every byte handed out is written.
  std::vector<size_t> rooms(groups.size(), query.itemLimit);
  if (!query.itemLimit) {
    SqliteStatement count = db_->Prepare(kOneGroupSql);
    for (size_t g = 0; g < groups.size(); ++g) {
      count.Bind(1, BoxNumber(query.box)).Bind(2, query.unreadOnly ? 1 : 0);
      count.Bind(3, groups[g].appId).Bind(4, groups[g].shareKind).Bind(5, groups[g].groupKey);
      if (count.Step() != SQLITE_ROW) {
        NoteFailure();
        return 0;
      }
      rooms[g] = static_cast<size_t>(count.Int(1));
      count.Reset();
    }
  }
  size_t slots = 0;
  for (size_t room : rooms) slots += room;
  size_t headerBytes = groups.size() * sizeof(MsgGroupRecord);
  static_assert(sizeof(MsgGroupRecord) % alignof(Item) == 0);
  auto* block = static_cast<std::byte*>(
      Allocate(headerBytes + slots * sizeof(Item), static_cast<DWORD>(query.box), /*zeroed=*/false));
  if (!block) return 0;
  auto* list = reinterpret_cast<MsgGroupRecord*>(block);
  // Each group's items follow the last group's: what the limit leaves unused
  // stays at the block's end, never written.
  const int ordColumn = dynamic ? kColAppUnread + 1 : kColAppUnread;
  Item* items = nullptr;
  size_t g = 0;  // the group being filled
  bool outOfOrder = false;
  auto fill = [&](SqliteStatement& rows) {
    items = reinterpret_cast<Item*>(block + headerBytes);
    g = 0;
    outOfOrder = false;
    for (size_t first = 0; first < groups.size(); first += kGroupsPerRead) {
      const size_t end = std::min(groups.size(), first + kGroupsPerRead);
      rows.Bind(1, BoxNumber(query.box)).Bind(2, query.unreadOnly ? 1 : 0);
      if (query.itemLimit) rows.Bind(6, std::int64_t{query.itemLimit});
      for (size_t n = 0; n < kGroupsPerRead; ++n) {
        const int p = kKeptGroupFirstParam + 3 * static_cast<int>(n);
        if (first + n < end) {
          const ListedGroup& group = groups[first + n];
          rows.Bind(p, group.appId).Bind(p + 1, group.shareKind).Bind(p + 2, group.groupKey);
        } else {
          rows.BindNull(p).BindNull(p + 1).BindNull(p + 2);
        }
      }
      std::int64_t unread = 0, lastTime = 0, lastId = 0;
      size_t kept = 0;
      auto closeGroup = [&] {
        list[g] = GroupHeader(query.box, groups[g].appId, groups[g].shareKind, unread, kept);
        list[g].items = items;
        items += kept;
        ++g;
        unread = 0;
        kept = 0;
      };
      int rc;
      while ((rc = rows.Step()) == SQLITE_ROW) {
        const size_t at = first + static_cast<size_t>(rows.Int(ordColumn));
        const std::int64_t time = rows.Int(kColTime), id = rows.Int(kColId);
        if (at < g || at >= end ||
            (at == g && kept > 0 && (time < lastTime || (time == lastTime && id <= lastId)))) {
          outOfOrder = true;
          break;
        }
        while (g < at) closeGroup();
        const size_t room = rooms[g];
        if (kept == room) {
          // Past the limit only items of its last one's time come: for the
          // oldest kept they are not kept; for the newest kept the oldest goes.
          if (oldestKept || room == 0) continue;
          std::memmove(static_cast<void*>(items), static_cast<const void*>(items + 1),
                       (room - 1) * sizeof(Item));
          --kept;
        }
        if (dynamic && kept == 0) unread = rows.Int(kColAppUnread);
        FillItem(items[kept++], rows);
        lastTime = time;
        lastId = id;
      }
      if (outOfOrder) {
        rows.Reset();
        return true;
      }
      if (rc != SQLITE_DONE) return false;
      while (g < end) closeGroup();
      rows.Reset();
    }
    return true;
  };
  SqliteStatement rows = db_->Prepare(KeptGroupsItemsSqlFor(dynamic, oldestKept, false));
  bool read = fill(rows);
  if (read && outOfOrder) {
    // The plan SQLite chose does not give the rows group by group, oldest
    // first: they are read again, sorted.
    SqliteStatement sortedRows = db_->Prepare(KeptGroupsItemsSqlFor(dynamic, oldestKept, true));
    read = fill(sortedRows) && !outOfOrder;
  }
  if (!read) {
    if (outOfOrder) lastFailure_ = "the kept items came out of order";
    NoteFailure();
    Release(block, static_cast<DWORD>(query.box));
    return 0;
  }
  *out = list;
  return static_cast<DWORD>(groups.size());
}

DWORD PushRelayStore::GroupList(const GroupQuery& query, MsgGroupRecord** out) {
  if (!out) return 0;
  switch (query.box) {
    case GroupBox::Dynamic:
      return FillGroups<DynamicItemRecord>(query, out);
    case GroupBox::Share:
      return FillGroups<ShareItemRecord>(query, out);
    case GroupBox::MyShare:
      return FillGroups<MyShareItemRecord>(query, out);
  }
  return 0;
}

DWORD PushRelayStore::MyShareGroupForApp(DWORD appId, DWORD shareKind, DWORD itemLimit,
                                         const char* descriptionKey, MsgGroupRecord** out) {
  std::optional<std::string> groupKey;
  if (shareKind == 2 && descriptionKey && *descriptionKey) groupKey.emplace(descriptionKey);
  return GroupList({.box = GroupBox::MyShare,
                    .groupLimit = 1,
                    .itemLimit = itemLimit,
                    .appId = appId,
                    .shareKind = shareKind,
                    .groupKey = std::move(groupKey)},
                   out);
}

// ---- changes ----

// The description a my-share change carries: a share kind 2 group's key is its
// description; other groups have none to compare.
std::string_view PushRelayStore::DescriptionOf(GroupBox box, const GroupKeys& group) {
  return box == GroupBox::MyShare ? std::string_view(group.groupKey) : std::string_view();
}

std::vector<PushRelayStore::GroupKeys> PushRelayStore::GroupsHolding(GroupBox box, DWORD appId,
                                                                     std::optional<DWORD> shareKind,
                                                                     DWORD time) {
  std::vector<GroupKeys> groups;
  SqliteStatement select = db_->Prepare(kGroupsHoldingQuery);
  select.Bind(1, BoxNumber(box)).Bind(2, appId);
  if (shareKind) select.Bind(3, *shareKind);
  select.Bind(4, time).Bind(5, FirstIsOldest(box) ? 1 : 0);
  while (select.Step() == SQLITE_ROW)
    groups.push_back(
        {static_cast<DWORD>(select.Int(0)), std::string(select.Text(1)), static_cast<DWORD>(select.Int(2))});
  return groups;
}

std::vector<std::pair<DWORD, PushRelayStore::GroupKeys>> PushRelayStore::AllGroups(GroupBox box,
                                                                                   bool unreadOnly) {
  std::vector<std::pair<DWORD, GroupKeys>> groups;
  // Two statements rather than "?3 = 0 OR unread = 1", which no index serves:
  // marking a big, all-read box read again reads only its unread index (named,
  // since the planner would rather walk the group index to skip a sort).
#define PUSHRELAY_ALL_GROUPS(index, filter)                                                                     \
  "SELECT app_id, share_kind, group_key, CASE WHEN ?2 THEN MIN(time) ELSE MAX(time) END FROM group_item " index \
  " WHERE box = ?1" filter " GROUP BY app_id, share_kind, group_key ORDER BY app_id, share_kind, group_key"
  SqliteStatement select = db_->Prepare(unreadOnly
                                            ? PUSHRELAY_ALL_GROUPS("INDEXED BY group_item_by_unread", " AND unread = 1")
                                            : PUSHRELAY_ALL_GROUPS("", ""));
#undef PUSHRELAY_ALL_GROUPS
  select.Bind(1, BoxNumber(box)).Bind(2, FirstIsOldest(box) ? 1 : 0);
  while (select.Step() == SQLITE_ROW)
    groups.push_back({static_cast<DWORD>(select.Int(0)),
                      {static_cast<DWORD>(select.Int(1)), std::string(select.Text(2)),
                       static_cast<DWORD>(select.Int(3))}});
  return groups;
}

// One journal row per group (per app for dynamic messages, whose rows show the
// app's unread count), so that every page can find the rows a change touched.
bool PushRelayStore::JournalPerGroup(GroupBox box, const std::vector<std::pair<DWORD, GroupKeys>>& groups,
                                     DWORD events) {
  DWORD lastDynamicApp = 0;
  bool any = false;
  for (const auto& [appId, keys] : groups) {
    if (box == GroupBox::Dynamic) {
      if (any && appId == lastDynamicApp) continue;
      lastDynamicApp = appId;
      Journal(PushKindBit::Dynamic, events, appId);
    } else {
      Journal(BoxKindBit(box), events, appId, keys.shareKind, keys.firstTime, 0, DescriptionOf(box, keys));
    }
    any = true;
  }
  return any;
}

bool PushRelayStore::ChangeKind(MsgKind kind, bool unreadOnly, const char* systemSql, const char* groupSql,
                                PushEventBit event) {
  // Every showing of a tab marks its kind read, mostly with nothing unread: a
  // read tells so without taking the write lock. A read that fails goes the
  // whole way, which reports the failure.
  if (unreadOnly && batchDepth_ == 0 && !HasUnread(kind) && lastFailure_.empty()) return false;
  return Change([&] {
    if (kind == MsgKind::System) {
      // Two statements rather than "?1 = 0 OR unread = 1", which no index serves:
      // marking a big, all-read store read again reads only its unread index.
      SqliteStatement select =
          db_->Prepare(unreadOnly ? "SELECT id, time, app_id FROM system_msg WHERE unread = 1 ORDER BY id"
                                  : "SELECT id, time, app_id FROM system_msg ORDER BY id");
      struct Touched {
        DWORD id, time, appId;
      };
      std::vector<Touched> messages;
      while (select.Step() == SQLITE_ROW)
        messages.push_back({static_cast<DWORD>(select.Int(0)), static_cast<DWORD>(select.Int(1)),
                            static_cast<DWORD>(select.Int(2))});
      if (messages.empty() || db_->Exec(systemSql) != SQLITE_OK) return false;
      for (const Touched& m : messages)
        Journal(PushKindBit::System, ToNumber(event), m.appId, 0, m.time, m.id);
      return true;
    }
    std::optional<GroupBox> box = KindBox(kind);
    if (!box) return false;
    auto groups = AllGroups(*box, unreadOnly);
    if (groups.empty()) return false;
    SqliteStatement statement = db_->Prepare(groupSql);
    if (!statement.Bind(1, BoxNumber(*box)).Run()) return false;
    return JournalPerGroup(*box, groups, ToNumber(event));
  });
}

bool PushRelayStore::MarkKindRead(MsgKind kind) {
  return ChangeKind(kind, true, "UPDATE system_msg SET unread = 0 WHERE unread = 1",
                    "UPDATE group_item SET unread = 0 WHERE box = ?1 AND unread = 1",
                    PushEventBit::UnreadChanged);
}

bool PushRelayStore::Clear(MsgKind kind) {
  return ChangeKind(kind, false, "DELETE FROM system_msg", "DELETE FROM group_item WHERE box = ?1",
                    PushEventBit::Removed);
}

bool PushRelayStore::MarkDynamicRead(DWORD appId, bool read, bool all) {
  return Change([&] {
    SqliteStatement update = db_->Prepare(
        all ? "UPDATE group_item SET unread = ?3 WHERE box = ?1 AND app_id = ?2 AND unread <> ?3"
            : "UPDATE group_item SET unread = ?3 WHERE unread <> ?3 AND id = (SELECT id FROM group_item "
              "WHERE box = ?1 AND app_id = ?2 ORDER BY time DESC, id DESC LIMIT 1)");
    update.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId).Bind(3, read ? 0 : 1);
    if (!update.Run() || db_->Changes() == 0) return false;
    Journal(PushKindBit::Dynamic, ToNumber(PushEventBit::UnreadChanged), appId);
    return true;
  });
}

// When messages of the app remain, its row must be built again rather than go.
void PushRelayStore::JournalDynamicRemoval(DWORD appId) {
  SqliteStatement left = db_->Prepare("SELECT 1 FROM group_item WHERE box = ?1 AND app_id = ?2 LIMIT 1");
  left.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId);
  DWORD events = ToNumber(PushEventBit::Removed);
  if (left.Step() == SQLITE_ROW) events |= ToNumber(PushEventBit::New);
  Journal(PushKindBit::Dynamic, events, appId);
}

bool PushRelayStore::DeleteDynamic(DWORD appId, DWORD time) {
  return Change([&] {
    SqliteStatement remove =
        db_->Prepare("DELETE FROM group_item WHERE box = ?1 AND app_id = ?2 AND (?3 = 0 OR time = ?3)");
    remove.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId).Bind(3, time);
    if (!remove.Run() || db_->Changes() == 0) return false;
    JournalDynamicRemoval(appId);
    return true;
  });
}

bool PushRelayStore::ReplaceDynamic(std::string_view pushParam, const DynamicPost& post) {
  if (pushParam.empty()) return false;
  return Change([&] {
    // A new row id makes the message the app's newest, as a fresh post would.
    SqliteStatement update = db_->Prepare(
        "UPDATE group_item SET id = (SELECT MAX(id) + 1 FROM group_item), time = ?3, title = ?4, text = ?5, "
        "unread = ?6 WHERE id = (SELECT id FROM group_item WHERE box = ?1 AND app_id = ?2 AND param = ?7 "
        "LIMIT 1)");
    update.Bind(1, BoxNumber(GroupBox::Dynamic))
        .Bind(2, post.appId)
        .Bind(3, post.time ? post.time : Now())
        .Bind(4, post.title)
        .Bind(5, post.text)
        .Bind(6, post.unread ? 1 : 0)
        .Bind(7, pushParam);
    if (!update.Run() || db_->Changes() == 0) return false;
    // The app's row is built again from the group.
    Journal(PushKindBit::Dynamic, ToNumber(PushEventBit::New), post.appId);
    return true;
  });
}

bool PushRelayStore::DeleteDynamicWithParam(DWORD appId, std::string_view pushParam) {
  if (pushParam.empty()) return false;
  return Change([&] {
    SqliteStatement remove = db_->Prepare("DELETE FROM group_item WHERE box = ?1 AND app_id = ?2 AND param = ?3");
    remove.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId).Bind(3, pushParam);
    if (!remove.Run() || db_->Changes() == 0) return false;
    JournalDynamicRemoval(appId);
    return true;
  });
}

std::vector<std::string> PushRelayStore::KeepNewestDynamic(DWORD appId, DWORD keep) {
  std::vector<std::string> removed;
  const bool changed = Change([&] {
    // The newest is the highest row id: a replaced message takes a new one.
    SqliteStatement older = db_->Prepare(
        "SELECT param FROM group_item WHERE box = ?1 AND app_id = ?2 ORDER BY id DESC LIMIT -1 OFFSET ?3");
    older.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId).Bind(3, keep);
    while (older.Step() == SQLITE_ROW) removed.emplace_back(older.Text(0));
    if (removed.empty()) return false;
    SqliteStatement remove = db_->Prepare(
        "DELETE FROM group_item WHERE id IN (SELECT id FROM group_item WHERE box = ?1 AND app_id = ?2 "
        "ORDER BY id DESC LIMIT -1 OFFSET ?3)");
    remove.Bind(1, BoxNumber(GroupBox::Dynamic)).Bind(2, appId).Bind(3, keep);
    if (!remove.Run()) return false;
    JournalDynamicRemoval(appId);
    return true;
  });
  if (!changed) removed.clear();
  return removed;
}

std::optional<bool> PushRelayStore::SetShielded(DWORD appId, bool shielded) {
  bool failed = false;
  bool changed = Change([&] {
    SqliteStatement statement =
        db_->Prepare(shielded ? "INSERT OR IGNORE INTO shielded_app(app_id) VALUES (?1)"
                              : "DELETE FROM shielded_app WHERE app_id = ?1");
    if (!statement.Bind(1, appId).Run()) {
      failed = true;
      return false;
    }
    if (db_->Changes() == 0) return false;
    Journal(PushKindBit::Dynamic, ToNumber(PushEventBit::ShieldChanged), appId);
    return true;
  });
  if (failed) return std::nullopt;
  return changed;
}

bool PushRelayStore::MarkShareRead(DWORD appId, DWORD shareKind, bool read, DWORD time) {
  return Change([&] {
    bool any = false;
    std::vector<GroupKeys> groups = GroupsHolding(GroupBox::Share, appId, shareKind, time);
    // A time names one group, the best match first; time 0 names them all.
    if (time != 0 && groups.size() > 1) groups.resize(1);
    for (const GroupKeys& group : groups) {
      SqliteStatement update = db_->Prepare(
          "UPDATE group_item SET unread = ?5 WHERE box = ?1 AND app_id = ?2 AND share_kind = ?3 "
          "AND group_key = ?4 AND unread <> ?5");
      update.Bind(1, BoxNumber(GroupBox::Share))
          .Bind(2, appId)
          .Bind(3, group.shareKind)
          .Bind(4, group.groupKey)
          .Bind(5, read ? 0 : 1);
      if (!update.Run()) return false;
      if (db_->Changes() == 0) continue;
      Journal(PushKindBit::Share, ToNumber(PushEventBit::UnreadChanged), appId, group.shareKind,
              group.firstTime);
      any = true;
    }
    return any;
  });
}

bool PushRelayStore::DeleteShareGroup(GroupBox box, DWORD appId, DWORD time) {
  if (time == 0 || box == GroupBox::Dynamic) return false;
  return Change([&] {
    std::vector<GroupKeys> groups = GroupsHolding(box, appId, std::nullopt, time);
    if (groups.empty()) return false;
    const GroupKeys& group = groups.front();
    SqliteStatement remove = db_->Prepare(
        "DELETE FROM group_item WHERE box = ?1 AND app_id = ?2 AND share_kind = ?3 AND group_key = ?4");
    remove.Bind(1, BoxNumber(box)).Bind(2, appId).Bind(3, group.shareKind).Bind(4, group.groupKey);
    if (!remove.Run()) return false;
    Journal(BoxKindBit(box), ToNumber(PushEventBit::Removed), appId, group.shareKind, group.firstTime, 0,
            DescriptionOf(box, group));
    return true;
  });
}

bool PushRelayStore::MarkSystemRead(DWORD msgId, bool read) {
  return Change([&] { return SetSystemReadState(msgId, read); });
}

bool PushRelayStore::SetSystemReadState(DWORD msgId, bool read) {
  // A read, then the update by row id, rather than one update returning the
  // row: RETURNING gathers its rows in a temporary table first, which cost
  // the mark of each new message more than both statements.
  SqliteStatement select = db_->Prepare("SELECT time, app_id FROM system_msg WHERE id = ?1 AND unread <> ?2");
  select.Bind(1, msgId).Bind(2, read ? 0 : 1);
  if (select.Step() != SQLITE_ROW) return false;
  auto time = static_cast<DWORD>(select.Int(0));
  auto appId = static_cast<DWORD>(select.Int(1));
  select.Reset();
  WriteSystemReadState(msgId, read, time, appId);
  return true;
}

void PushRelayStore::WriteSystemReadState(DWORD msgId, bool read, DWORD time, DWORD appId) {
  SqliteStatement update = db_->Prepare("UPDATE system_msg SET unread = ?2 WHERE id = ?1");
  // A failed update leaves the change unjournaled, which undoes it.
  if (!update.Bind(1, msgId).Bind(2, read ? 0 : 1).Run()) return;
  Journal(PushKindBit::System, ToNumber(PushEventBit::UnreadChanged), appId, 0, time, msgId);
}

std::optional<SystemMsgRecord> PushRelayStore::NoticedSystemMessage(DWORD msgId, DWORD within,
                                                                    bool markRead) {
  std::optional<SystemMsgRecord> found;
  auto read = [&] {
    found.reset();
    // Mostly the named message is the newest: one step of the time index.
    SqliteStatement newest = db_->Prepare(kNewestSystemSql);
    int rc = newest.Step();
    if (rc == SQLITE_ROW && (!msgId || newest.Int(0) == msgId)) FillSystemRecord(found.emplace(), newest);
    if (rc != SQLITE_ROW || found) return rc == SQLITE_ROW || rc == SQLITE_DONE;
    SqliteStatement select = db_->Prepare(kSystemAmongNewestSql);
    select.Bind(1, msgId).Bind(2, std::max<DWORD>(within, 1));
    rc = select.Step();
    if (rc == SQLITE_ROW) FillSystemRecord(found.emplace(), select);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };
  // The message was just read in the mark's own transaction: its state, time
  // and app are what the mark needs.
  if (markRead && Change([&] {
        if (!read() || !found || !found->unread) return false;
        WriteSystemReadState(found->msgId, true, found->time, found->appId);
        return true;
      }))
    return found;
  // Nothing to mark, or the mark could not be written (a busy store): the
  // message is still handed out, as a read alone would.
  ClearFailure();
  if (!read()) NoteFailure();
  return found;
}

bool PushRelayStore::DeleteSystem(DWORD msgId, DWORD time) {
  return Change([&] {
    SqliteStatement remove =
        db_->Prepare("DELETE FROM system_msg WHERE id = ?1 AND time = ?2 RETURNING app_id");
    remove.Bind(1, msgId).Bind(2, time);
    if (remove.Step() != SQLITE_ROW) return false;
    auto appId = static_cast<DWORD>(remove.Int(0));
    if (!remove.Run()) return false;
    Journal(PushKindBit::System, ToNumber(PushEventBit::Removed), appId, 0, time, msgId);
    return true;
  });
}

}  // namespace PushRelay
