// The platform's world: what the platform knows about the signed-in user (the
// apps catalog and which apps are installed, friends, the account, roaming
// settings, the widget's rectangle, the desktop page, the online flag, the
// platform's own web hosts), kept in SQLite at <root>/Data/world.db.
//
// libZelvoState.so is loaded once per process. Besides the world it holds the
// process's platform journal (what the small platform libraries are asked), the
// answers tests or the host set for those libraries, and the platform clock.
// Everything here is meant for the UI thread; the journal also takes lines
// from other threads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GNUC__)
#define ZS_API __attribute__((visibility("default")))
#else
#define ZS_API
#endif

namespace ZelvoCommon {
class SqliteDb;
}

namespace ZelvoState {

// One app of the catalog. Texts are UTF-8. Icons are paths relative to the
// platform root ("Data/AppIcons/2001_48.png"); IconPath makes them whole.
struct AppInfo {
  std::uint32_t id = 0;
  std::string name{};
  std::string icon16{};
  std::string icon48{};
  std::string category{};
  std::string maker{};
  std::string version{};
  std::uint32_t onlineDate = 0;  // publish date, seconds since 1970 (UTC)
  std::string description{};
  bool installed = false;
  bool installSucceeds = true;   // what an install of this app ends with
  bool detailsHeldBack = false;  // details answer empty until the platform is asked to update them
  bool operator==(const AppInfo&) const = default;
};

struct FriendInfo {
  std::uint32_t id = 0;   // the friend's account number
  std::uint32_t key = 0;  // what the friend's own picture is found by
  std::string nickname{};
  std::string givenName{};              // the name the user gave the friend; may be empty
  std::uint16_t headPicture = 0;        // built-in head picture number (0 is Data/Head/1.png)
  std::vector<std::uint8_t> picture{};  // the friend's own picture; empty when none
};

struct WidgetRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const WidgetRect&) const = default;
};

// Why observers are called: what changed.
enum class Change {
  Friends = 1,      // id: the friend (0: several); detail 0
  RoamBoolean = 2,  // id: the app; detail: the flag index whose value changed
};

// Observers of the world, process-wide: a change made through any World of this
// process reaches them, inside the call that made it.
using ChangeObserver = std::function<void(Change change, std::uint32_t id, std::uint32_t detail)>;
using ObserverId = std::uint64_t;  // 0 is never an id
ZS_API ObserverId AddChangeObserver(ChangeObserver observer);
ZS_API bool RemoveChangeObserver(ObserverId id);

class ZS_API World {
 public:
  // Opens (creating) <root>/Data/world.db. A damaged database is moved aside
  // (world.db.corrupt-<time>), logged, and an empty world starts in its place.
  // Null only when no database can be had at all.
  static std::unique_ptr<World> Open(const std::filesystem::path& root);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Where Open moved a damaged database; empty when it did not.
  const std::filesystem::path& SetAsidePath() const { return setAside_; }

  // Apps. PutApp adds or replaces the whole record.
  bool PutApp(const AppInfo& app);
  std::optional<AppInfo> App(std::uint32_t appId) const;
  // Shows the app's record to `look` without copying it; `look` runs with the
  // world's lock held, so it may use IconPathText but no other reader. False,
  // and `look` not called, for an app not in the catalog or a database that
  // cannot be read.
  bool LookAtApp(std::uint32_t appId, const std::function<void(const AppInfo&)>& look) const;
  std::vector<AppInfo> Apps() const;  // by id
  bool RemoveApp(std::uint32_t appId);
  bool SetInstalled(std::uint32_t appId, bool installed);
  bool IsInstalled(std::uint32_t appId) const;  // false for an app not in the catalog
  bool SetInstallSucceeds(std::uint32_t appId, bool succeeds);
  bool SetDetailsHeldBack(std::uint32_t appId, bool heldBack);
  // The id of the desktop program known by `key` (its desktop entry or its own
  // name; DesktopApps.h), given the next free id of the desktop range the first
  // time and kept in the catalog as an installed app named `name`. Nothing on a
  // database failure or when the range is used up.
  std::optional<std::uint32_t> DesktopAppId(std::string_view key, std::string_view name);
  // The whole path of an icon path of the catalog; empty for an empty one.
  std::filesystem::path IconPath(const std::string& relative) const;
  // The same as IconPath(relative).string(), made without a path object.
  std::string IconPathText(const std::string& relative) const;
  // The pieces IconPathText joins, in order, without joining them.
  std::array<std::string_view, 3> IconPathPieces(const std::string& relative) const;

  // Friends. Each change tells the change observers.
  bool PutFriend(const FriendInfo& person);
  std::optional<FriendInfo> Friend(std::uint32_t friendId) const;
  std::optional<FriendInfo> FriendByKey(std::uint32_t key) const;
  std::vector<FriendInfo> Friends() const;  // by id
  bool RemoveFriend(std::uint32_t friendId);
  bool SetFriendPicture(std::uint32_t friendId, const std::vector<std::uint8_t>& picture);

  // The signed-in account: 0 when nobody is signed in.
  bool SetAccountNumber(std::uint32_t number);
  std::uint32_t AccountNumber() const;
  bool SetWebSignInKey(const std::vector<std::uint8_t>& key);
  std::vector<std::uint8_t> WebSignInKey() const;

  // Roaming: booleans per app and flag index (false when never set; a change
  // of value tells the change observers), and the numbers of the roam-settings
  // library by their key (11: how dynamic messages are shielded; absent when
  // never set).
  bool SetRoamBoolean(std::uint32_t appId, std::uint32_t flag, bool value);
  bool RoamBoolean(std::uint32_t appId, std::uint32_t flag) const;
  bool SetRoamNumber(std::uint32_t key, std::uint32_t value);
  std::optional<std::uint32_t> RoamNumber(std::uint32_t key) const;

  bool SetWidgetRect(const WidgetRect& rect);
  std::optional<WidgetRect> Widget() const;  // absent when never placed
  // The screen the widget is kept on: 1920 by 1080 when never set.
  bool SetScreenSize(std::int32_t width, std::int32_t height);
  WidgetRect Screen() const;  // (0, 0, width, height)
  bool SetDesktopPage(std::uint32_t page);
  std::uint32_t DesktopPage() const;  // 0 when never set
  bool SetOnline(bool online);
  bool Online() const;  // true when never set

  // The platform's own web hosts ("apps.zelvo.example"), in the order given.
  bool SetWebHosts(const std::vector<std::string>& hosts);
  std::vector<std::string> WebHosts() const;

  // Replaces the whole world with the demo one: the demo apps and friends (the
  // same ids the push store's demo messages carry), their icon files under
  // <root>/Data/AppIcons, a signed-in account with its key, roaming defaults.
  bool SeedDemoWorld();
  // True when the world holds no app and no friend.
  bool IsEmpty() const;

  // App and friend rows once read are answered from memory until the database
  // changes. By default another connection's commits are looked for at every
  // answer; a World used from the run loop may have them looked for once per
  // turn of the loop instead (the host answering an app, the app itself): a
  // commit of another process then shows from the next turn, while this
  // World's own writes and those of every World of this process show at once.
  void LookForOtherCommitsOncePerTurn(bool oncePerTurn);
  bool LooksForOtherCommitsOncePerTurn() const;

 private:
  World(std::filesystem::path root, std::unique_ptr<ZelvoCommon::SqliteDb> db);
  bool SetSetting(std::string_view name, std::int64_t value);
  bool SetSettingBytes(std::string_view name, std::string_view bytes);
  std::optional<std::int64_t> Setting(std::string_view name) const;
  std::optional<std::string> SettingBytes(std::string_view name) const;
  bool SetAppFlag(const char* sql, std::uint32_t appId, bool value);
  // The friend `sql` finds by `number` (?1), kept by id or by key.
  std::optional<FriendInfo> KeptFriend(bool byKey, const char* sql, std::uint32_t number) const;

  std::filesystem::path root_;
  std::filesystem::path setAside_;
  std::unique_ptr<ZelvoCommon::SqliteDb> db_;
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// The process's world, the one the platform libraries answer from: opened on
// first use at the root that ZelvoBinPath names (its bin folder's parent); null
// when there is none. OpenSharedWorld points it at a root of one's choosing
// (tests, the host); CloseSharedWorld drops it.
ZS_API World* SharedWorld();
ZS_API World* OpenSharedWorld(const std::filesystem::path& root);
ZS_API void CloseSharedWorld();

// The root a ZelvoBinPath value names; nothing for an empty one.
ZS_API std::optional<std::filesystem::path> RootFromBinPath(std::string_view binPath);

// ---- the platform journal and the libraries' answers ----

// Where each journal line goes as well (the host's own call journal); one sink.
using JournalSink = std::function<void(const std::string& line)>;

// An answer for one named platform call, given the journal line of that call;
// nothing leaves the library's own answer.
using PlatformResponder = std::function<std::optional<std::uint32_t>(const std::string& line)>;

class ZS_API PlatformJournal {
 public:
  static PlatformJournal& Instance();

  // What a platform library does for each call it is asked: records the line
  // ("ZCRunApp app=42 text=\"mode=app\"") and returns the answer set for `call`.
  std::optional<std::uint32_t> Ask(std::string_view call, std::string line);

  void Record(std::string line);
  std::vector<std::string> Lines() const;
  void Clear();
  // Null disconnects.
  void SetSink(JournalSink sink);

  void SetAnswer(std::string_view call, std::uint32_t answer);
  void SetResponder(std::string_view call, PlatformResponder responder);
  void ClearAnswers();

 private:
  PlatformJournal();
  ~PlatformJournal();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Text as the journal quotes it: in double quotes, with \ " and control
// characters escaped.
ZS_API std::string JournalQuote(std::string_view text);

// The launch hook: ZCRunApp calls it after recording a launch (the window mode
// shows the launch as a notice there). Null removes it.
using LaunchHook = std::function<void(std::uint32_t appId, const std::u16string& launchText)>;
ZS_API void SetLaunchHook(LaunchHook hook);
ZS_API void NotifyLaunch(std::uint32_t appId, const std::u16string& launchText);

// ---- the platform clock ----

// Seconds since 1970 (UTC). Without an epoch, the system's time. With one, the
// epoch plus the time the run loop's clock has moved since it was set, so that a
// test's manual clock advances it; set it after switching the loop's clock.
ZS_API std::uint32_t NowSeconds();
ZS_API void SetClockEpoch(std::uint32_t secondsSince1970);
ZS_API void ClearClockEpoch();

}  // namespace ZelvoState
