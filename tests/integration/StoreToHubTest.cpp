// The real push store behind the app: the launch's counts, and a message posted
// by pushctl in another process reaching the hub's observers on the UI loop.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/host/AppExports.h>

#include "apphost/AppHost.h"
#include "apphost/PlatformFileSystems.h"
#include "hosting/AppModule.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "support/FakeLibraries.h"
#include "support/TestRoot.h"
#include "support/UiConfigStandIn.h"

namespace {

// Runs pushctl on the root; its exit status.
int Pushctl(const TestRoot& root, std::vector<std::string> arguments) {
  const std::string program = (root.Bin() / "pushctl").string();
  // Puts the program name and the root in front, so callers pass only the command and its options.
  arguments.insert(arguments.begin(), {program, "--root", root.Path().string()});
  std::vector<char*> argv;
  // argv points into the strings of arguments, so that vector must not change from here on. execv
  // needs the null pointer at the end.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(program.c_str(), argv.data());
    // Reached only if execv fails. _exit keeps the forked copy from running the test program's
    // exit handlers or flushing its buffers, and 127 reaches the caller as a failed command.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1, which also fails the
  // callers' comparison with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps copies of the commands, so the test can read them after the callback has returned.
struct Heard : MsgObserver {
  std::vector<PushCommand> commands;
  void OnPushCommand(const PushCommand* command) override { commands.push_back(*command); }
};

TEST(StoreToHub, LaunchPicksTheTabOfTheMostUrgentUnreadKind) {
  ExpectInChild([] {
    TestRoot root;
    root.InstallPlatform();
    root.UseAsBinPath();
    EnsureUiConfigAnswers();
    GFSetBackend("headless");  // also loads the framework, whose factories the windows need
    ASSERT_TRUE(RegisterPlatformFileSystems(root.Path().string(), "messagecenter"));
    // Both messages are stored before the app starts. With no unread dynamic message, one share
    // and one system message, the launch must settle on Share.
    ASSERT_EQ(Pushctl(root, {"post", "share", "--app", "300", "--friend", "10001", "--words", "try it"}), 0);
    ASSERT_EQ(Pushctl(root, {"post", "system", "--title", "Welcome"}), 0);

    AppHost host;
    ASSERT_TRUE(Startup(&host, 1001));
    ::Run(1001, 0, u"mode=app");
    ASSERT_NE(AppModule::Current()->MainWindow(), nullptr);
    EXPECT_EQ(AppModule::Current()->MainWindow()->ShownKind(), MsgKind::Share) << "shares before system messages";
    // Runs while the local host is still alive, because Cleanup takes its handlers back from it.
    Cleanup();
  });
}

TEST(StoreToHub, PostFromAnotherProcessReachesTheObserversOnTheLoop) {
  ExpectInChild([] {
    TestRoot root;
    root.InstallPlatform();
    root.UseAsBinPath();
    KVRunLoop& loop = KVRunLoop::Instance();
    Heard heard;
    // Observing starts before the post, so the message cannot slip by unheard. heard is a local
    // object and has to be removed from the shared hub before it goes out of scope.
    MsgCenterHub::Instance().AddObserver(&heard);

    ASSERT_EQ(Pushctl(root, {"post", "dynamic", "--app", "300", "--text", "level 3 unlocked"}), 0);
    // Delivery needs the loop to turn. The limit of 400 turns makes a lost message fail the size
    // check below instead of waiting forever.
    for (int turn = 0; turn < 400 && heard.commands.empty(); ++turn) loop.RunOnce(50);
    ASSERT_EQ(heard.commands.size(), 1u);
    EXPECT_EQ(heard.commands[0].kind, ToNumber(PushKindBit::Dynamic));
    // events is a set of bits, so only the New bit is tested and others may be set beside it.
    EXPECT_TRUE(heard.commands[0].events & ToNumber(PushEventBit::New));
    EXPECT_EQ(heard.commands[0].appId, 300u);
    MsgCenterHub::Instance().RemoveObserver(&heard);
  });
}

}  // namespace
