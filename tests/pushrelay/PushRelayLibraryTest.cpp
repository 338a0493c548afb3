// pushrelay.so as the app loads it: by path, each function found by name. Its
// exports are exactly the store's functions; the store sits in the Data folder
// of the root that ZelvoBinPath names; a message that pushctl posts in another
// process reaches a registered callback on the UI run loop.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/pushrelay/PushRelayApi.h>

#include "PushRelayProcess.h"
#include "PushRelayStore.h"
#include "PushRelayTestSupport.h"

namespace {

namespace Api = PushRelayApi;
using PushRelay::PushRelayStore;
using PushRelayTest::RunProgram;
using PushRelayTest::TempRoot;

// Both paths come from the ZELVO_TEST_BIN macro, so the library and pushctl under test are the
// ones in that build folder and not copies found through a search path.
const std::string kLibrary = std::string(ZELVO_TEST_BIN) + "/pushrelay.so";
const std::string kPushctl = std::string(ZELVO_TEST_BIN) + "/pushctl";

// The names of the functions a shared library defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicFunctions(const std::string& path) {
  // The image is walked by file offsets, without loading the library: file header, then section
  // headers, then the dynamic symbol table and the string table it links to. The structs are laid
  // straight over the bytes, which fits a 64-bit ELF in the byte order of the machine running the
  // test.
  std::string image = PushRelayTest::ReadFile(path);
  std::set<std::string> names;
  // ReadFile gives an empty string for a file it can't open. Returning the empty set here keeps
  // the header from being read past the end and lets the comparison with the expected names fail.
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol section, sh_link is the index of its string table, and st_name is an
    // offset into that table and not into the file.
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    for (size_t s = 0; s < sections[i].sh_size / sizeof(Elf64_Sym); ++s) {
      const Elf64_Sym& symbol = symbols[s];
      // Undefined entries are imports, such as the C library functions the code calls, and other
      // symbol types are data. Counting either would make the set differ from the export list even
      // when the exports are right.
      if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC) continue;
      names.insert(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

// The callback type is a plain function pointer with no context argument, so what it hears has to
// go to a global. SetUp empties it for the next test.
std::vector<PushCommand> g_heard;
void Heard(const PushCommand* command) {
  // The command is copied, so the tests can look at it after the callback has returned.
  g_heard.push_back(*command);
}

// One library in the process, as in the app: loaded once for every test, with
// its root set before the first call.
class PushRelayLibraryTest : public ::testing::Test {
 protected:
  // The root and ZelvoBinPath must be in place before any exported function runs. RTLD_NOW
  // resolves the functions the library needs while it loads, so a missing one gives a null handle
  // here and not a crash in the middle of a test. SetUp reports that null.
  static void SetUpTestSuite() {
    root_ = new TempRoot();
    // The app's form of the bin path: with a trailing separator.
    std::string binPath = (root_->Path() / "bin").string() + "/";
    ::setenv("ZelvoBinPath", binPath.c_str(), 1);
    library_ = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  static void TearDownTestSuite() {
    // The library stays loaded, as the app keeps it; only the folder goes.
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test calls dlsym results from
    // a library that did not load.
    ASSERT_NE(library_, nullptr) << ::dlerror();
    // The tests share one loaded library and one root, so messages left by an earlier test would
    // spoil the exact counts. Kinds 1 to 4 are cleared through the exports, which also puts
    // notices on their way; g_heard is therefore emptied after the loop turn below, not before it.
    for (DWORD kind = 1; kind <= 4; ++kind) Fn<Api::PushClearMsgFn>(Api::Names::PushClearMsg)(kind);
    TurnUntil([] { return false; }, 1);  // let the clearing's notices go by
    g_heard.clear();
  }

  // Looks the function up anew on each call. The cast checks nothing, so Function and name must be
  // the matching pair from PushRelayApi; a type with other parameters would compile and call the
  // function wrongly.
  template <class Function>
  static Function Fn(const char* name) {
    return reinterpret_cast<Function>(::dlsym(library_, name));
  }

  // Turns the UI loop until done() or the turn bound; each turn waits at most
  // 100 ms for something to happen.
  static void TurnUntil(const std::function<bool()>& done, int maxTurns = 200) {
    // done() is asked before each turn, so a condition that already holds costs no wait. With the
    // default bound a change that doesn't come costs about 200 x 100 ms = 20 s, and nothing is
    // returned, so callers check the outcome themselves. A predicate that stays false just lets
    // the given number of turns go by.
    for (int turn = 0; turn < maxTurns && !done(); ++turn) KVRunLoop::Instance().RunOnce(100);
  }

  // A second connection to the same database, in the role of another process. The caller owns it;
  // closing it leaves what it posted in the file.
  static std::unique_ptr<PushRelayStore> OtherConnection() {
    return PushRelayStore::Open(root_->Data()).store;
  }

  static TempRoot* root_;
  static void* library_;
};

TempRoot* PushRelayLibraryTest::root_ = nullptr;
void* PushRelayLibraryTest::library_ = nullptr;

// Comparing sets catches both directions: a function that slips out of the library and a listed
// one that is absent. The dlsym loop then checks that the dynamic loader finds each name too.
TEST_F(PushRelayLibraryTest, ExportsExactlyTheStoreFunctions) {
  std::set<std::string> expected(std::begin(Api::kAllExportNames), std::end(Api::kAllExportNames));
  EXPECT_EQ(DefinedDynamicFunctions(kLibrary), expected);
  for (const char* name : Api::kAllExportNames) EXPECT_NE(::dlsym(library_, name), nullptr) << name;
}

// ZelvoBinPath ends in bin/, so the root is that folder's parent and Data lies beside bin. The
// unread count is 0 because SetUp has cleared the four kinds.
TEST_F(PushRelayLibraryTest, TheStoreIsInTheDataFolderOfTheRootZelvoBinPathNames) {
  EXPECT_EQ(Fn<Api::PushGetAllUnreadMsgCountFn>(Api::Names::PushGetAllUnreadMsgCount)(), 0u);
  EXPECT_TRUE(std::filesystem::exists(root_->Data() / PushRelayStore::kFileName));
}

TEST_F(PushRelayLibraryTest, TheExportsReadAndChangeTheStore) {
  // The messages are written through the other connection and read through the exports, so the
  // counts hold only if the library looks in the shared database and not at something it
  // remembers.
  auto other = OtherConnection();
  DWORD id = other->PostSystem({.time = 100, .title = "hello"}).value();
  other->PostShare({.appId = 7, .shareKind = 1, .friendId = 5, .time = 200});

  EXPECT_EQ(Fn<Api::PushGetNewSystemMsgNumFn>(Api::Names::PushGetNewSystemMsgNum)(), 1u);
  EXPECT_EQ(Fn<Api::PushGetMsgCountByTypeFn>(Api::Names::PushGetMsgCountByType)(ToNumber(MsgKind::Share)),
            1u);
  // 0 and 5 lie just outside the kinds 1 to 4; the answer for them is a count of 0.
  EXPECT_EQ(Fn<Api::PushGetMsgCountByTypeFn>(Api::Names::PushGetMsgCountByType)(0), 0u);
  EXPECT_EQ(Fn<Api::PushGetMsgCountByTypeFn>(Api::Names::PushGetMsgCountByType)(5), 0u);

  SystemMsgRecord* systems = nullptr;
  ASSERT_EQ(Fn<Api::PushGetSystemMsgFn>(Api::Names::PushGetSystemMsg)(0, &systems, 0), 1u);
  EXPECT_EQ(systems[0].msgId, id);
  EXPECT_STREQ(systems[0].title, "hello");
  Fn<Api::PushFreeSystemMsgListFn>(Api::Names::PushFreeSystemMsgList)(systems);

  MsgGroupRecord* groups = nullptr;
  ASSERT_EQ(Fn<Api::PushGetShareMsgFn>(Api::Names::PushGetShareMsg)(0, 0, &groups, 0), 1u);
  EXPECT_EQ(ShareGroupAppId(groups[0]), 7u);
  // The wrong release function keeps the list; the right one frees it.
  Fn<Api::FreeMyLocalShareMsgGroupListFn>(Api::Names::FreeMyLocalShareMsgGroupList)(groups);
  // Reading the item after the wrong release shows that the list was left whole. The proper
  // release on the next line must come last, as groups can't be used after it.
  EXPECT_EQ(ShareItems(groups[0])->time, 200u);
  Fn<Api::PushFreeShareMsgGroupListFn>(Api::Names::PushFreeShareMsgGroupList)(groups);

  // Registered only now, after the two posts, so the deletion below is the one command expected.
  Fn<Api::AddPushCommandCallbackFn>(Api::Names::AddPushCommandCallback)(&Heard, 0, 0, kAllPushKinds,
                                                                        kAllPushEvents);
  // The deletion names the message by id and time together; 100 is the time it was posted with.
  Fn<Api::PushDeleteSystemMsgFn>(Api::Names::PushDeleteSystemMsg)(id, 100);
  EXPECT_TRUE(g_heard.empty());  // never inside the call
  TurnUntil([] { return !g_heard.empty(); });
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_EQ(g_heard[0].kind, ToNumber(PushKindBit::System));
  EXPECT_EQ(g_heard[0].events, ToNumber(PushEventBit::Removed));
  EXPECT_EQ(g_heard[0].msgId, id);
  EXPECT_TRUE(Fn<Api::PushShieldDynamicMsgForAppFn>(Api::Names::PushShieldDynamicMsgForApp)(9, 0));
  EXPECT_TRUE(Fn<Api::PushShieldDynamicMsgForAppFn>(Api::Names::PushShieldDynamicMsgForApp)(9, 1));
  // The library outlives the test, so a callback left registered would go on recording the changes
  // of later tests.
  Fn<Api::RemovePushCommandCallbackFn>(Api::Names::RemovePushCommandCallback)(&Heard);
}

// Each kind with its own numbers, so that a column taken for another kind shows.
TEST_F(PushRelayLibraryTest, TheCountsOfEveryKindAtOnceAreThoseTheByTypeFunctionsAnswer) {
  // The totals are 4, 3, 2 and 1 and the unread counts 3, 2, 1 and 0, because i != 0 posts the
  // first message of the first three kinds as read. No two kinds share a number, so swapped
  // columns can't pass.
  auto other = OtherConnection();
  for (DWORD i = 0; i < 4; ++i) other->PostSystem({.time = 100 + i, .title = "s", .unread = i != 0});
  for (DWORD i = 0; i < 3; ++i) other->PostDynamic({.appId = 20 + i, .time = 200 + i, .text = "d", .unread = i != 0});
  for (DWORD i = 0; i < 2; ++i)
    other->PostShare({.appId = 30, .shareKind = 1, .friendId = 5 + i, .time = 300 + i, .unread = i != 0});
  other->PostShare({.mine = true, .appId = 40, .shareKind = 1, .friendId = 6, .time = 400});

  auto counts = Fn<Api::PushGetMsgCountsFn>(Api::Names::PushGetMsgCounts);
  // Without a record to fill, the answer is 0; with one it is 1.
  EXPECT_EQ(counts(nullptr), 0u);
  MsgCountsRecord all{};
  ASSERT_EQ(counts(&all), 1u);
  auto total = Fn<Api::PushGetMsgCountByTypeFn>(Api::Names::PushGetMsgCountByType);
  auto unread = Fn<Api::PushGetUnreadCountByTypeFn>(Api::Names::PushGetUnreadCountByType);
  for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare}) {
    SCOPED_TRACE(ToNumber(kind));
    // Kinds count from 1 and the arrays from 0, hence the minus one.
    EXPECT_EQ(all.total[ToNumber(kind) - 1], total(ToNumber(kind)));
    EXPECT_EQ(all.unread[ToNumber(kind) - 1], unread(ToNumber(kind)));
  }
  EXPECT_EQ(all.total[ToNumber(MsgKind::System) - 1], 4u);
  EXPECT_EQ(all.unread[ToNumber(MsgKind::System) - 1], 3u);
  EXPECT_EQ(all.total[ToNumber(MsgKind::Dynamic) - 1], 3u);
  EXPECT_EQ(all.unread[ToNumber(MsgKind::Dynamic) - 1], 2u);
  EXPECT_EQ(all.total[ToNumber(MsgKind::Share) - 1], 2u);
  EXPECT_EQ(all.unread[ToNumber(MsgKind::Share) - 1], 1u);
  EXPECT_EQ(all.total[ToNumber(MsgKind::MyShare) - 1], 1u);
  EXPECT_EQ(all.unread[ToNumber(MsgKind::MyShare) - 1], 0u);
}

// The record comes back as it was read (still unread), and the mark is in the store.
TEST_F(PushRelayLibraryTest, TheNoticedSystemMessageIsCopiedOutAndMarkedReadOnlyWhenFound) {
  auto other = OtherConnection();
  const DWORD id = other->PostSystem({.time = 100, .title = "hello"}).value();
  auto noticed = Fn<Api::PushGetNoticedSystemMsgFn>(Api::Names::PushGetNoticedSystemMsg);
  auto unread = Fn<Api::PushGetNewSystemMsgNumFn>(Api::Names::PushGetNewSystemMsgNum);

  // This call and the unknown id below both ask for the read mark. The unread count, still 1 after
  // them, shows that a call that hands nothing out marks nothing either.
  EXPECT_EQ(noticed(id, 50, 1, nullptr), 0u);
  SystemMsgRecord out{};
  // A value the store did not give out, so any write to the record on a miss would show.
  out.msgId = 12345;
  EXPECT_EQ(noticed(id + 1, 50, 1, &out), 0u);
  EXPECT_EQ(out.msgId, 12345u) << "left untouched";
  EXPECT_EQ(unread(), 1u);

  // Id 0 asks for the newest message, and the third argument 0 leaves it unread.
  EXPECT_EQ(noticed(0, 1, 0, &out), 1u);
  EXPECT_EQ(out.msgId, id);
  EXPECT_EQ(unread(), 1u);

  // Emptied first, so that the fields checked next can only come from this call.
  out = {};
  EXPECT_EQ(noticed(id, 50, 1, &out), 1u);
  EXPECT_EQ(out.msgId, id);
  EXPECT_STREQ(out.title, "hello");
  // The copy still says unread while the store already counts none: the record is taken before the
  // mark.
  EXPECT_EQ(out.unread, 1u);
  EXPECT_EQ(unread(), 0u);
}

TEST_F(PushRelayLibraryTest, AMessagePostedByPushctlReachesTheCallbackOnTheUiLoop) {
  Fn<Api::AddPushCommandCallbackFn>(Api::Names::AddPushCommandCallback)(&Heard, 0, 0, kAllPushKinds,
                                                                        kAllPushEvents);
  // The child's output files go to a folder of their own, away from the Data folder the library is
  // using.
  TempRoot scratch;
  PushRelayTest::ProcessResult posted =
      RunProgram(kPushctl,
                 {"--root", root_->Path().string(), "post", "share", "--app", "2001", "--friend", "300101",
                  "--time", "1700000000", "--words", "一起来种菜吧！"},
                 scratch.Path());
  ASSERT_EQ(posted.exitCode, 0) << posted.err;
  // RunProgram has waited for pushctl to end, so the change is already stored here. Nothing is
  // heard yet because the callback needs a turn of the UI loop.
  EXPECT_TRUE(g_heard.empty());
  TurnUntil([] { return !g_heard.empty(); });
  ASSERT_EQ(g_heard.size(), 1u);
  // The share kind 1 was not given on the command line; it is what pushctl fills in. The last word
  // is 0, as a share is named by app, kind and time, not by a message id.
  PushCommand expected{ToNumber(PushKindBit::Share), ToNumber(PushEventBit::New), 2001, 1, 1700000000, 0};
  EXPECT_EQ(std::memcmp(&g_heard[0], &expected, sizeof expected), 0);

  // What the app then reads for the notice is what pushctl wrote.
  MsgGroupRecord* groups = nullptr;
  ASSERT_EQ(Fn<Api::PushGetShareMsgForAppFn>(Api::Names::PushGetShareMsgForApp)(2001, 1, 11, &groups, 0), 1u);
  EXPECT_STREQ(ShareItems(groups[0])->words, "一起来种菜吧！");
  EXPECT_EQ(ShareItems(groups[0])->friendId, 300101u);
  Fn<Api::PushFreeShareMsgGroupListFn>(Api::Names::PushFreeShareMsgGroupList)(groups);

  // Nothing arrives twice.
  TurnUntil([] { return false; }, 3);
  EXPECT_EQ(g_heard.size(), 1u);
  Fn<Api::RemovePushCommandCallbackFn>(Api::Names::RemovePushCommandCallback)(&Heard);
}

TEST_F(PushRelayLibraryTest, GetAppDescAnswersTheDescriptionOfTheMyShareBeingHeard) {
  // A lambda converts to a plain function pointer only when it captures nothing, so seen must be
  // static. The start value "unset" tells "not called yet" from an empty description.
  static std::string seen;
  seen = "unset";
  void (*callback)(const PushCommand*) = [](const PushCommand* command) {
    // The description is asked for inside the callback, because it belongs to the my-share being
    // delivered at that moment.
    if (command->kind == ToNumber(PushKindBit::MyShare))
      seen = reinterpret_cast<Api::GetAppDescFn>(::dlsym(library_, Api::Names::getAppDesc))();
  };
  Fn<Api::AddPushCommandCallbackFn>(Api::Names::AddPushCommandCallback)(callback, 0, 0, kAllPushKinds,
                                                                        kAllPushEvents);
  // The temporary connection closes at the end of this statement, before the loop turns; the
  // notice must come from what is in the database.
  OtherConnection()->PostShare(
      {.mine = true, .appId = 7, .shareKind = 2, .friendId = 1, .time = 9, .description = "我的春日相册"});
  TurnUntil([] { return seen != "unset"; });
  EXPECT_EQ(seen, "我的春日相册");
  Fn<Api::RemovePushCommandCallbackFn>(Api::Names::RemovePushCommandCallback)(callback);
}

}  // namespace
