/*
 * Exercises ZelvoState::World, the store behind the platform's apps, friends, account and
 * settings, against a real database in a temporary directory. A test usually opens a World on its
 * WorldTestRoot, changes it, and then asks either the same World or a newly opened one, since a
 * new one can only answer from the file. The two table-driven tests add a second World and a
 * separate SQLite connection, to check that rows a World keeps in memory never outlive a change
 * made elsewhere. Change observers, the shared World and the ZelvoBinPath variable belong to the
 * whole process, so tests that touch them put them back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "DesktopApps.h"
#include "ZelvoState.h"
#include "state/WorldTestRoot.h"
#include "tools/DemoWorld.h"

namespace ZelvoState {
// Failures name the row rather than its bytes.
void PrintTo(const AppInfo& app, std::ostream* out) {
  *out << "app " << app.id << " \"" << app.name << "\" installed=" << app.installed
       << " succeeds=" << app.installSucceeds << " heldBack=" << app.detailsHeldBack;
}
}  // namespace ZelvoState

namespace {

using ZelvoState::AppInfo;
using ZelvoState::FriendInfo;
using ZelvoState::World;

// Texts that would change a statement if they ever reached SQL as text.
const std::string kHostileTexts[] = {
    "'; DROP TABLE apps; --",
    "Robert\"); DELETE FROM friends WHERE (\"1\"=\"1",
    "?1 ?2 :name @x $y",
    std::string("nul\0inside", 10),
    "中文 and 'quotes' \\ backslash",
};

// Opening must work with nothing there at all, and an empty world must answer every question with
// a plain "nothing" instead of failing.
TEST(ZelvoStateWorld, MissingDatabaseIsCreatedEmpty) {
  WorldTestRoot root;
  // The whole Data directory goes, not just the database, so Open has to make the directory as
  // well as the file.
  std::filesystem::remove_all(root.Data());
  std::unique_ptr<World> world = World::Open(root.Path());
  ASSERT_TRUE(world);
  EXPECT_TRUE(std::filesystem::exists(root.Database()));
  // It will hold the web sign-in key.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path file = root.Database().string() + suffix;
    // The -wal and -shm files exist only when SQLite has made them, so a missing one is skipped.
    // The database itself was already required above.
    if (!std::filesystem::exists(file)) continue;
    // The mask drops any bits outside the ordinary permission bits, and the comparison is exact:
    // owner read and write, 0600. A single group or other bit fails it.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << file;
  }
  EXPECT_TRUE(world->IsEmpty());
  EXPECT_TRUE(world->SetAsidePath().empty());
  EXPECT_FALSE(world->App(1));
  EXPECT_FALSE(world->IsInstalled(1));
  EXPECT_EQ(world->AccountNumber(), 0u);
  EXPECT_TRUE(world->WebSignInKey().empty());
  EXPECT_FALSE(world->Widget());
  // Online is the one value here whose default is true, so an absent setting must not be read as
  // false.
  EXPECT_TRUE(world->Online());
}

// Each text goes into every text field of an app and a friend, and into the friend's picture as
// bytes, then is compared after a reopen. One of them has a zero byte in the middle: std::string
// compares by length, so a value cut off at that byte would not match.
TEST(ZelvoStateWorld, HostileTextsAreStoredAsTheyAre) {
  WorldTestRoot root;
  std::uint32_t id = 1;
  {
    // The inner block closes this World before the second one opens, so the later answers cannot
    // come from its memory.
    std::unique_ptr<World> world = World::Open(root.Path());
    ASSERT_TRUE(world);
    for (const std::string& text : kHostileTexts) {
      // The flags alternate true, false, true, so exchanging two neighbouring flags on the way in
      // or out shows in the checks below.
      AppInfo app{id, text, text, text, text, text, text, 20260101, text, true, false, true};
      ASSERT_TRUE(world->PutApp(app));
      // Keys are the id plus 100, so ids 1 to 5 get keys 101 to 105. The two ranges do not
      // overlap, and a lookup by key that compared ids instead would find nobody.
      ASSERT_TRUE(world->PutFriend(
          {id, id + 100, text, text, 3, std::vector<std::uint8_t>(text.begin(), text.end())}));
      ++id;
    }
    // The list takes the quote-and-semicolon text and the one with the zero byte, and must come
    // back in the same order.
    ASSERT_TRUE(world->SetWebHosts({kHostileTexts[0], kHostileTexts[3]}));
  }
  std::unique_ptr<World> world = World::Open(root.Path());  // read back from the file
  ASSERT_TRUE(world);
  ASSERT_EQ(world->Apps().size(), std::size(kHostileTexts));
  ASSERT_EQ(world->Friends().size(), std::size(kHostileTexts));
  id = 1;
  for (const std::string& text : kHostileTexts) {
    // A failure inside the loop names the text being checked, which the line number alone would
    // not tell.
    SCOPED_TRACE(text);
    std::optional<AppInfo> app = world->App(id);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, text);
    EXPECT_EQ(app->icon16, text);
    EXPECT_EQ(app->icon48, text);
    EXPECT_EQ(app->category, text);
    EXPECT_EQ(app->maker, text);
    EXPECT_EQ(app->version, text);
    EXPECT_EQ(app->description, text);
    EXPECT_EQ(app->onlineDate, 20260101u);
    EXPECT_TRUE(app->installed);
    EXPECT_FALSE(app->installSucceeds);
    EXPECT_TRUE(app->detailsHeldBack);
    std::optional<FriendInfo> person = world->FriendByKey(id + 100);
    ASSERT_TRUE(person);
    EXPECT_EQ(person->id, id);
    EXPECT_EQ(person->nickname, text);
    EXPECT_EQ(person->givenName, text);
    EXPECT_EQ(std::string(person->picture.begin(), person->picture.end()), text);
    ++id;
  }
  EXPECT_EQ(world->WebHosts(), (std::vector<std::string>{kHostileTexts[0], kHostileTexts[3]}));
}

// The flag setters report whether the app exists and never add a row for one that does not.
// Removal likewise succeeds once and then reports false.
TEST(ZelvoStateWorld, AppFlagsChangeOnlyKnownApps) {
  WorldTestRoot root;
  std::unique_ptr<World> world = World::Open(root.Path());
  ASSERT_TRUE(world);
  ASSERT_TRUE(world->PutApp({.id = 7, .name = "Seven"}));
  EXPECT_TRUE(world->SetInstalled(7, true));
  EXPECT_TRUE(world->IsInstalled(7));
  EXPECT_TRUE(world->SetInstallSucceeds(7, false));
  EXPECT_TRUE(world->SetDetailsHeldBack(7, true));
  EXPECT_FALSE(world->App(7)->installSucceeds);
  EXPECT_TRUE(world->App(7)->detailsHeldBack);
  EXPECT_FALSE(world->SetInstalled(8, true));
  // The refused SetInstalled must not have left a row for app 8 behind.
  EXPECT_FALSE(world->App(8));
  EXPECT_TRUE(world->RemoveApp(7));
  EXPECT_FALSE(world->RemoveApp(7));
  // App 7 was installed when it was removed, so a remembered flag would still say true here.
  EXPECT_FALSE(world->IsInstalled(7));
  // App 7 is gone by now, so the path is made from the given text alone, without looking for a
  // row. An empty text gives an empty path, not the root directory.
  EXPECT_EQ(world->IconPath("Data/AppIcons/7_16.png"), root.Path() / "Data/AppIcons/7_16.png");
  EXPECT_EQ(world->IconPath(""), std::filesystem::path());
}

// The icon path texts the host answers with are the whole paths IconPath makes,
// whether the root ends in a separator or not.
TEST(ZelvoStateWorld, IconPathTextIsIconPath) {
  WorldTestRoot root;
  // Leading separators matter because std::filesystem's operator/ drops the left side when the
  // right side is absolute. The test does not fix what such a text should give, only that both
  // functions give the same.
  const char* relatives[] = {"Data/AppIcons/7_16.png", "/Data/AppIcons/7_48.png", "//Data//x.png", "/", "a", "",
                             "./b.png", "../c.png", "Data/AppIcons/"};
  // Both spellings name the same directory. The second would show a text version that joins with
  // its own separator and so doubles it.
  for (const std::string& at : {root.Path().string(), root.Path().string() + "/"}) {
    std::unique_ptr<World> world = World::Open(at);
    ASSERT_TRUE(world) << at;
    for (const char* relative : relatives)
      EXPECT_EQ(world->IconPathText(relative), world->IconPath(relative).string()) << at << " + " << relative;
  }
}

// LookAtApp shows what App copies, and nothing for an app not in the catalog.
TEST(ZelvoStateWorld, LookAtAppShowsTheKeptRow) {
  WorldTestRoot root;
  std::unique_ptr<World> world = World::Open(root.Path());
  ASSERT_TRUE(world);
  const AppInfo seven{.id = 7, .name = "Seven", .icon48 = "Data/AppIcons/7_48.png", .onlineDate = 5};
  ASSERT_TRUE(world->PutApp(seven));
  for (int read = 0; read < 2; ++read) {  // read from the file, then from memory
    // Declared inside the loop so that the second round starts empty and cannot pass on the copy
    // made by the first.
    std::optional<AppInfo> seen;
    EXPECT_TRUE(world->LookAtApp(7, [&](const AppInfo& app) { seen = app; }));
    EXPECT_EQ(seen, seven);
  }
  // The row for app 7 has been read twice by now, so the next look must show the new name and not
  // the kept row.
  ASSERT_TRUE(world->PutApp({.id = 7, .name = "Renamed"}));
  std::string name;
  EXPECT_TRUE(world->LookAtApp(7, [&](const AppInfo& app) { name = app.name; }));
  EXPECT_EQ(name, "Renamed");
  bool looked = false;
  // For an unknown app the callback must not run at all; the false result alone would not prove
  // that.
  EXPECT_FALSE(world->LookAtApp(8, [&](const AppInfo&) { looked = true; }));
  EXPECT_FALSE(looked);
}

// A World answers its app rows from memory once read; whatever changed the file
// since, it answers what a World opened afresh reads.
TEST(ZelvoStateWorld, KeptAppRowsFollowEveryChange) {
  struct Case {
    const char* name;
    // Each change receives both Worlds and uses one. Its result says whether the change was made,
    // so a case that changed nothing stops the test instead of passing unnoticed.
    std::function<bool(World& own, World& other)> change;
  };
  const Case cases[] = {
      {"own put", [](World& own, World&) { return own.PutApp({.id = 7, .name = "Seven again"}); }},
      {"own install", [](World& own, World&) { return own.SetInstalled(7, true); }},
      {"own details released", [](World& own, World&) { return own.SetDetailsHeldBack(7, false); }},
      {"own install outcome", [](World& own, World&) { return own.SetInstallSucceeds(7, false); }},
      {"own removal", [](World& own, World&) { return own.RemoveApp(7); }},
      {"own addition of an unknown app", [](World& own, World&) { return own.PutApp({.id = 8, .name = "Eight"}); }},
      {"own desktop program", [](World& own, World&) { return own.DesktopAppId("eight.desktop", "Eight").has_value(); }},
      {"own reseeding", [](World& own, World&) { return own.SeedDemoWorld(); }},
      {"other's put", [](World&, World& other) { return other.PutApp({.id = 7, .name = "Seven again"}); }},
      {"other's install", [](World&, World& other) { return other.SetInstalled(7, true); }},
      {"other's details released", [](World&, World& other) { return other.SetDetailsHeldBack(7, false); }},
      {"other's removal", [](World&, World& other) { return other.RemoveApp(7); }},
      {"other's addition of an unknown app", [](World&, World& other) { return other.PutApp({.id = 8, .name = "Eight"}); }},
      {"other's reseeding", [](World&, World& other) { return other.SeedDemoWorld(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldTestRoot root;
    std::unique_ptr<World> own = World::Open(root.Path());
    ASSERT_TRUE(own);
    // Details start out held back so that the "details released" cases really change something.
    ASSERT_TRUE(own->PutApp({.id = 7, .name = "Seven", .detailsHeldBack = true}));
    const std::uint32_t firstDesktopId = ZelvoState::kFirstDesktopAppId;
    // Only app 7 has been put so far. An id such as 8 checks the reverse direction: a remembered
    // "not found" must give way once the row appears.
    const std::uint32_t ids[] = {7, 8, 2001, firstDesktopId};
    for (std::uint32_t id : ids) own->App(id);  // kept, present or not
    // The second World opens before the change and reads the same ids, so both hold rows that the
    // change can make stale.
    std::unique_ptr<World> other = World::Open(root.Path());
    ASSERT_TRUE(other);
    for (std::uint32_t id : ids) other->App(id);
    ASSERT_TRUE(c.change(*own, *other));
    // Opened after the change, this World has no earlier reads to fall back on, so its answers are
    // the measure for the other two.
    std::unique_ptr<World> fresh = World::Open(root.Path());
    ASSERT_TRUE(fresh);
    for (std::uint32_t id : ids) {
      SCOPED_TRACE(id);
      const std::optional<AppInfo> expected = fresh->App(id);
      EXPECT_EQ(own->App(id), expected);
      EXPECT_EQ(other->App(id), expected);
      // An app that is absent counts as not installed; the left side of && also keeps the empty
      // optional from being dereferenced.
      EXPECT_EQ(own->IsInstalled(id), expected && expected->installed);
    }
  }
}

// App and friend rows once read, by id and by key, found or not, whichever
// way the World looks for other connections' commits: what changed the file,
// this World, another World of the process or another process, shows as a
// World opened afresh reads it; another process's commit from the next turn of
// the loop when the World looks once per turn.
TEST(ZelvoStateWorld, KeptAppAndFriendRowsFollowEveryChangeEitherWayOfLooking) {
  // Says who makes the change: the World under test, a second World in this process, or a bare
  // SQLite connection that no World knows about.
  enum class By { Own, Other, Elsewhere };
  struct Case {
    const char* name;
    By by;
    // Exactly one of change and sql is set in each case, and the switch on c.by below picks the
    // one to use. An Elsewhere case has an empty function, which must not be called.
    std::function<bool(World& world)> change;  // own or other World
    const char* sql;                            // elsewhere
  };
  // One change keeps key 50 and alters the shown values; the other keeps the name and moves friend
  // 5 to key 51, so that lookups by key have to follow too.
  const FriendInfo renamed{.id = 5, .key = 50, .nickname = "Bobby", .headPicture = 3};
  const FriendInfo rekeyed{.id = 5, .key = 51, .nickname = "Bob"};
  const Case cases[] = {
      {"own app put", By::Own, [](World& w) { return w.PutApp({.id = 7, .name = "Seven again"}); }, nullptr},
      {"own app removal", By::Own, [](World& w) { return w.RemoveApp(7); }, nullptr},
      {"own friend renamed", By::Own, [&](World& w) { return w.PutFriend(renamed); }, nullptr},
      {"own friend given another key", By::Own, [&](World& w) { return w.PutFriend(rekeyed); }, nullptr},
      {"own friend picture", By::Own, [](World& w) { return w.SetFriendPicture(5, {1, 2, 3}); }, nullptr},
      {"own friend removal", By::Own, [](World& w) { return w.RemoveFriend(5); }, nullptr},
      {"own new friend", By::Own, [](World& w) { return w.PutFriend({.id = 9, .key = 51}); }, nullptr},
      {"other's app put", By::Other, [](World& w) { return w.PutApp({.id = 8, .name = "Eight"}); }, nullptr},
      {"other's friend renamed", By::Other, [&](World& w) { return w.PutFriend(renamed); }, nullptr},
      {"other's friend removal", By::Other, [](World& w) { return w.RemoveFriend(5); }, nullptr},
      {"other's reseeding", By::Other, [](World& w) { return w.SeedDemoWorld(); }, nullptr},
      {"elsewhere: app renamed", By::Elsewhere, nullptr, "UPDATE apps SET name = 'Seven again' WHERE id = 7"},
      {"elsewhere: app removed", By::Elsewhere, nullptr, "DELETE FROM apps WHERE id = 7"},
      {"elsewhere: friend renamed", By::Elsewhere, nullptr, "UPDATE friends SET nickname = 'Bobby' WHERE id = 5"},
      {"elsewhere: friend removed", By::Elsewhere, nullptr, "DELETE FROM friends WHERE id = 5"},
      {"elsewhere: friend given another key", By::Elsewhere, nullptr, "UPDATE friends SET friend_key = 51 WHERE id = 5"},
      {"own roam number", By::Own, [](World& w) { return w.SetRoamNumber(11, 0); }, nullptr},
      {"other's roam number", By::Other, [](World& w) { return w.SetRoamNumber(12, 2); }, nullptr},
      {"elsewhere: roam number", By::Elsewhere, nullptr, "UPDATE roam_numbers SET value = 1 WHERE key = 11"},
  };
  // App 8, friend 9, key 51 and roam key 12 have nothing behind them at the start, so remembered
  // misses are tested along with remembered rows.
  const std::uint32_t appIds[] = {7, 8};
  const std::uint32_t friendIds[] = {5, 6, 9};
  const std::uint32_t keys[] = {50, 51};
  const std::uint32_t roamKeys[] = {11, 12};
  for (const bool oncePerTurn : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (oncePerTurn ? ", looking once per turn" : ", looking at every answer"));
      WorldTestRoot root;
      std::unique_ptr<World> own = World::Open(root.Path());
      std::unique_ptr<World> other = World::Open(root.Path());
      ASSERT_TRUE(own && other);
      // Only the World under test is switched; it is the one whose answers are compared at the
      // end.
      own->LookForOtherCommitsOncePerTurn(oncePerTurn);
      ASSERT_TRUE(own->PutApp({.id = 7, .name = "Seven"}));
      ASSERT_TRUE(own->PutFriend({.id = 5, .key = 50, .nickname = "Bob"}));
      // Friend 6 shares key 50 with friend 5. If friend 5 is removed or moves to key 51, a kept
      // answer for key 50 that still names 5 is stale, because only 6 holds it then.
      ASSERT_TRUE(own->PutFriend({.id = 6, .key = 50, .nickname = "Bob's twin"}));
      ASSERT_TRUE(own->SetRoamNumber(11, 2));
      // The answers are thrown away; reading is done only to make the World keep them, misses
      // included.
      auto readAll = [&] {
        for (std::uint32_t id : appIds) own->App(id);
        for (std::uint32_t id : friendIds) own->Friend(id);
        for (std::uint32_t key : keys) own->FriendByKey(key);
        for (std::uint32_t key : roamKeys) own->RoamNumber(key);
      };
      readAll();
      readAll();  // kept now
      switch (c.by) {
        case By::Own: ASSERT_TRUE(c.change(*own)); break;
        case By::Other: ASSERT_TRUE(c.change(*other)); break;
        case By::Elsewhere:
          ASSERT_TRUE(root.CommitElsewhere(c.sql));
          // When looking once per turn, the World may go on giving its kept rows until the loop
          // has turned, so one turn is run. When looking at every answer no turn is run, and the
          // commit must show in the very next read. Changes made through a World in this process
          // get no turn in either mode.
          if (oncePerTurn) KVRunLoop::Instance().RunOnce(0);
          break;
      }
      std::unique_ptr<World> fresh = World::Open(root.Path());
      ASSERT_TRUE(fresh);
      for (std::uint32_t id : appIds) EXPECT_EQ(own->App(id), fresh->App(id)) << "app " << id;
      for (std::uint32_t id : friendIds) {
        const std::optional<FriendInfo> got = own->Friend(id), want = fresh->Friend(id);
        // This must be an ASSERT: the lines below dereference both optionals, which is sound only
        // when they agree on being present.
        ASSERT_EQ(got.has_value(), want.has_value()) << "friend " << id;
        if (!want) continue;
        EXPECT_EQ(got->key, want->key) << "friend " << id;
        EXPECT_EQ(got->nickname, want->nickname) << "friend " << id;
        EXPECT_EQ(got->headPicture, want->headPicture) << "friend " << id;
        EXPECT_EQ(got->picture, want->picture) << "friend " << id;
      }
      for (std::uint32_t key : roamKeys) EXPECT_EQ(own->RoamNumber(key), fresh->RoamNumber(key)) << "roam " << key;
      for (std::uint32_t key : keys) {
        const std::optional<FriendInfo> got = own->FriendByKey(key), want = fresh->FriendByKey(key);
        // A miss becomes id 0, which no friend here uses, so a miss on one side only cannot
        // compare equal to a friend found on the other.
        EXPECT_EQ(got ? got->id : 0, want ? want->id : 0) << "key " << key;
        EXPECT_EQ(got ? got->nickname : "", want ? want->nickname : "") << "key " << key;
      }
    }
  }
}

// Observers hear one call for each change that really happened, and hear it before the changing
// call returns: no loop turn is run before heard is checked.
TEST(ZelvoStateWorld, FriendChangesReachTheObservers) {
  WorldTestRoot root;
  std::unique_ptr<World> world = World::Open(root.Path());
  ASSERT_TRUE(world);
  std::vector<std::uint32_t> heard;
  // The observer is registered for the whole process, not on this World, and refers to the local
  // vector heard. It has to be removed before the test returns.
  const ZelvoState::ObserverId id =
      ZelvoState::AddChangeObserver([&](ZelvoState::Change change, std::uint32_t friendId, std::uint32_t) {
        EXPECT_EQ(change, ZelvoState::Change::Friends);
        heard.push_back(friendId);
      });
  ASSERT_NE(id, 0u);
  world->PutFriend({.id = 5, .key = 50, .nickname = "Bob"});
  world->SetFriendPicture(5, {0, 1, 0, 255});
  world->SetFriendPicture(6, {1});  // nobody: no change
  world->RemoveFriend(5);
  world->RemoveFriend(5);  // gone already: no change
  // The three entries are the put, the picture and the first removal. The picture for friend 6 and
  // the second removal add nothing.
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{5, 5, 5}));
  EXPECT_TRUE(ZelvoState::RemoveChangeObserver(id));
  EXPECT_FALSE(ZelvoState::RemoveChangeObserver(id));
  // With the observer gone, this change is real but the count stays at 3.
  world->PutFriend({.id = 9, .key = 90});
  EXPECT_EQ(heard.size(), 3u);
}

// Single values are written by one World and read by another, chosen so that a wrong type or a
// default would show.
TEST(ZelvoStateWorld, AccountRoamingAndPlacementKeepTheirValues) {
  WorldTestRoot root;
  // The first byte is zero, so a key handled as zero-terminated text would come back empty.
  const std::vector<std::uint8_t> key{0x00, 0xff, 0x00, 0x27, 0x5c};
  {
    std::unique_ptr<World> world = World::Open(root.Path());
    ASSERT_TRUE(world);
    // 4000000001 is above 2147483647, the largest signed 32-bit value, so it returns intact only
    // if it is never squeezed into one.
    ASSERT_TRUE(world->SetAccountNumber(4000000001u));
    ASSERT_TRUE(world->SetWebSignInKey(key));
    ASSERT_TRUE(world->SetRoamBoolean(2001, 6, true));
    ASSERT_TRUE(world->SetRoamBoolean(2001, 7, false));
    ASSERT_TRUE(world->SetRoamNumber(11, 2));
    ASSERT_TRUE(world->SetWidgetRect({-10, 20, 230, 206}));
    ASSERT_TRUE(world->SetDesktopPage(1024));
    // False is the opposite of what an empty world answers, so reading it back proves that it was
    // stored.
    ASSERT_TRUE(world->SetOnline(false));
  }
  std::unique_ptr<World> world = World::Open(root.Path());
  ASSERT_TRUE(world);
  EXPECT_EQ(world->AccountNumber(), 4000000001u);
  EXPECT_EQ(world->WebSignInKey(), key);
  EXPECT_TRUE(world->RoamBoolean(2001, 6));
  EXPECT_FALSE(world->RoamBoolean(2001, 7));
  EXPECT_FALSE(world->RoamBoolean(2002, 6));  // never set
  EXPECT_EQ(world->RoamNumber(11), 2u);
  EXPECT_FALSE(world->RoamNumber(12));
  EXPECT_EQ(world->Widget(), (ZelvoState::WidgetRect{-10, 20, 230, 206}));
  EXPECT_EQ(world->DesktopPage(), 1024u);
  EXPECT_FALSE(world->Online());
}

// A file SQLite cannot read must neither stop the platform nor be lost: it is moved aside, a new
// empty database takes its place, and the log tells of it.
TEST(ZelvoStateWorld, CorruptDatabaseIsKeptAsideAndLogged) {
  WorldTestRoot root;
  const std::string garbage(8192, 'x');
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Open looks at the file.
  std::ofstream(root.Database(), std::ios::binary) << garbage;
  setenv("ZelvoBinPath", root.Bin().c_str(), 1);
  std::unique_ptr<World> world = World::Open(root.Path());
  unsetenv("ZelvoBinPath");
  ASSERT_TRUE(world);
  EXPECT_TRUE(world->IsEmpty());
  ASSERT_FALSE(world->SetAsidePath().empty());
  EXPECT_EQ(world->SetAsidePath().parent_path(), root.Data());
  // The file set aside must hold the same 8192 bytes, so nothing was written into it before it was
  // moved.
  EXPECT_EQ(WorldTestRoot::ReadAll(world->SetAsidePath()), garbage);
  // Shows that the replacement database takes writes, not merely that Open returned a World.
  EXPECT_TRUE(world->PutApp({.id = 1, .name = "after"}));
  EXPECT_NE(WorldTestRoot::ReadAll(root.Data() / "Groundwork.log").find("damaged"), std::string::npos);
}

// Seeding replaces whatever was there with the tables in DemoWorld. The app put first and the
// second seeding would both upset the row counts if anything were merged or added.
TEST(ZelvoStateWorld, DemoWorldCarriesTheDemoTables) {
  WorldTestRoot root;
  std::unique_ptr<World> world = World::Open(root.Path());
  ASSERT_TRUE(world);
  ASSERT_TRUE(world->PutApp({.id = 99, .name = "left over"}));
  ASSERT_TRUE(world->SeedDemoWorld());
  ASSERT_TRUE(world->SeedDemoWorld());  // seeding again replaces, not adds
  const std::vector<AppInfo> apps = world->Apps();
  ASSERT_EQ(apps.size(), DemoWorld::kApps.size());
  // Rows are compared by position, so Apps() has to list them in the order of DemoWorld::kApps;
  // the friends below are checked the same way.
  for (std::size_t i = 0; i < apps.size(); ++i) {
    EXPECT_EQ(apps[i].id, DemoWorld::kApps[i].id);
    EXPECT_EQ(apps[i].name, DemoWorld::kApps[i].name);
    for (const std::string* icon : {&apps[i].icon16, &apps[i].icon48}) {
      // These are the first four bytes of every PNG file. ReadAll gives an empty string for a file
      // it cannot open, so a missing icon fails here as well.
      EXPECT_EQ(WorldTestRoot::ReadAll(world->IconPath(*icon)).substr(0, 4), "\x89PNG") << *icon;
    }
  }
  const std::vector<FriendInfo> friends = world->Friends();
  ASSERT_EQ(friends.size(), DemoWorld::kFriends.size());
  for (std::size_t i = 0; i < friends.size(); ++i) {
    EXPECT_EQ(friends[i].id, DemoWorld::kFriends[i].number);
    EXPECT_EQ(friends[i].givenName, DemoWorld::kFriends[i].givenName);
    // Looking up each friend's key must lead back to that friend, which could not hold for both if
    // two demo friends shared a key.
    EXPECT_EQ(world->FriendByKey(friends[i].key)->id, friends[i].id);
  }
  auto count = [&](auto predicate) { return std::count_if(apps.begin(), apps.end(), predicate); };
  EXPECT_GT(count([](const AppInfo& a) { return a.installed; }), 0);
  EXPECT_GT(count([](const AppInfo& a) { return !a.installed; }), 0);
  // Exactly one demo app has its details held back and exactly one fails to install, so changing
  // those flags in the demo table means changing these counts.
  EXPECT_EQ(count([](const AppInfo& a) { return a.detailsHeldBack; }), 1);
  EXPECT_EQ(count([](const AppInfo& a) { return !a.installSucceeds; }), 1);
  EXPECT_NE(world->AccountNumber(), 0u);
  EXPECT_FALSE(world->WebSignInKey().empty());
  EXPECT_FALSE(world->WebHosts().empty());
}

// The shared World is opened on demand from ZelvoBinPath and then kept until it is closed,
// whatever happens to the variable meanwhile.
TEST(ZelvoStateWorld, SharedWorldFollowsTheBinPath) {
  WorldTestRoot root;
  // An earlier test in the same process may have left a shared World open, which would be returned
  // below instead of null.
  ZelvoState::CloseSharedWorld();
  unsetenv("ZelvoBinPath");
  EXPECT_EQ(ZelvoState::SharedWorld(), nullptr);
  // The trailing separator is deliberate: parent_path of such a path only drops the separator, yet
  // Root() must still come out as the platform root.
  setenv("ZelvoBinPath", (root.Bin().string() + "/").c_str(), 1);
  World* world = ZelvoState::SharedWorld();  // set later: found now
  unsetenv("ZelvoBinPath");
  ASSERT_TRUE(world);
  EXPECT_EQ(world->Root(), root.Path());
  // The variable is already unset here, so the same pointer shows that the open World is reused
  // without consulting it again.
  EXPECT_EQ(ZelvoState::SharedWorld(), world);
  ZelvoState::CloseSharedWorld();
  EXPECT_EQ(ZelvoState::SharedWorld(), nullptr);  // no ZelvoBinPath now
}

}  // namespace
