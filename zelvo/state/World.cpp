/*
 * Stores and answers everything in the World through one SQLite connection per object. Setters run
 * prepared statements directly and leave the in-memory rows alone: reads by app id, friend id,
 * friend key and roam number ask WorldFreshness for a generation first, and that notices the
 * writes. Lists, settings and roam booleans go to the database at each call. Friend writes and
 * changed roam booleans then call the process-wide observers, with no lock of this file held. The
 * end of the file keeps one World for the whole process behind its own mutex.
 */
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>

#include <zelvo/groundwork/KVLog.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "common/PlatformRoot.h"
#include "KeptRows.h"
#include "common/SqliteDb.h"
#include "WorldFreshness.h"
#include "WorldTransaction.h"
#include "ZelvoState.h"

namespace ZelvoState {

using ZelvoCommon::SqliteDb;
using ZelvoCommon::SqliteStatement;

namespace {

// IF NOT EXISTS lets the script run on a file that already has the tables, but then it adds no new
// column to them. settings.value has no declared type, so SQLite keeps integers and blobs as they
// were bound. The index on friend_key is not unique: several friends may share a key.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS apps (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  icon16 TEXT NOT NULL DEFAULT '',
  icon48 TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  maker TEXT NOT NULL DEFAULT '',
  version TEXT NOT NULL DEFAULT '',
  online_date INTEGER NOT NULL DEFAULT 0,
  description TEXT NOT NULL DEFAULT '',
  installed INTEGER NOT NULL DEFAULT 0,
  install_succeeds INTEGER NOT NULL DEFAULT 1,
  held_back INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS friends (
  id INTEGER PRIMARY KEY,
  friend_key INTEGER NOT NULL,
  nickname TEXT NOT NULL DEFAULT '',
  given_name TEXT NOT NULL DEFAULT '',
  head_picture INTEGER NOT NULL DEFAULT 0,
  picture BLOB NOT NULL DEFAULT x'');
CREATE INDEX IF NOT EXISTS friends_by_key ON friends(friend_key);
CREATE TABLE IF NOT EXISTS settings (
  name TEXT PRIMARY KEY,
  value);
CREATE TABLE IF NOT EXISTS roam_booleans (
  app INTEGER NOT NULL,
  flag INTEGER NOT NULL,
  value INTEGER NOT NULL,
  PRIMARY KEY (app, flag));
CREATE TABLE IF NOT EXISTS roam_numbers (
  key INTEGER PRIMARY KEY,
  value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS web_hosts (
  position INTEGER PRIMARY KEY,
  host TEXT NOT NULL);
)sql";

constexpr int kSchemaVersion = 1;

// ReadApp picks columns by position, so the order here and the numbers there must change together.
constexpr char kAppColumns[] =
    "SELECT id, name, icon16, icon48, category, maker, version, online_date, description, installed, "
    "install_succeeds, held_back FROM apps";
// ReadFriend depends on this order in the same way.
constexpr char kFriendColumns[] =
    "SELECT id, friend_key, nickname, given_name, head_picture, picture FROM friends";

// Settings names.
constexpr char kAccountNumber[] = "account_number";
// Like the other names here, this string is the primary key of a stored row; with a changed
// spelling, values already saved are no longer found.
constexpr char kWebSignInKey[] = "web_sign_in_key";
constexpr char kWidgetLeft[] = "widget_left";
constexpr char kWidgetTop[] = "widget_top";
constexpr char kWidgetRight[] = "widget_right";
constexpr char kWidgetBottom[] = "widget_bottom";
constexpr char kDesktopPage[] = "desktop_page";
constexpr char kScreenWidth[] = "screen_width";
constexpr char kScreenHeight[] = "screen_height";
constexpr std::int32_t kDefaultScreenWidth = 1920;
constexpr std::int32_t kDefaultScreenHeight = 1080;
constexpr char kOnline[] = "online";

// The function name in the log entry is fixed to World::Open and __LINE__ is the line of this
// call, so the text itself must say what happened.
void Log(const std::string& line) {
  std::u16string message = Util::Convert::Utf8ToUtf16(line);
  KVLog_DoKVLogVW(1, u"world", u"World.cpp", __LINE__, u"World::Open", message.c_str());
}

// The view borrows the vector's memory: it holds only while the vector lives and is not resized.
std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::uint8_t> AsBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// The statement must stand on a row of a kAppColumns query. Columns count from 0, while the ?1
// parameters bound elsewhere count from 1.
AppInfo ReadApp(const SqliteStatement& row) {
  AppInfo app;
  app.id = static_cast<std::uint32_t>(row.Int(0));
  app.name = row.Text(1);
  app.icon16 = row.Text(2);
  app.icon48 = row.Text(3);
  app.category = row.Text(4);
  app.maker = row.Text(5);
  app.version = row.Text(6);
  app.onlineDate = static_cast<std::uint32_t>(row.Int(7));
  app.description = row.Text(8);
  app.installed = row.Int(9) != 0;
  app.installSucceeds = row.Int(10) != 0;
  app.detailsHeldBack = row.Int(11) != 0;
  return app;
}

FriendInfo ReadFriend(const SqliteStatement& row) {
  FriendInfo person;
  person.id = static_cast<std::uint32_t>(row.Int(0));
  person.key = static_cast<std::uint32_t>(row.Int(1));
  person.nickname = row.Text(2);
  person.givenName = row.Text(3);
  person.headPicture = static_cast<std::uint16_t>(row.Int(4));
  person.picture = AsBytes(row.Text(5));
  return person;
}

// The statement stands on the setting's row; empty when it is not set.
SqliteStatement SettingRow(SqliteDb& db, std::string_view name) {
  SqliteStatement query = db.Prepare("SELECT value FROM settings WHERE name = ?1");
  if (!query) return query;
  query.Bind(1, name);
  if (query.Step() != SQLITE_ROW || query.IsNull(0)) return SqliteStatement();
  return query;
}

// Ids grow from 1 and are not handed out twice, so 0 can mean failure, and the map's order by id
// is the order in which observers were added.
struct Observers {
  std::mutex mutex;
  std::map<ObserverId, ChangeObserver> byId;
  ObserverId next = 1;
};

Observers& TheObservers() {
  static Observers observers;
  return observers;
}

// Runs the observers on the calling thread, before the setter that called it returns. One that is
// removed while a round is under way may still be called from the copied list.
void Notify(Change change, std::uint32_t id, std::uint32_t detail = 0) {
  std::vector<ChangeObserver> calls;
  {
    Observers& observers = TheObservers();
    std::lock_guard lock(observers.mutex);
    // The `id` bound here hides the parameter only inside this loop; the calls below pass the
    // parameter, the id of what changed.
    for (auto& [id, observer] : observers.byId) calls.push_back(observer);
  }
  // A copy, so an observer may add or remove observers.
  for (auto& call : calls) call(change, id, detail);
}

}  // namespace

// An empty function is refused with 0, since calling it in Notify would throw.
ObserverId AddChangeObserver(ChangeObserver observer) {
  if (!observer) return 0;
  Observers& observers = TheObservers();
  std::lock_guard lock(observers.mutex);
  const ObserverId id = observers.next++;
  observers.byId.emplace(id, std::move(observer));
  return id;
}

// False for an unknown or already removed id. What the observer captured must outlive any Notify
// that copied it before the removal.
bool RemoveChangeObserver(ObserverId id) {
  Observers& observers = TheObservers();
  std::lock_guard lock(observers.mutex);
  return observers.byId.erase(id) > 0;
}

std::unique_ptr<World> World::Open(const std::filesystem::path& root) {
  const std::filesystem::path dataDir = ZelvoCommon::DataDirOf(root);
  std::error_code ec;
  // The error code is not looked at here: whether the folder can be used shows when the database
  // is opened.
  std::filesystem::create_directories(dataDir, ec);
  const std::filesystem::path file = dataDir / "world.db";
  ZelvoCommon::SqliteOpenResult opened = ZelvoCommon::OpenCheckedDatabase(file, kSchema, kSchemaVersion);
  if (opened.setAside) {
    Log("world: " + file.string() + " is damaged (" + opened.damage + "); kept as " +
        opened.setAside->string() + ", starting an empty world");
  } else if (!opened.damage.empty()) {
    // Damage was found but the file was not moved away; the error tells why. Whether there is a
    // database to go on with is decided by the next check.
    Log("world: " + file.string() + " is damaged (" + opened.damage + ") and " + opened.error);
  }
  if (!opened.db) {
    Log("world: cannot open " + file.string() + ": " + opened.error);
    return nullptr;
  }
  // The file holds the web sign-in key: for the user alone. SQLite gives WAL and
  // shared-memory files it makes later the database's permissions; these two it
  // made while opening.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    // The suffix is added to the string, not joined as a path, giving "world.db-wal" beside
    // "world.db". `replace` clears the group and other bits too. Errors go into `ec` unread, so a
    // -wal or -shm file that does not exist does not stop the opening.
    std::filesystem::permissions(file.string() + suffix,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
  }
  // The constructor is private, which std::make_unique could not reach.
  std::unique_ptr<World> world(new World(root, std::move(opened.db)));
  if (opened.setAside) world->setAside_ = *opened.setAside;
  return world;
}

// The rows hosted apps ask for again and again, one key at a time, several for
// every row they show.
struct World::Kept {
  // `lock` guards all the other members, and is held while a missing row is read from the database
  // as well. It is not recursive, so code running under it must not call a method that takes it
  // again.
  explicit Kept(SqliteDb& db) : freshness(db) {}
  std::mutex lock;
  WorldFreshness freshness;
  KeptRows<AppInfo> apps;
  KeptRows<FriendInfo> friends;
  // Apart from `friends` because ids and keys are separate number ranges: 5 may be one friend's id
  // and another friend's key.
  KeptRows<FriendInfo> friendsByKey;
  KeptRows<std::uint32_t> roamNumbers;  // a row shows whether its app's news is shielded by one
};

// `db` must not be null. kept_ is declared after db_, so it is built from an open database and
// destroyed before it; WorldFreshness needs the connection in its destructor to unhook itself and
// finalize its statement.
World::World(std::filesystem::path root, std::unique_ptr<SqliteDb> db)
    : root_(std::move(root)), db_(std::move(db)), kept_(std::make_unique<Kept>(*db_)) {}

// Defined here, where Kept is complete; the header only declares it, and unique_ptr cannot delete
// an incomplete type.
World::~World() = default;

void World::LookForOtherCommitsOncePerTurn(bool oncePerTurn) {
  // Generation reads the same switch under this lock.
  std::lock_guard guard(kept_->lock);
  kept_->freshness.LookOncePerTurn(oncePerTurn);
}

bool World::LooksForOtherCommitsOncePerTurn() const {
  std::lock_guard guard(kept_->lock);
  return kept_->freshness.LooksOncePerTurn();
}

// ---- apps ----

bool World::PutApp(const AppInfo& app) {
  // REPLACE drops an old row with this id and inserts a new one, so a field left at its default in
  // `app` overwrites the stored value. To change a single flag, use the SetAppFlag callers. No
  // observer is told of app changes.
  SqliteStatement put = db_->Prepare(
      "INSERT OR REPLACE INTO apps (id, name, icon16, icon48, category, maker, version, online_date, "
      "description, installed, install_succeeds, held_back) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12)");
  if (!put) return false;
  put.Bind(1, app.id)
      .Bind(2, app.name)
      .Bind(3, app.icon16)
      .Bind(4, app.icon48)
      .Bind(5, app.category)
      .Bind(6, app.maker)
      .Bind(7, app.version)
      .Bind(8, app.onlineDate)
      .Bind(9, app.description)
      .Bind(10, app.installed ? 1 : 0)
      .Bind(11, app.installSucceeds ? 1 : 0)
      .Bind(12, app.detailsHeldBack ? 1 : 0);
  return put.Run();
}

// Copies under the lock, so the result stays valid after later writes. An absent app and a failed
// read both come back empty.
std::optional<AppInfo> World::App(std::uint32_t appId) const {
  std::optional<AppInfo> copy;
  LookAtApp(appId, [&](const AppInfo& app) { copy = app; });
  return copy;
}

bool World::LookAtApp(std::uint32_t appId, const std::function<void(const AppInfo&)>& look) const {
  std::lock_guard guard(kept_->lock);
  std::optional<AppInfo> scratch;
  const std::optional<AppInfo>* app =
      kept_->apps.Find(kept_->freshness.Generation(), appId, [&](std::optional<AppInfo>& row) {
        SqliteStatement query = db_->Prepare((std::string(kAppColumns) + " WHERE id = ?1").c_str());
        if (!query) return false;
        query.Bind(1, appId);
        const int rc = query.Step();
        if (rc == SQLITE_ROW) row = ReadApp(query);
        // SQLITE_DONE means the query worked and there is no such app: a definite answer, with
        // `row` left empty. Any other code, such as SQLITE_BUSY, says nothing about the app and is
        // reported as failure.
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
      }, scratch);
  // A null pointer means there is no answer; a pointer to an empty optional means the app is not
  // in the catalog.
  if (!app || !*app) return false;
  // The reference is good only during this call; `look` must copy what it wants to keep.
  look(**app);
  return true;
}

// Reads past the kept rows and without their lock. The loop ends at the first step that gives no
// row, so an empty list can also mean that the query failed.
std::vector<AppInfo> World::Apps() const {
  std::vector<AppInfo> apps;
  SqliteStatement query = db_->Prepare((std::string(kAppColumns) + " ORDER BY id").c_str());
  while (query && query.Step() == SQLITE_ROW) apps.push_back(ReadApp(query));
  return apps;
}

bool World::RemoveApp(std::uint32_t appId) {
  SqliteStatement remove = db_->Prepare("DELETE FROM apps WHERE id = ?1");
  if (!remove) return false;
  remove.Bind(1, appId);
  // Deleting an id that does not exist succeeds in SQLite; the count of changed rows tells the two
  // apart.
  return remove.Run() && db_->Changes() > 0;
}

// `sql` must take the flag as ?1 and the app id as ?2. SQLite counts a matched row even if its
// value stays the same, so setting a flag twice gives true both times and false means an unknown
// app or a failure.
bool World::SetAppFlag(const char* sql, std::uint32_t appId, bool value) {
  SqliteStatement update = db_->Prepare(sql);
  if (!update) return false;
  update.Bind(1, value ? 1 : 0).Bind(2, appId);
  return update.Run() && db_->Changes() > 0;
}

bool World::SetInstalled(std::uint32_t appId, bool installed) {
  return SetAppFlag("UPDATE apps SET installed = ?1 WHERE id = ?2", appId, installed);
}

bool World::IsInstalled(std::uint32_t appId) const {
  std::optional<AppInfo> app = App(appId);
  return app && app->installed;
}

bool World::SetInstallSucceeds(std::uint32_t appId, bool succeeds) {
  return SetAppFlag("UPDATE apps SET install_succeeds = ?1 WHERE id = ?2", appId, succeeds);
}

bool World::SetDetailsHeldBack(std::uint32_t appId, bool heldBack) {
  return SetAppFlag("UPDATE apps SET held_back = ?1 WHERE id = ?2", appId, heldBack);
}

std::filesystem::path World::IconPath(const std::string& relative) const {
  if (relative.empty()) return {};
  // relative_path drops a leading slash; otherwise operator/ would take an absolute right side
  // alone and lose the root. With root "/opt/z", both "Data/a.png" and "/Data/a.png" give
  // "/opt/z/Data/a.png".
  return root_ / std::filesystem::path(relative).relative_path();
}

// Hosted apps ask for icon paths for every row they show: the joining of
// IconPath, spelt out on the strings (the leading separators go; one
// separator between, unless the root ends in one or is empty).
std::array<std::string_view, 3> World::IconPathPieces(const std::string& relative) const {
  // The views point into root_ and `relative`, so both must outlive them; a temporary string
  // passed in is gone after the full expression.
  if (relative.empty()) return {};
  const std::string& root = root_.native();
  const std::string_view separator = !root.empty() && root.back() != '/' ? "/" : "";
  // For "//a/b.png" the first other character is at 2, leaving "a/b.png". For "///" the search
  // gives npos, which min turns into the size 3: substr then yields an empty view instead of
  // throwing.
  return {root, separator, std::string_view(relative).substr(std::min(relative.find_first_not_of('/'), relative.size()))};
}

// Takes no lock, which is why a LookAtApp callback may use it.
std::string World::IconPathText(const std::string& relative) const {
  const std::array<std::string_view, 3> pieces = IconPathPieces(relative);
  std::string text;
  text.reserve(pieces[0].size() + pieces[1].size() + pieces[2].size());
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// ---- friends ----

bool World::PutFriend(const FriendInfo& person) {
  // CAST stores the picture as a BLOB whatever type it was bound with.
  SqliteStatement put = db_->Prepare(
      "INSERT OR REPLACE INTO friends (id, friend_key, nickname, given_name, head_picture, picture) "
      "VALUES (?1, ?2, ?3, ?4, ?5, CAST(?6 AS BLOB))");
  if (!put) return false;
  put.Bind(1, person.id)
      .Bind(2, person.key)
      .Bind(3, person.nickname)
      .Bind(4, person.givenName)
      .Bind(5, person.headPicture)
      .Bind(6, AsText(person.picture));
  if (!put.Run()) return false;
  // Comes after the write and outside the kept rows' lock, so an observer can call Friend and gets
  // the new record. It is sent even if the record equals the old one.
  Notify(Change::Friends, person.id);
  return true;
}

// `byKey` and `sql` must agree: rows are kept under the bare number, so a query by key with
// `byKey` false would mix its answers with those by id.
std::optional<FriendInfo> World::KeptFriend(bool byKey, const char* sql, std::uint32_t number) const {
  std::lock_guard guard(kept_->lock);
  KeptRows<FriendInfo>& kept = byKey ? kept_->friendsByKey : kept_->friends;
  return kept.Get(kept_->freshness.Generation(), number, [&](std::optional<FriendInfo>& row) {
    SqliteStatement query = db_->Prepare(sql);
    if (!query) return false;
    query.Bind(1, number);
    const int rc = query.Step();
    if (rc == SQLITE_ROW) row = ReadFriend(query);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  });
}

std::optional<FriendInfo> World::Friend(std::uint32_t friendId) const {
  static const std::string sql = std::string(kFriendColumns) + " WHERE id = ?1";
  return KeptFriend(false, sql.c_str(), friendId);
}

std::optional<FriendInfo> World::FriendByKey(std::uint32_t key) const {
  // The order makes the answer definite when friends share a key: with ids 5 and 9 both under key
  // 3, asking for 3 gives friend 5.
  static const std::string sql = std::string(kFriendColumns) + " WHERE friend_key = ?1 ORDER BY id LIMIT 1";
  return KeptFriend(true, sql.c_str(), key);
}

std::vector<FriendInfo> World::Friends() const {
  std::vector<FriendInfo> found;
  SqliteStatement query = db_->Prepare((std::string(kFriendColumns) + " ORDER BY id").c_str());
  while (query && query.Step() == SQLITE_ROW) found.push_back(ReadFriend(query));
  return found;
}

bool World::RemoveFriend(std::uint32_t friendId) {
  SqliteStatement remove = db_->Prepare("DELETE FROM friends WHERE id = ?1");
  if (!remove) return false;
  remove.Bind(1, friendId);
  // An id that matches no row returns false and tells nobody.
  if (!remove.Run() || db_->Changes() == 0) return false;
  Notify(Change::Friends, friendId);
  return true;
}

bool World::SetFriendPicture(std::uint32_t friendId, const std::vector<std::uint8_t>& picture) {
  SqliteStatement update = db_->Prepare("UPDATE friends SET picture = CAST(?1 AS BLOB) WHERE id = ?2");
  if (!update) return false;
  update.Bind(1, AsText(picture)).Bind(2, friendId);
  // No new row is made for an unknown friend, so the picture can only be set after PutFriend.
  if (!update.Run() || db_->Changes() == 0) return false;
  Notify(Change::Friends, friendId);
  return true;
}

// ---- settings ----

bool World::SetSetting(std::string_view name, std::int64_t value) {
  SqliteStatement put = db_->Prepare("INSERT OR REPLACE INTO settings (name, value) VALUES (?1, ?2)");
  if (!put) return false;
  put.Bind(1, name).Bind(2, value);
  return put.Run();
}

bool World::SetSettingBytes(std::string_view name, std::string_view bytes) {
  SqliteStatement put =
      db_->Prepare("INSERT OR REPLACE INTO settings (name, value) VALUES (?1, CAST(?2 AS BLOB))");
  if (!put) return false;
  put.Bind(1, name).Bind(2, bytes);
  return put.Run();
}

// Empty when the setting is missing, holds NULL or cannot be read; callers put their own default
// in its place.
std::optional<std::int64_t> World::Setting(std::string_view name) const {
  SqliteStatement row = SettingRow(*db_, name);
  if (!row) return std::nullopt;
  return row.Int(0);
}

std::optional<std::string> World::SettingBytes(std::string_view name) const {
  SqliteStatement row = SettingRow(*db_, name);
  if (!row) return std::nullopt;
  // An own copy, which outlives the statement it was read from.
  return std::string(row.Text(0));
}

bool World::SetAccountNumber(std::uint32_t number) {
  return SetSetting(kAccountNumber, number);
}

std::uint32_t World::AccountNumber() const {
  return static_cast<std::uint32_t>(Setting(kAccountNumber).value_or(0));
}

bool World::SetWebSignInKey(const std::vector<std::uint8_t>& key) {
  return SetSettingBytes(kWebSignInKey, AsText(key));
}

std::vector<std::uint8_t> World::WebSignInKey() const {
  return AsBytes(SettingBytes(kWebSignInKey).value_or(std::string()));
}

bool World::SetRoamBoolean(std::uint32_t appId, std::uint32_t flag, bool value) {
  // Read before the write, which replaces the old value. A flag never set counts as false, so a
  // first write of false stores a row but calls no observer, while a first write of true does.
  const bool before = RoamBoolean(appId, flag);
  SqliteStatement put =
      db_->Prepare("INSERT OR REPLACE INTO roam_booleans (app, flag, value) VALUES (?1, ?2, ?3)");
  if (!put) return false;
  put.Bind(1, appId).Bind(2, flag).Bind(3, value ? 1 : 0);
  if (!put.Run()) return false;
  if (before != value) Notify(Change::RoamBoolean, appId, flag);
  return true;
}

bool World::RoamBoolean(std::uint32_t appId, std::uint32_t flag) const {
  SqliteStatement query = db_->Prepare("SELECT value FROM roam_booleans WHERE app = ?1 AND flag = ?2");
  if (!query) return false;
  query.Bind(1, appId).Bind(2, flag);
  return query.Step() == SQLITE_ROW && query.Int(0) != 0;
}

bool World::SetRoamNumber(std::uint32_t key, std::uint32_t value) {
  SqliteStatement put = db_->Prepare("INSERT OR REPLACE INTO roam_numbers (key, value) VALUES (?1, ?2)");
  if (!put) return false;
  put.Bind(1, key).Bind(2, value);
  return put.Run();
}

// Kept like the app and friend rows, absence included: a key with no row ends in SQLITE_DONE and
// is a valid empty answer. SetRoamNumber needs no step of its own to keep this right, as its write
// changes the generation.
std::optional<std::uint32_t> World::RoamNumber(std::uint32_t key) const {
  std::lock_guard guard(kept_->lock);
  return kept_->roamNumbers.Get(kept_->freshness.Generation(), key, [&](std::optional<std::uint32_t>& value) {
    SqliteStatement query = db_->Prepare("SELECT value FROM roam_numbers WHERE key = ?1");
    if (!query) return false;
    query.Bind(1, key);
    const int rc = query.Step();
    if (rc == SQLITE_ROW) value = static_cast<std::uint32_t>(query.Int(0));
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  });
}

bool World::SetWidgetRect(const WidgetRect& rect) {
  WorldTransaction transaction(*db_);
  // The chain stops at the first failure, so Commit is reached only after all four edges were
  // written. Inside a caller's transaction Commit only reports true, and the outer one decides
  // whether the edges stay.
  return transaction.Began() && SetSetting(kWidgetLeft, rect.left) && SetSetting(kWidgetTop, rect.top) &&
         SetSetting(kWidgetRight, rect.right) && SetSetting(kWidgetBottom, rect.bottom) &&
         transaction.Commit();
}

std::optional<WidgetRect> World::Widget() const {
  auto left = Setting(kWidgetLeft), top = Setting(kWidgetTop);
  auto right = Setting(kWidgetRight), bottom = Setting(kWidgetBottom);
  // One missing edge makes the whole rectangle absent.
  if (!left || !top || !right || !bottom) return std::nullopt;
  return WidgetRect{static_cast<std::int32_t>(*left), static_cast<std::int32_t>(*top),
                    static_cast<std::int32_t>(*right), static_cast<std::int32_t>(*bottom)};
}

bool World::SetScreenSize(std::int32_t width, std::int32_t height) {
  // Checked before the transaction begins, so a refused size leaves the stored one as it was.
  if (width <= 0 || height <= 0) return false;
  WorldTransaction transaction(*db_);
  return transaction.Began() && SetSetting(kScreenWidth, width) && SetSetting(kScreenHeight, height) &&
         transaction.Commit();
}

WidgetRect World::Screen() const {
  // Each side falls back by itself; with neither stored the result is (0, 0, 1920, 1080).
  return WidgetRect{0, 0, static_cast<std::int32_t>(Setting(kScreenWidth).value_or(kDefaultScreenWidth)),
                    static_cast<std::int32_t>(Setting(kScreenHeight).value_or(kDefaultScreenHeight))};
}

bool World::SetDesktopPage(std::uint32_t page) {
  return SetSetting(kDesktopPage, page);
}

std::uint32_t World::DesktopPage() const {
  return static_cast<std::uint32_t>(Setting(kDesktopPage).value_or(0));
}

bool World::SetOnline(bool online) {
  return SetSetting(kOnline, online ? 1 : 0);
}

bool World::Online() const {
  return Setting(kOnline).value_or(1) != 0;
}

bool World::SetWebHosts(const std::vector<std::string>& hosts) {
  WorldTransaction transaction(*db_);
  // The old rows must go first: the plain INSERT below would collide with their positions, and a
  // shorter new list would leave the old tail behind.
  if (!transaction.Began() || db_->Exec("DELETE FROM web_hosts") != SQLITE_OK) return false;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    SqliteStatement put = db_->Prepare("INSERT INTO web_hosts (position, host) VALUES (?1, ?2)");
    if (!put) return false;
    // The index becomes the position, starting at 0, and WebHosts sorts by it to return the given
    // order. Duplicate hosts are kept, as only the position is unique.
    put.Bind(1, static_cast<std::int64_t>(i)).Bind(2, hosts[i]);
    if (!put.Run()) return false;
  }
  return transaction.Commit();
}

std::vector<std::string> World::WebHosts() const {
  std::vector<std::string> hosts;
  SqliteStatement query = db_->Prepare("SELECT host FROM web_hosts ORDER BY position");
  while (query && query.Step() == SQLITE_ROW) hosts.emplace_back(query.Text(0));
  return hosts;
}

// Settings, roaming values and web hosts do not count. A query that gives no number is taken as 0
// and so reads as empty.
bool World::IsEmpty() const {
  return db_->QueryInt("SELECT (SELECT COUNT(*) FROM apps) + (SELECT COUNT(*) FROM friends)").value_or(0) ==
         0;
}

// ---- the process's world ----

namespace {

// `tried` tells a root that failed to open from one not yet attempted; both have a null `world`.
struct Shared {
  std::mutex mutex;
  std::unique_ptr<World> world;
  bool tried = false;
};

Shared& TheShared() {
  static Shared shared;
  return shared;
}

}  // namespace

// The World stays owned here. The pointer is valid until OpenSharedWorld or CloseSharedWorld is
// called, so callers should ask again rather than store it.
World* SharedWorld() {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.mutex);
  // A root that would not open is not tried again (each try would log); without
  // ZelvoBinPath there is nothing to try yet.
  if (!shared.world && !shared.tried) {
    const char* binPath = std::getenv("ZelvoBinPath");
    std::optional<std::filesystem::path> root = binPath ? RootFromBinPath(binPath) : std::nullopt;
    if (root) {
      // Set only once a root is known: while the variable is unset or names no root, later calls
      // look at it again.
      shared.tried = true;
      shared.world = World::Open(*root);
    }
  }
  return shared.world.get();
}

World* OpenSharedWorld(const std::filesystem::path& root) {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.mutex);
  // Destroys the old World before the new one opens. Assignment alone would open first, leaving
  // two connections for a moment, perhaps on the same file. Pointers handed out earlier end here.
  shared.world.reset();
  shared.world = World::Open(root);
  // Set even when opening failed, so SharedWorld then returns null instead of turning to
  // ZelvoBinPath.
  shared.tried = true;
  return shared.world.get();
}

void CloseSharedWorld() {
  Shared& shared = TheShared();
  std::lock_guard lock(shared.mutex);
  shared.world.reset();
  // Lets the next SharedWorld call open again from ZelvoBinPath, even after an earlier failure.
  shared.tried = false;
}

std::optional<std::filesystem::path> RootFromBinPath(std::string_view binPath) {
  return ZelvoCommon::RootFromBinPath(binPath);
}

}  // namespace ZelvoState
