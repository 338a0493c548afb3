// The missing-pieces sweep: for each platform library in turn, a platform root
// without it, and the app through launch, a push notice, a host event and exit
// in a fresh process (the app reads its root when its code loads), checking
// what the app promises when that library is missing. The same with every host
// call unanswered, and with a store that claims messages but hands out no list.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <zelvo/groundwork/UtilConvert.h>

#include "HardeningSupport.h"
#include "host/DesktopHelper.h"
#include "support/FakeLibraries.h"
#include "host/PlatformAccess.h"
#include "lists/RowActions.h"
#include "lists/ShareWindowRequest.h"
#include "model/FriendAvatar.h"
#include "model/FriendEntry.h"
#include "model/RelativeTimeText.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"
#include "support/UiConfigStandIn.h"

namespace {

constexpr char kCaseVariable[] = "ZELVO_SWEEP_CASE";
constexpr char kRootVariable[] = "ZELVO_SWEEP_ROOT";
constexpr char kDoneFile[] = "sweep-child-done";

// A case names the library missing from the root, or one of these.
constexpr char kUnanswered[] = "every-host-call-unanswered";
constexpr char kNullList[] = "store-with-null-lists";

bool StoreIsReal(const std::string& c) {
  return c != "pushrelay.so" && c != kNullList;
}

// Runs this program's SweepChild test for the case, with the root as the
// platform's bin path from the start; its exit status.
int RunSweepChild(const TestRoot& root, const std::string& caseName) {
  return RunAndWait({"/proc/self/exe", "--gtest_filter=SweepChild.*"}, [&] {
    setenv("ZelvoBinPath", root.Bin().c_str(), 1);
    setenv(kCaseVariable, caseName.c_str(), 1);
    setenv(kRootVariable, root.Path().c_str(), 1);
  });
}

TEST(MissingPieces, EachLibraryMissingAndHostOrStoreFailingTheAppDegradesAsPromised) {
  const std::string cases[] = {"pushrelay.so", "zelvocore.so", "datahub.so", "svcengine.so",
                               "deskaide.so",  "sharedesk.so", kUnanswered,  kNullList};
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    TestRoot root;
    root.InstallPlatform();
    // The store holds one message of each kind before the piece goes.
    ASSERT_EQ(
        Pushctl(root.Path(), {"post", "share", "--app", "300", "--friend", "10001", "--words", "try it"}), 0);
    ASSERT_EQ(Pushctl(root.Path(), {"post", "system", "--title", "Welcome"}), 0);
    ASSERT_EQ(Pushctl(root.Path(), {"post", "dynamic", "--app", "300", "--text", "level 3"}), 0);
    if (c == kNullList) {
      std::filesystem::remove(root.Bin() / "pushrelay.so");
      std::filesystem::copy_file(FakesFolder("pushrelay.so"), root.Bin() / "pushrelay.so");
    } else if (c != kUnanswered) {
      std::filesystem::remove(root.Bin() / c);
    }
    EXPECT_EQ(RunSweepChild(root, c), 0) << "the child found failures or crashed (see above)";
    EXPECT_TRUE(std::filesystem::exists(root.Path() / kDoneFile))
        << "the child did not get to the app's exit";
  }
}

// The libraries the app links directly: without one the loader refuses the
// app, and the host says which library is missing instead of crashing. The
// host program runs a copy of the app placed in the root, so that the app's
// own search path leads to the root's bin folder.
TEST(MissingPieces, DirectlyLinkedLibraryMissingTheHostRefusesTheAppNamingIt) {
  for (const std::string library : {"zdappinfo.so", "roamstore.so", "pixmill32.so"}) {
    SCOPED_TRACE(library);
    TestRoot root;
    root.InstallPlatform();
    const std::filesystem::path app = root.AppFolder() / "libmessagecenter.so";
    std::filesystem::copy_file(ZELVO_TEST_APP_LIBRARY, app,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(root.Bin() / library);
    const std::filesystem::path script = root.Path() / "startup.scn";
    std::ofstream(script) << "startup 1001\n";
    const std::filesystem::path output = root.Path() / "host-output.txt";
    const int status =
        RunAndWait({std::string(ZELVO_TEST_BIN) + "/zelvo-host", "--app", app.string(), "--app-id", "1001",
                    "--root", root.Path().string(), "--script", script.string()},
                   [&] {
                     const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                     dup2(fd, 1);
                     dup2(fd, 2);
                   });
    EXPECT_EQ(status, 1) << "refused, not crashed";
    std::ifstream in(output);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(library), std::string::npos) << said;
  }
}

// The app's side of one case; runs only in the process RunSweepChild starts.
TEST(SweepChild, LaunchNoticeEventAndExit) {
  const char* caseVariable = std::getenv(kCaseVariable);
  if (!caseVariable) GTEST_SKIP() << "runs only as a child process of the missing-pieces sweep";
  const std::string c = caseVariable;
  const std::filesystem::path rootPath = std::getenv(kRootVariable);
  KVRunLoop& loop = KVRunLoop::Instance();
  EnsureUiConfigAnswers();

  AppHost host;
  WireHost(host);
  if (c == kUnanswered) host.SetDefaultResponder([](const HostCallInfo&) { return HostAnswer::None(); });
  HeardCommands heard;
  MsgCenterHub::Instance().AddObserver(&heard);
  // A failed assertion returns early: the hub must not keep the observer.
  struct Unobserve {
    HeardCommands* observer;
    ~Unobserve() { MsgCenterHub::Instance().RemoveObserver(observer); }
  } unobserve{&heard};

  // Launch.
  ASSERT_TRUE(Startup(&host, 1001));
  ::Run(1001, 0, u"mode=app");
  Settle(host);
  if (c == "pushrelay.so") {
    // No store: every count 0, no lists, and a clear that clears nothing.
    EXPECT_EQ(PushStore::PushGetAllUnreadMsgCount(), 0u);
    EXPECT_EQ(PushStore::PushGetAllUnreadShareMsgNum(), 0u);
    EXPECT_EQ(PushStore::PushGetNewSystemMsgNum(), 0u);
    EXPECT_EQ(PushStore::PushGetMsgCountByType(MsgKind::Dynamic), 0u);
    SystemMsgRecord* list = nullptr;
    EXPECT_EQ(PushStore::PushGetSystemMsg(10, &list, 0), 0u);
    EXPECT_EQ(list, nullptr);
    PushStore::PushClearMsg(MsgKind::System);
  } else if (c != kNullList) {
    EXPECT_EQ(PushStore::PushGetMsgCountByType(MsgKind::System), 1u);
  }

  // A push notice from another process: it reaches the observers only
  // through a real store. The turns are a bound on the wait, not a measure.
  ASSERT_EQ(Pushctl(rootPath, {"post", "system", "--title", "Later"}), 0);
  // The app's own store changes at launch may be heard too; the post must be.
  const auto heardPost = [&heard] {
    for (const PushCommand& command : heard.commands)
      if (command.kind == ToNumber(PushKindBit::System) && (command.events & ToNumber(PushEventBit::New)))
        return true;
    return false;
  };
  const int turns = StoreIsReal(c) ? 400 : 10;
  for (int turn = 0; turn < turns && !heardPost(); ++turn) loop.RunOnce(50);
  Settle(host);
  if (StoreIsReal(c)) {
    EXPECT_TRUE(heardPost()) << "the posted system message was not heard";
  } else {
    EXPECT_TRUE(heard.commands.empty()) << "no store, no notices";
  }

  // A host event: the shield setting becomes a notice of the hub's own.
  heard.commands.clear();
  host.SendEvent(u"AppRoamSetting", {PacketField::U32(300), PacketField::U32(6)});
  Settle(host);
  bool shieldHeard = false;
  for (const PushCommand& command : heard.commands)
    shieldHeard |= command.events == ToNumber(PushEventBit::ShieldChanged) && command.appId == 300;
  EXPECT_TRUE(shieldHeard) << "the shield setting event did not become a notice";

  // What each library's absence leaves.
  if (c == "zelvocore.so") {
    EXPECT_EQ(ZCRunApp(300, u"mode=app"), 0u) << "no platform core, no run";
  }
  if (c == "svcengine.so") {
    EXPECT_EQ(PlatformNow(), 0u) << "no engine, the current time is 0";
    const std::vector<std::string> hosts = PlatformWebHosts();
    ASSERT_FALSE(hosts.empty()) << "the package names the platform's own hosts";
    const std::u16string url = WebPageUrl(u"http://" + Util::Convert::Utf8ToUtf16(hosts[0]) + u"/news", WebPageOption::kAll);
    EXPECT_EQ(url.find(u"UIN="), std::u16string::npos) << "no engine, no account: " << Util::Convert::Utf16ToUtf8(url);
    EXPECT_EQ(url.find(u"KEY="), std::u16string::npos) << "no engine, no key: " << Util::Convert::Utf16ToUtf8(url);
    EXPECT_NE(url.find(u"LANG="), std::u16string::npos);
  }
  if (c == "deskaide.so") {
    EXPECT_EQ(DesktopHelper::ZDOfflineLogic(DesktopHelper::kOfflineCheckAction, 0, 0, 0), 0u)
        << "no helper, the online check stops the install or run";
    EXPECT_NE(DesktopHelper::ZDMessageBox(0, "Install?", "", DesktopHelper::kStyleYesNoInformation),
              DesktopHelper::kAnswerYes);
  }
  if (c == "datahub.so") {
    // No data center: the friend's default name, by the record's kind, and the
    // default picture.
    const std::pair<FriendAvatar::NameFallback, std::u16string> names[] = {
        {FriendAvatar::NameFallback::Number, u"10001"},
        {FriendAvatar::NameFallback::NumberInBrackets, u"(10001)"}};
    for (const auto& [fallback, name] : names) {
      FriendEntry entry(10001, u"try it", 0, u"", u"");
      FriendAvatar::CompleteFriendEntry(entry, fallback);
      EXPECT_EQ(entry.DisplayName(), name);
      EXPECT_EQ(entry.FriendDetailWord(), 0u);
      EXPECT_NE(entry.Avatar(), nullptr);
    }
  }
  if (c == "sharedesk.so") ShowShareWindow(ShareWindowRequest{}, nullptr);  // dropped

  // Exit.
  ::Exit();
  Settle(host);
  EXPECT_TRUE(host.ExitNotified().has_value());
  Cleanup();
  std::ofstream(rootPath / kDoneFile) << "done\n";
}

}  // namespace
