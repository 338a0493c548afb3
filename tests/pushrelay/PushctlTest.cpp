// pushctl: bad arguments fail with one line and write nothing; the verbs change
// the store as they say; the demo set is believable and names only the demo
// world's apps and friends.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "DemoWorld.h"
#include "PushRelayProcess.h"
#include "PushRelayStore.h"
#include "PushRelayTestSupport.h"
#include "PushctlCommand.h"

namespace {

using PushRelay::GroupBox;
using PushRelay::PushRelayStore;
using PushRelayTest::RunProgram;
using PushRelayTest::TempRoot;

// The directory comes in as a macro; wrapping it in std::string first makes the + join text.
const std::string kPushctl = std::string(ZELVO_TEST_BIN) + "/pushctl";

// Each case runs the built program as a process of its own, so exit code, both output streams and
// what is left on disk are checked as a user would meet them.
TEST(PushctlArgumentsTest, BadArgumentsGiveOneLineAndANonZeroExitAndWriteNothing) {
  // The numeric cases sit just outside their ranges: 4294967296 is 2^32, one more than a 32-bit
  // time can hold, and the ports 0 and 65536 lie on either side of 1 to 65535.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"post"},
      {"post", "letter", "--title", "x"},
      {"post", "system"},  // neither title nor body
      {"post", "system", "--title", "x", "--subkind", "4"},
      {"post", "system", "--title", "x", "--subkind", "2"},  // an app kind without --app
      {"post", "system", "--title", "x", "--time", "-5"},
      {"post", "system", "--title", "x", "--time", "4294967296"},  // past 32 bits
      {"post", "system", "--title", "x", "--title", "y"},
      {"post", "dynamic", "--text", "x"},  // no --app
      {"post", "dynamic", "--app", "12abc", "--text", "x"},
      {"post", "share", "--app", "1"},  // no --friend
      {"post", "share", "--app", "1", "--friend", "2", "--share-kind", "3"},
      {"post", "myshare", "--app", "1", "--friend", "2", "--read"},  // my shares are never unread
      {"post", "dynamic", "--app", "1", "--text"},                   // a value missing
      {"list"},
      {"list", "share", "--limit", "x"},
      {"list", "system", "--items", "2"},
      {"counts", "--yaml"},
      {"read", "myshare"},
      {"read", "system", "--unread"},     // unread needs a message
      {"delete", "system", "--id", "3"},  // no --time
      {"delete", "share", "--app", "1", "--time", "0"},
      {"clear"},
      {"clear", "all"},
      {"clear", "system", "extra"},
      {"shield"},
      {"shield", "app"},
      {"seed-demo", "--now"},
      {"seed-demo", "--web-port", "0"},
      {"seed-demo", "--web-port", "65536"},
      {"notify", "4", "2", "0", "0", "5"},
      {"notify", "32", "1", "0", "0", "5", "1"},  // no such kind bit
      {"notify", "0", "1", "0", "0", "5", "1"},
      {"notify", "4", "x", "0", "0", "5", "1"},
      {"--root"},
      {"--root", "", "counts"},
      {"--root", "/nonexistent/pushctl-root", "post", "system", "--title", "x"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    // The cases have no names, so a failure inside the loop is told apart by the command line
    // shown here.
    SCOPED_TRACE("pushctl" + shown);
    // A fresh root for each case: a store file written by one bad case would otherwise make the
    // existence check below fail for the cases after it.
    TempRoot root;
    std::vector<std::string> withRoot = args;
    // Cases that begin with --root test that option and go in as written. The others get the
    // temporary root put in front, so a case accepted by mistake writes there; the empty case
    // becomes a root with no verb after it.
    if (args.empty() || args[0] != "--root")
      withRoot.insert(withRoot.begin(), {"--root", root.Path().string()});
    PushRelayTest::ProcessResult result = RunProgram(kPushctl, withRoot, root.Path());
    EXPECT_EQ(result.exitCode, Pushctl::kBadArguments);
    EXPECT_TRUE(result.err.starts_with("pushctl: ")) << result.err;
    // Exactly one newline means one finished line: a message followed by a usage text would fail
    // here, and so would a message without its line end.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(root.Data() / PushRelayStore::kFileName));
  }
}

// The verbs, run as pushctl runs them, against a store of their own.
class PushctlVerbTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so the tests can use store_
  // without testing it for null.
  void SetUp() override {
    store_ = PushRelayStore::Open(root_.Data()).store;
    ASSERT_TRUE(store_);
  }

  // Takes the arguments through Parse and Run inside the test process, on the store the test holds
  // open, so a test can look at store_ between two verbs. Arguments that do not parse count as a
  // test failure and give -1; the refusals tested through this helper come from Run.
  int Run(const std::vector<std::string>& args) {
    auto parsed = Pushctl::Parse(args);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      ADD_FAILURE() << *error;
      return -1;
    }
    // Emptied before each verb, so that out_ and err_ hold the text of the latest run and nothing
    // from the ones before.
    out_.str("");
    err_.str("");
    return Pushctl::Run(std::get<Pushctl::Command>(parsed).verb, *store_, out_, err_);
  }

  // Declared before store_, so it is destroyed after it: the store is closed before its folder is
  // removed.
  TempRoot root_;
  std::unique_ptr<PushRelayStore> store_;
  std::ostringstream out_, err_;
};

// The values given to one record differ from each other, so two fields written the wrong way round
// would show up in the comparison.
TEST_F(PushctlVerbTest, PostTakesEveryFieldOfTheRecord) {
  ASSERT_EQ(Run({"post",      "system", "--title",  "T",     "--body", "B",       "--picture",
                 "P",         "--link", "L",        "--app", "7",      "--param", "Q",
                 "--subkind", "3",      "--action", "2",     "--time", "99",      "--read"}),
            0);
  SystemMsgRecord* list = nullptr;
  ASSERT_EQ(store_->SystemList(0, false, &list), 1u);
  const SystemMsgRecord& r = list[0];
  // The last value is the unread flag: --read was given, so it is 0. The share posted below goes
  // without --read and is expected to hold 1.
  EXPECT_EQ(std::tie(r.time, r.appId, r.subKind, r.actionKind, r.unread),
            std::make_tuple(99u, 7u, 3u, 2u, 0u));
  // Wrapped in std::string so that the texts of the character fields are compared and not their
  // addresses.
  EXPECT_EQ(std::vector<std::string>({r.title, r.body, r.pictureUrl, r.linkUrl, r.launchParam}),
            std::vector<std::string>({"T", "B", "P", "L", "Q"}));
  store_->FreeSystemList(list);

  ASSERT_EQ(
      Run({"post",    "share", "--app",     "7", "--friend",   "8", "--share-kind", "2", "--words", "W",
           "--param", "Q",     "--picture", "P", "--app-name", "N", "--desc",       "D", "--time",  "5"}),
      0);
  MsgGroupRecord* groups = nullptr;
  ASSERT_EQ(store_->GroupList({.box = GroupBox::Share}, &groups), 1u);
  const ShareItemRecord& item = *ShareItems(groups[0]);
  EXPECT_EQ(std::tie(item.time, item.friendId, item.unread), std::make_tuple(5u, 8u, 1u));
  EXPECT_EQ(std::vector<std::string>(
                {item.words, item.shareParam, item.pictureUrl, item.appName, item.description}),
            std::vector<std::string>({"W", "Q", "P", "N", "D"}));
  // The list goes back together with the box it was asked from, and before groups is filled again
  // for the dynamic box; otherwise the pointer to this list would be lost.
  store_->FreeGroupList(GroupBox::Share, groups);

  ASSERT_EQ(
      Run({"post", "dynamic", "--app", "7", "--text", "X", "--title", "T", "--param", "Q", "--time", "6"}),
      0);
  ASSERT_EQ(store_->GroupList({.box = GroupBox::Dynamic}, &groups), 1u);
  EXPECT_STREQ(DynamicItems(groups[0])->pushParam, "Q");
  store_->FreeGroupList(GroupBox::Dynamic, groups);
}

// One message of each kind, with the times 10 to 13, so that each later step can name its own by
// time and the counts show which kind it touched.
TEST_F(PushctlVerbTest, ReadDeleteClearAndShieldChangeTheStore) {
  ASSERT_EQ(Run({"post", "system", "--title", "a", "--time", "10"}), 0);
  ASSERT_EQ(Run({"post", "dynamic", "--app", "7", "--text", "x", "--time", "11"}), 0);
  ASSERT_EQ(Run({"post", "share", "--app", "7", "--friend", "1", "--time", "12"}), 0);
  ASSERT_EQ(Run({"post", "myshare", "--app", "7", "--friend", "1", "--time", "13"}), 0);
  // Four messages are stored but three count as unread, because my shares have no unread state.
  EXPECT_EQ(store_->AllUnreadCount(), 3u);

  EXPECT_EQ(Run({"read", "share", "--app", "7"}), 0);
  EXPECT_EQ(store_->UnreadCount(MsgKind::Share), 0u);
  // The same selection with --unread turns the mark back, so the count goes from 1 to 0 and to 1
  // again.
  EXPECT_EQ(Run({"read", "share", "--app", "7", "--unread"}), 0);
  EXPECT_EQ(store_->UnreadCount(MsgKind::Share), 1u);
  EXPECT_EQ(Run({"read", "dynamic"}), 0);
  EXPECT_EQ(store_->UnreadCount(MsgKind::Dynamic), 0u);

  // Id and time must both match. The message with id 1 was posted at time 10, so 11 finds nothing,
  // and the deletion on the next line still has its message to remove.
  EXPECT_EQ(Run({"delete", "system", "--id", "1", "--time", "11"}), Pushctl::kNotDone);
  EXPECT_EQ(Run({"delete", "system", "--id", "1", "--time", "10"}), 0);
  EXPECT_EQ(Run({"delete", "myshare", "--app", "7", "--time", "13"}), 0);
  // The counts are unsigned, so a sum of 0 shows that both kinds are empty.
  EXPECT_EQ(store_->MessageCount(MsgKind::System) + store_->MessageCount(MsgKind::MyShare), 0u);

  EXPECT_EQ(Run({"clear", "share"}), 0);
  EXPECT_EQ(store_->MessageCount(MsgKind::Share), 0u);
  // Clearing one kind leaves the others: the dynamic message was read earlier but is still stored.
  EXPECT_EQ(store_->MessageCount(MsgKind::Dynamic), 1u);

  // A shield refuses new dynamic messages of the app with kNotDone and a reason on the error
  // stream. After --off the very same post goes through.
  EXPECT_EQ(Run({"shield", "7"}), 0);
  EXPECT_EQ(Run({"post", "dynamic", "--app", "7", "--text", "y"}), Pushctl::kNotDone);
  EXPECT_NE(err_.str().find("shielded"), std::string::npos);
  EXPECT_EQ(Run({"shield", "7", "--off"}), 0);
  EXPECT_EQ(Run({"post", "dynamic", "--app", "7", "--text", "y"}), 0);
}

// The two shares are posted newest first, at 20 and then at 10, and are listed under one group
// line with the older one first.
TEST_F(PushctlVerbTest, ListShowsOneLinePerRecordAndItem) {
  ASSERT_EQ(Run({"post", "share", "--app", "7", "--friend", "1", "--time", "20", "--words", "two\nlines"}),
            0);
  ASSERT_EQ(Run({"post", "share", "--app", "7", "--friend", "2", "--time", "10", "--read"}), 0);
  ASSERT_EQ(Run({"list", "share"}), 0);
  // The line break inside the words comes out as a backslash and an n, which keeps the item on one
  // line; a tab parts the words from the parameter, even where both are empty.
  EXPECT_EQ(out_.str(),
            "share app=7 share-kind=1 items=2\n"
            "  time=10 read friend=2 words=\tparam=\n"
            "  time=20 unread friend=1 words=two\\nlines\tparam=\n");
  ASSERT_EQ(Run({"list", "share", "--unread"}), 0);
  std::string unread = out_.str();
  EXPECT_EQ(std::count(unread.begin(), unread.end(), '\n'), 2);  // the group and its unread item
}

TEST_F(PushctlVerbTest, CountsInJson) {
  ASSERT_EQ(Run({"post", "system", "--title", "a"}), 0);
  ASSERT_EQ(Run({"post", "myshare", "--app", "7", "--friend", "1"}), 0);
  ASSERT_EQ(Run({"counts", "--json"}), 0);
  // The total of 1 is the system message alone. My shares give a message count and no unread
  // count, in line with their having no unread state.
  EXPECT_EQ(out_.str(),
            "{\"unread\":1,\"dynamic\":{\"messages\":0,\"unread\":0},\"share\":{\"messages\":0,\"unread\":0},"
            "\"system\":{\"messages\":1,\"unread\":1},\"myshare\":{\"messages\":1}}\n");
}

// Every address the demo set carries is on this machine, at the demo web
// program's port or the one asked for (the scenarios ask for one nothing serves).
TEST_F(PushctlVerbTest, TheDemoSetsAddressesNameTheWebPort) {
  // Both runs fill the same store, and each time the whole system list is checked against one
  // site, so the second run passes only if the addresses of the first are gone.
  for (const auto& [arguments, site] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"seed-demo"}, "http://127.0.0.1:47110/"},
           {{"seed-demo", "--web-port", "5"}, "http://127.0.0.1:5/"}}) {
    ASSERT_EQ(Run(arguments), 0);
    SystemMsgRecord* systems = nullptr;
    const DWORD n = store_->SystemList(0, false, &systems);
    int pictures = 0;
    for (DWORD i = 0; i < n; ++i) {
      // Searching backwards from position 0 can match at the very start only, so a result of 0
      // means the link begins with this prefix.
      EXPECT_EQ(std::string(systems[i].linkUrl).rfind(site + "demo/", 0), 0u) << systems[i].linkUrl;
      // A picture is optional, and an empty address is skipped. The counter makes sure that at
      // least one was there to check, or the test could pass without having looked at a picture.
      if (*systems[i].pictureUrl) {
        ++pictures;
        EXPECT_EQ(std::string(systems[i].pictureUrl).rfind(site + "pictures/", 0), 0u) << systems[i].pictureUrl;
      }
    }
    store_->FreeSystemList(systems);
    EXPECT_GT(pictures, 0) << site;
  }
}

TEST_F(PushctlVerbTest, TheDemoSetIsBelievableAndNamesOnlyTheDemoWorld) {
  ASSERT_EQ(Run({"post", "system", "--title", "old"}), 0);
  // A fixed present makes the set repeatable and gives the upper limit for the times checked
  // below.
  ASSERT_EQ(Run({"seed-demo", "--now", "1700000000"}), 0);

  std::set<DWORD> apps, friends, subKinds, systemReadStates;
  SystemMsgRecord* systems = nullptr;
  DWORD n = store_->SystemList(0, false, &systems);
  for (DWORD i = 0; i < n; ++i) {
    EXPECT_STRNE(systems[i].title, "old");  // the demo replaces what was there
    EXPECT_LE(systems[i].time, 1700000000u);
    subKinds.insert(systems[i].subKind);
    systemReadStates.insert(systems[i].unread);
    // An app id of 0 stands for a system message without an app and must stay out of the set,
    // which is compared with the demo world's ids at the end.
    if (systems[i].appId) apps.insert(systems[i].appId);
  }
  store_->FreeSystemList(systems);
  EXPECT_EQ(subKinds, (std::set<DWORD>{1, 2, 3}));
  EXPECT_EQ(systemReadStates, (std::set<DWORD>{0, 1}));

  // The three boxes keep their items in different record types, so each is read through its own
  // accessor, while the sets of apps and friends gather across the boxes.
  for (GroupBox box : {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare}) {
    MsgGroupRecord* groups = nullptr;
    DWORD count = store_->GroupList({.box = box}, &groups);
    EXPECT_GT(count, 1u);
    // Started anew for each box, so that Dynamic and Share must each show both read and unread
    // items and one cannot make up for the other.
    std::set<DWORD> readStates;
    for (DWORD g = 0; g < count; ++g) {
      for (DWORD i = 0; i < groups[g].itemCount; ++i) {
        if (box == GroupBox::Dynamic) {
          apps.insert(DynamicGroupAppId(groups[g]));
          readStates.insert(DynamicItems(groups[g])[i].state);
        } else if (box == GroupBox::Share) {
          apps.insert(ShareGroupAppId(groups[g]));
          friends.insert(ShareItems(groups[g])[i].friendId);
          readStates.insert(ShareItems(groups[g])[i].unread);
        } else {
          apps.insert(ShareGroupAppId(groups[g]));
          friends.insert(MyShareItems(groups[g])[i].friendId);
        }
      }
    }
    // My shares have no read state, so the set stays empty for that box and is not compared.
    if (box != GroupBox::MyShare) {
      EXPECT_EQ(readStates, (std::set<DWORD>{0, 1})) << static_cast<int>(box);
    }
    store_->FreeGroupList(box, groups);
  }
  std::set<DWORD> worldApps, worldFriends;
  for (const auto& app : DemoWorld::kApps) worldApps.insert(app.id);
  for (const auto& person : DemoWorld::kFriends) worldFriends.insert(person.number);
  EXPECT_EQ(apps, worldApps);  // every app of the world, and no other
  // Equality works in both directions here too: no stranger appears, and each friend of the world
  // is used by at least one share or my share.
  EXPECT_EQ(friends, worldFriends);
}

// The variable names the bin folder with a slash at its end, yet the message turns up in the Data
// folder beside it: the program works out the root from the parent of bin.
TEST(PushctlProgramTest, UsesTheRootThatZelvoBinPathNames) {
  TempRoot root;
  std::string binPath = (root.Path() / "bin").string() + "/";
  ::setenv("ZelvoBinPath", binPath.c_str(), 1);
  // No --root is passed, so the root can come from the environment alone. The variable is unset
  // before the first assertion that could leave the test, so later tests do not inherit it.
  PushRelayTest::ProcessResult result = RunProgram(kPushctl, {"post", "system", "--title", "x"}, root.Path());
  ::unsetenv("ZelvoBinPath");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto store = PushRelayStore::Open(root.Data()).store;
  EXPECT_EQ(store->MessageCount(MsgKind::System), 1u);
}

}  // namespace

namespace {

// Runs the built program on the given root. The arguments are taken by value, so putting --root in
// front leaves the caller's list as it was.
PushRelayTest::ProcessResult Pushctl(const TempRoot& root, std::vector<std::string> args) {
  args.insert(args.begin(), {"--root", root.Path().string()});
  return RunProgram(kPushctl, args, root.Path());
}

// Reading and deleting must answer alike when nothing matches: exit code 1 and the same sentence,
// with the kind filled in.
TEST(PushctlProgramTest, EveryVerbThatNamesAMissingMessageSaysSoTheSameWay) {
  TempRoot root;
  ASSERT_EQ(Pushctl(root, {"post", "system", "--title", "x"}).exitCode, 0);
  ASSERT_EQ(Pushctl(root, {"post", "share", "--app", "7", "--friend", "1", "--time", "20"}).exitCode, 0);
  // Some cases name an id or app that is not there at all; others miss narrowly. App 7 has one
  // share, of kind 1 at time 20, so time 21 or kind 2 selects nothing, and a my share at time 20
  // is sought in the wrong box.
  const struct {
    std::vector<std::string> args;
    const char* kind;
  } cases[] = {
      {{"read", "system", "--id", "99999"}, "system"},
      {{"read", "system", "--id", "99999", "--unread"}, "system"},
      {{"delete", "system", "--id", "99999", "--time", "1"}, "system"},
      {{"read", "dynamic", "--app", "5"}, "dynamic"},
      {{"delete", "dynamic", "--app", "5"}, "dynamic"},
      {{"read", "share", "--app", "5"}, "share"},
      {{"read", "share", "--app", "7", "--time", "21"}, "share"},
      {{"read", "share", "--app", "7", "--share-kind", "2"}, "share"},
      {{"delete", "share", "--app", "7", "--time", "21"}, "share"},
      {{"delete", "myshare", "--app", "7", "--time", "20"}, "myshare"},
  };
  for (const auto& c : cases) {
    const PushRelayTest::ProcessResult result = Pushctl(root, c.args);
    EXPECT_EQ(result.exitCode, 1) << c.args[0] << " " << c.args[2];
    EXPECT_EQ(result.err, "pushctl: no such " + std::string(c.kind) + " message\n") << c.args[0] << " " << c.args[2];
  }
  // Reading message 1 twice changes nothing the second time and still succeeds, which keeps
  // "already read" apart from "not there". It also shows that the failed deletions above took
  // nothing with them.
  for (const std::vector<std::string>& there : std::vector<std::vector<std::string>>{
           {"read", "system", "--id", "1"}, {"read", "system", "--id", "1"}, {"read", "share", "--app", "7", "--time", "20"}}) {
    EXPECT_EQ(Pushctl(root, there).exitCode, 0) << "a message there, read again or not";
  }
}

TEST(PushctlProgramTest, OnlyAWritingVerbMovesADamagedStoreAsideAndSaysWhere) {
  TempRoot root;
  const std::filesystem::path file = root.Data() / "pushstore.db";
  // With no store file yet, a reading verb fails instead of making an empty store.
  PushRelayTest::ProcessResult none = Pushctl(root, {"counts"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(file)) << "a reader makes no store";

  // The stream is a temporary and closes at the end of this statement, so the bytes are on file
  // before the program starts.
  std::ofstream(file) << "not a database";
  for (const char* reader : {"counts", "list"}) {
    std::vector<std::string> args = {reader};
    // list needs a kind to get past the argument check; without one it would fail before opening
    // the store.
    if (std::string(reader) == "list") args.push_back("system");
    const PushRelayTest::ProcessResult result = Pushctl(root, args);
    EXPECT_EQ(result.exitCode, 1) << reader;
    EXPECT_NE(result.err.find("pushctl: cannot read the push store " + file.string() + ": it is damaged"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(PushRelayTest::ReadFile(file), "not a database") << reader << " left it as it was";
  }
  // The writer succeeds even though it has something to report: the damaged file is moved aside, a
  // new store takes the message, and the error stream tells where the old one went.
  const PushRelayTest::ProcessResult writer = Pushctl(root, {"post", "system", "--title", "x"});
  EXPECT_EQ(writer.exitCode, 0) << writer.err;
  const std::size_t kept = writer.err.find("it is kept as " + file.string() + ".corrupt-");
  ASSERT_NE(kept, std::string::npos) << writer.err;
  // The phrase "it is kept as " is 14 characters long, so the path starts at kept + 14 and runs to
  // the next space. This relies on a temporary path without spaces.
  const std::string aside = writer.err.substr(kept + 14, writer.err.find(' ', kept + 14) - kept - 14);
  EXPECT_EQ(PushRelayTest::ReadFile(aside), "not a database");
}

TEST(PushctlProgramTest, HelpListsEveryVerbAndEachVerbsOwn) {
  TempRoot root;
  const PushRelayTest::ProcessResult all = RunProgram(kPushctl, {"--help"}, root.Path());
  EXPECT_EQ(all.exitCode, 0);
  for (const char* verb : {"post", "list", "counts", "watch", "read", "delete", "clear", "shield", "seed-demo", "notify"}) {
    // Two spaces before the verb and one after it match its entry in the list, and not a longer
    // word or an option such as --read.
    EXPECT_NE(all.out.find(std::string("  ") + verb + " "), std::string::npos) << verb;
    const PushRelayTest::ProcessResult one = Pushctl(root, {verb, "--help"});
    EXPECT_EQ(one.exitCode, 0) << verb;
    EXPECT_EQ(one.out.rfind(std::string("usage: pushctl [--root DIR] ") + verb, 0), 0u) << one.out;
  }
  // One help text serves the four kinds of post, so options that belong to shares or dynamic
  // messages are looked for here as well.
  const PushRelayTest::ProcessResult post = Pushctl(root, {"post", "--help"});
  for (const char* field : {"--title", "--body", "--picture", "--link", "--app", "--param", "--subkind", "--action",
                            "--time", "--read", "--text", "--friend", "--share-kind", "--words", "--app-name", "--desc"}) {
    EXPECT_NE(post.out.find(field), std::string::npos) << field;
  }
  // The first number is a set of bits: 3 is 1 and 2 together and is accepted, while 32 lies
  // outside the known kinds and is refused as a bad argument with exit code 2.
  EXPECT_EQ(Pushctl(root, {"notify", "3", "1", "0", "0", "0", "0"}).exitCode, 0) << "combined kinds";
  EXPECT_EQ(Pushctl(root, {"notify", "32", "1", "0", "0", "0", "0"}).exitCode, 2);
}

}  // namespace
