// The push store on SQLite: the user's system messages, dynamic messages, friends'
// shares and own shares, their read states, the shielded apps, and the change
// journal that every change writes in the same transaction as the change itself.
//
// One store object is one connection; it is used from one thread. Several
// processes may open the same file at once (WAL), and each sees the others'
// changes through the journal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/pushrelay/MsgKind.h>
#include <zelvo/pushrelay/PushRelayApi.h>
#include <zelvo/pushrelay/StoreRecords.h>

#include "StoreFiles.h"
#include "common/SqliteDb.h"

namespace PushRelay {

// The platform's common SQLite pieces, under the store's own names.
using ZelvoCommon::OpenCheckedDatabase;
using ZelvoCommon::SqliteDb;
using ZelvoCommon::SqliteOpenResult;
using ZelvoCommon::SqliteStatement;
using ZelvoCommon::SqliteTransaction;

struct SystemPost {
  DWORD time = 0;  // 0: now
  std::string title{};
  std::string body{};
  std::string pictureUrl{};
  std::string linkUrl{};
  DWORD appId = 0;
  std::string launchParam{};
  DWORD subKind = 1;
  DWORD actionKind = 1;
  bool unread = true;
};

struct DynamicPost {
  DWORD appId = 0;
  DWORD time = 0;  // 0: now
  std::string title{};
  std::string text{};
  std::string pushParam{};
  bool unread = true;
  bool passesShield = false;  // a message the user must see even from a shielded app
};

// A friend's share (mine = false) or a share the user made with one friend.
struct SharePost {
  bool mine = false;
  DWORD appId = 0;
  DWORD shareKind = 1;  // 1 or 2
  DWORD friendId = 0;
  DWORD time = 0;  // 0: now
  std::string words{};
  std::string shareParam{};
  std::string pictureUrl{};
  std::string appName{};
  std::string description{};
  bool unread = true;  // a share the user made is never unread
};

// Which group list a query fills.
enum class GroupBox : DWORD {
  Dynamic = ToNumber(PushKindBit::Dynamic),
  Share = ToNumber(PushKindBit::Share),
  MyShare = ToNumber(PushKindBit::MyShare),
};

struct GroupQuery {
  GroupBox box = GroupBox::Share;
  DWORD groupLimit = 0;  // 0: no limit
  DWORD itemLimit = 0;   // 0: no limit
  bool unreadOnly = false;
  std::optional<DWORD> appId = std::nullopt;
  std::optional<DWORD> shareKind = std::nullopt;
  std::optional<std::string> groupKey = std::nullopt;
};

// One row of the change journal.
struct JournalEntry {
  std::int64_t id = 0;
  PushCommand command{};
  std::string description;  // my shares: the group's description
};

enum class PostOutcome { Posted, Shielded, Refused, Failed };

class PushRelayStore {
 public:
  static constexpr char kFileName[] = "pushstore.db";
  // Rewritten after every committed change, so that a folder watch hears of the
  // change only once the change can be read.
  static constexpr char kSignalFileName[] = "pushstore.changed";

  struct OpenResult {
    std::unique_ptr<PushRelayStore> store;
    std::optional<std::filesystem::path> setAside;  // where a corrupt file was moved
    std::string damage;                             // what was wrong with it
    std::string error;
  };
  // Opens or creates the store in dataDir (made if missing). A corrupt database is
  // moved aside under a new name, untouched, and an empty store is made. A reader
  // (`forWriting` false) creates nothing and moves nothing: a missing or damaged
  // store is an error.
  static OpenResult Open(const std::filesystem::path& dataDir, bool forWriting = true);

  ~PushRelayStore();
  PushRelayStore(const PushRelayStore&) = delete;
  PushRelayStore& operator=(const PushRelayStore&) = delete;

  const std::filesystem::path& DataDir() const { return dataDir_; }

  // Why the last change that failed did (SQLite's words, or the store's own for a
  // missing folder), "" before any failure.
  const std::string& LastFailure() const { return lastFailure_; }

  // Makes sure the connection writes to the files at the store's path, mending
  // what can be mended without loss (see StoreFiles): a deleted WAL is written
  // into the database and a new one begun; a deleted database file is written
  // again from the open connection; another file put in its place is used, the
  // connection's own content kept aside first. False, with LastFailure, while the
  // Data folder is gone. Every change checks first; the change relay also checks
  // when the folder changes.
  bool EnsureFilesInPlace();

  // A watch (an inotify descriptor, -1: none) that hears the store's files come
  // and go in their folder, and the folder or any folder above it move or go.
  // Once a check found the files in place, a change made while the watch has
  // nothing unread need not look at them again: its watcher calls
  // FilesMayHaveMoved for every such event it reads, and takes the watch back
  // once it cannot hear them all.
  void SetFolderWatch(int inotifyFd);
  bool HasFolderWatch() const { return folderWatchFd_ >= 0; }
  // The watch heard the store's files or their folder move: they are checked now.
  void FilesMayHaveMoved();

  // The store's connection, for the store's own tools (export, import, vacuum).
  SqliteDb& Database() { return *db_; }

  // Called after every change this store commits (not for changes that changed
  // nothing).
  void SetChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }

  // Runs `body` in one transaction: a batch of posts commits (and is heard) at once.
  bool InBatch(const std::function<bool()>& body);

  // Posting. The system message's id, nothing on failure.
  std::optional<DWORD> PostSystem(const SystemPost& post);
  PostOutcome PostDynamic(const DynamicPost& post);
  PostOutcome PostShare(const SharePost& post);

  // Counts.
  DWORD MessageCount(MsgKind kind);
  DWORD UnreadCount(MsgKind kind);
  DWORD AllUnreadCount();
  // Every kind's MessageCount and UnreadCount in one statement, so from one
  // state of the store; nothing when the read fails (LastFailure says why).
  std::optional<MsgCountsRecord> AllCounts();
  DWORD UnreadDynamicCountForApp(DWORD appId);
  bool IsShielded(DWORD appId);

  // Lists; the element count, 0 (and *out untouched) when there is nothing.
  DWORD SystemList(DWORD limit, bool unreadOnly, SystemMsgRecord** out);
  DWORD GroupList(const GroupQuery& query, MsgGroupRecord** out);
  // The two statements GroupList runs, for measuring them bare. Both take ?1 box,
  // ?2 unread only, ?3 app id, ?4 share kind, ?5 group key (null for any); the
  // groups statement ?6 the group limit (-1 for none).
  struct GroupListStatements {
    const char* groups;
    const char* items;
  };
  static GroupListStatements GroupListSql();
  // The one my-share group of an app and share kind: for share kind 2 with a
  // description key, the group of that description; otherwise the newest.
  DWORD MyShareGroupForApp(DWORD appId, DWORD shareKind, DWORD itemLimit, const char* descriptionKey,
                           MsgGroupRecord** out);
  // False (and the list kept) when the list did not come from the matching filler.
  bool FreeSystemList(SystemMsgRecord* list);
  bool FreeGroupList(GroupBox box, MsgGroupRecord* list);

  // Changes. Each returns whether anything changed.
  bool MarkKindRead(MsgKind kind);
  bool Clear(MsgKind kind);
  bool MarkDynamicRead(DWORD appId, bool read, bool all);
  bool DeleteDynamic(DWORD appId, DWORD time);
  // The app's dynamic message carrying that push parameter: replaced by `post`
  // (its texts, time and read state; it becomes the app's newest), or deleted.
  // False when there is none.
  bool ReplaceDynamic(std::string_view pushParam, const DynamicPost& post);
  bool DeleteDynamicWithParam(DWORD appId, std::string_view pushParam);
  // Deletes all but the app's `keep` newest dynamic messages: the push parameters
  // of those deleted, newest first.
  std::vector<std::string> KeepNewestDynamic(DWORD appId, DWORD keep);
  // Nothing on a database failure, else whether the state changed.
  std::optional<bool> SetShielded(DWORD appId, bool shielded);
  bool MarkShareRead(DWORD appId, DWORD shareKind, bool read, DWORD time);
  bool DeleteShareGroup(GroupBox box, DWORD appId, DWORD time);
  bool MarkSystemRead(DWORD msgId, bool read);
  // What a page shows for a notice of a new system message, in one call: the
  // message the notice names (0: the newest) when it is among the `within`
  // newest, as SystemList gives it (with the read state it had), nothing when it
  // is not. With `markRead` it is marked read in the same transaction as the read.
  std::optional<SystemMsgRecord> NoticedSystemMessage(DWORD msgId, DWORD within, bool markRead);
  bool DeleteSystem(DWORD msgId, DWORD time);

  // A notice with no change behind it: the command goes to the journal as it
  // stands, so every listener hears it (tools and scenarios use it).
  bool Notify(const PushCommand& command);

  // The journal.
  std::int64_t LastJournalId();
  std::vector<JournalEntry> JournalAfter(std::int64_t id, int maxEntries);

 private:
  // Export and import read and write the tables whole, journaling as a change does.
  friend class StoreBackup;

  PushRelayStore(std::filesystem::path dataDir, std::unique_ptr<SqliteDb> db);

  // Notes SQLite's reason when the last call on the connection failed.
  void NoteFailure();
  void ClearFailure();
  bool Reopen(const std::string& why);

  // Runs `change` in a transaction (or inside the open batch); it writes its
  // journal rows through Journal(). True when it committed a change.
  bool Change(const std::function<bool()>& change);
  void Journal(PushKindBit kind, DWORD events, DWORD appId = 0, DWORD shareKind = 0, DWORD thirdKey = 0,
               DWORD msgId = 0, std::string_view description = {});
  // After a commit: the signal file says the newest journal id (journaledId, or
  // read from the journal when 0) and the listener hears of the change.
  void Committed(std::int64_t journaledId = 0);
  void CloseSignalFile();
  void JournalDynamicRemoval(DWORD appId);
  // Inside a change: the message's read state set and journaled; false when it
  // already was so.
  bool SetSystemReadState(DWORD msgId, bool read);
  // The same for a message just read in this transaction, of that time and app.
  void WriteSystemReadState(DWORD msgId, bool read, DWORD time, DWORD appId);
  // Runs systemSql, or groupSql with ?1 the box, over the kind (its unread part
  // when unreadOnly), journaling one row per message or group it touches.
  bool ChangeKind(MsgKind kind, bool unreadOnly, const char* systemSql, const char* groupSql,
                  PushEventBit event);
  DWORD Now() const;
  DWORD CountOf(const char* sql, std::optional<std::int64_t> box = std::nullopt);
  // Whether anything of the kind is unread: the first unread row found answers.
  bool HasUnread(MsgKind kind);

  struct GroupKeys {
    DWORD shareKind;
    std::string groupKey;
    DWORD firstTime;  // the time of the item the app's record treats as first
  };
  static std::string_view DescriptionOf(GroupBox box, const GroupKeys& group);
  std::vector<GroupKeys> GroupsHolding(GroupBox box, DWORD appId, std::optional<DWORD> shareKind, DWORD time);
  bool JournalPerGroup(GroupBox box, const std::vector<std::pair<DWORD, GroupKeys>>& groups, DWORD events);
  std::vector<std::pair<DWORD, GroupKeys>> AllGroups(GroupBox box, bool unreadOnly);

  static void BindGroupFilter(SqliteStatement& statement, const GroupQuery& query);
  // A group a list shows: its keys, and under the query's filter its item and
  // unread counts.
  struct ListedGroup {
    std::int64_t appId = 0, shareKind = 0;
    std::string groupKey;
    std::int64_t unread = 0, count = 0;
  };
  // The groups of a query in the list's order (newest first by their newest item).
  std::vector<ListedGroup> ListedGroups(const GroupQuery& query);
  template <class Item>
  DWORD FillGroups(const GroupQuery& query, MsgGroupRecord** out);
  // The first groups of a whole box, in the list's order (their counts not asked).
  std::vector<ListedGroup> NewestGroups(const GroupQuery& query);
  template <class Item>
  DWORD FillNewestGroups(const GroupQuery& query, MsgGroupRecord** out);
  void* Allocate(size_t bytes, DWORD listKind, bool zeroed = true);
  bool Release(void* list, DWORD listKind);

  std::filesystem::path dataDir_;
  std::unique_ptr<SqliteDb> db_;
  StoreFiles files_;
  std::string lastFailure_;
  std::function<void()> changeListener_;
  int batchDepth_ = 0;
  bool batchChanged_ = false;
  bool changeJournaled_ = false;
  std::int64_t lastJournaledId_ = 0;  // the newest journal row this change wrote
  int signalFd_ = -1;                 // the signal file, kept open between commits
  int folderWatchFd_ = -1;
  // The files were in place at a check since the folder watch last heard of them.
  bool filesFoundInPlace_ = false;
  // The last check was answered by the quiet watch (taken by the next commit).
  bool filesQuiet_ = false;

  std::mutex listsMutex_;
  std::unordered_map<void*, DWORD> liveLists_;  // list -> the kind of list it is
};

}  // namespace PushRelay
