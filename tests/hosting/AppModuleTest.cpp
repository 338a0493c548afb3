// The module behind the entry points: package loading, the windows it opens for
// each launch, and how closing them ends the app.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/host/AppExports.h>

#include "apphost/AppHost.h"
#include "apphost/PlatformFileSystems.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "support/TestRoot.h"
#include "support/UiConfigStandIn.h"
#include "widget/MsgWidget.h"

namespace {

using Lines = std::vector<std::string>;

// Each test gets a module started through the Startup entry point with host_ and app id 5, and
// TearDown ends it with Cleanup, so neither windows nor launch arguments carry over. The hub is a
// single instance shared by the tests, which is why SetUp also puts its kind back.
class AppModuleTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the helpers below don't dereference a
  // module that was not started. TearDown still runs then, and Cleanup accepts that there is no
  // module.
  void SetUp() override {
    EnsureUiConfigAnswers();
    root_.UseAsBinPath();
    GFSetBackend("headless");  // also loads the framework, whose factories the windows need
    ASSERT_TRUE(RegisterPlatformFileSystems(root_.Path().string(), "messagecenter"));
    // KindChosenAtLaunchSticks moves the hub to other kinds. Without this reset, a launch that
    // names no kind would show whatever an earlier test left, instead of kind 1, Dynamic.
    MsgCenterHub::Instance().SetCurrentKind(1);
    ASSERT_TRUE(Startup(&host_, 5));
    // Drops what Startup itself sent to the host, so the exact journal comparisons see only what
    // the test body causes.
    host_.Journal().Clear();
  }
  // Runs before host_ is destroyed, so Cleanup can still take its handlers back from a live host.
  void TearDown() override { Cleanup(); }

  // Current() is null after Cleanup, so this and the helpers built on it may be used only while
  // the module is started.
  AppModule& Module() { return *AppModule::Current(); }
  MsgManagerWnd* Main() { return Module().MainWindow(); }
  MsgWidget* Widget() { return Module().Widget(); }
  // The result does not tell whether a window opened: it is false for a missing package and also
  // for a launch that opens the main window. Tests look at Main() and Widget() instead.
  bool Launch(const char16_t* text) { return Module().Run(5, 0, text); }
  const Lines& Journal() { return host_.Journal().Lines(); }

  TestRoot root_;
  AppHost host_;
};

TEST_F(AppModuleTest, MissingPackageOpensNothingAndALaterRunTriesAgain) {
  root_.RemovePackage();
  EXPECT_FALSE(Launch(u"mode=app"));
  EXPECT_EQ(Main(), nullptr);

  // A failed load must not be remembered. The same module, without another Startup, has to find
  // the package once it is there.
  root_.WritePackage();
  EXPECT_FALSE(Launch(u"mode=app"));
  ASSERT_NE(Main(), nullptr);
  EXPECT_TRUE(Main()->IsCreated());
}

TEST_F(AppModuleTest, RunRecordsTheRunAppIdAndNullArgumentsOpenNothing) {
  EXPECT_FALSE(Module().Run(77, 0, nullptr));
  EXPECT_EQ(Main(), nullptr);
  EXPECT_EQ(Widget(), nullptr);
  EXPECT_TRUE(Journal().empty());
}

// The steps share one module and depend on their order. msgType=4 shows MyShare, which survives
// both the plain launch and the unknown kind 7. msgtype=3 then moves to System, the last of two
// msgType pairs wins, and an empty msgType gives way to msgtype=2.
TEST_F(AppModuleTest, KindChosenAtLaunchSticks) {
  struct Step {
    const char16_t* launch;
    MsgKind shown;
  };
  // Counts are all 0 here, so a launch without a kind shows the last kind set.
  const std::vector<Step> steps = {
      {u"mode=app", MsgKind::Dynamic},        {u"mode=app&msgType=4", MsgKind::MyShare},
      {u"mode=app", MsgKind::MyShare},        {u"mode=app&msgType=7", MsgKind::MyShare},
      {u"mode=APP&msgtype=3", MsgKind::System}, {u"mode=app&msgType=2&msgType=3", MsgKind::System},
      {u"mode=app&msgType=&msgtype=2", MsgKind::Share},
  };
  for (const Step& step : steps) {
    Launch(step.launch);
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(Main()->ShownKind(), step.shown);
  }
}

TEST_F(AppModuleTest, LaunchesReuseOpenWindows) {
  Launch(u"mode=widget");
  MsgWidget* widget = Widget();
  ASSERT_NE(widget, nullptr);
  Launch(u"mode=widget");
  EXPECT_EQ(Widget(), widget);

  Launch(u"mode=app");
  MsgManagerWnd* main = Main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Widget(), widget) << "the main window opens beside the widget";
  // The window is reused, but the kind of the new launch still has to reach it.
  Launch(u"mode=app&msgType=3");
  EXPECT_EQ(Main(), main);
  EXPECT_EQ(Main()->ShownKind(), MsgKind::System);

  // Keys are case-sensitive, so MODE chooses no window, and "other" is no known mode. Both leave
  // the open windows alone, yet each launch replaces the stored arguments rather than adding to
  // them, so only mode=other remains.
  Launch(u"MODE=app");
  Launch(u"mode=other");
  EXPECT_EQ(Main(), main);
  EXPECT_EQ(Module().LaunchArguments(), (LaunchArgumentMap{{"mode", "other"}}));
}

TEST_F(AppModuleTest, ClosingOneWindowKeepsTheAppAndTheLastEndsIt) {
  Launch(u"mode=app");
  Launch(u"mode=widget");
  host_.Journal().Clear();  // what the windows report when they open
  // The module lets go of the window during OnClosed, so Main() has to be asked again afterwards
  // instead of keeping the pointer.
  Main()->OnClosed();
  EXPECT_EQ(Main(), nullptr);
  ASSERT_NE(Widget(), nullptr);
  EXPECT_TRUE(Journal().empty()) << "nothing goes to the host while a window is open";

  Widget()->OnClosed();
  EXPECT_EQ(Widget(), nullptr);
  // The whole list is compared, so order counts: the handlers are taken back first, and the exit
  // notice comes last.
  EXPECT_EQ(Journal(), (Lines{"post UnRegisterEvent caller=5 str:\"DesktopChange\"",
                              "post UnRegisterEvent caller=5 str:\"ResolutionChange\"",
                              "notify NotifyAppExit app=5"}))
      << "the widget's window takes its desktop handlers with it";

  // A later launch opens the windows again.
  Launch(u"mode=widget");
  // Losing the last window ends the app for the host, but the module stays until Cleanup and can
  // still launch.
  EXPECT_NE(Widget(), nullptr);
}

TEST_F(AppModuleTest, ExitClosesBothWindowsAndTellsTheHost) {
  Launch(u"mode=app");
  Launch(u"mode=widget");
  host_.Journal().Clear();
  EXPECT_FALSE(Exit());
  EXPECT_EQ(Main(), nullptr);
  EXPECT_EQ(Widget(), nullptr);
  // Two windows close here, but the host must hear NotifyAppExit once, not once per window.
  EXPECT_EQ(Journal(), (Lines{"post UnRegisterEvent caller=5 str:\"DesktopChange\"",
                              "post UnRegisterEvent caller=5 str:\"ResolutionChange\"",
                              "notify NotifyAppExit app=5"}));
}

TEST_F(AppModuleTest, CleanupWithWindowsOpenAndStartAgain) {
  Launch(u"mode=app");
  Launch(u"mode=widget");
  host_.Journal().Clear();
  EXPECT_TRUE(Cleanup());
  // From here until the next Startup, Main(), Widget() and Module() would dereference null.
  EXPECT_EQ(AppModule::Current(), nullptr);
  // The windows go without Destroy; the only calls take handlers back from the
  // host while it is there: the hub's, and those of the widget's window, which
  // goes with the host because its code goes with the library.
  EXPECT_EQ(Journal(), (Lines{"post UnRegisterEvent caller=5 str:\"AppRoamSetting\"",
                              "post UnRegisterEvent caller=5 str:\"DesktopChange\"",
                              "post UnRegisterEvent caller=5 str:\"ResolutionChange\""}));

  // The second start uses another id and must show nothing of the first: no windows and no launch
  // arguments. It also gives TearDown a module to end.
  ASSERT_TRUE(Startup(&host_, 6));
  EXPECT_EQ(Main(), nullptr);
  EXPECT_EQ(Widget(), nullptr);
  EXPECT_TRUE(Module().LaunchArguments().empty());
}

// A plain TEST without the fixture, so no Startup precedes these calls. It relies on the other
// tests having ended their module.
TEST(AppModuleWithoutStartup, EntryPointsDoNothing) {
  // The :: is needed because plain Run would name the private member of testing::Test inside a
  // test body.
  EXPECT_FALSE(::Run(5, 0, u"mode=app"));
  EXPECT_FALSE(Exit());
  EXPECT_EQ(OnCallAPI(nullptr), 0);
  EXPECT_TRUE(Cleanup());
}

TEST(PackagePath, JoinsBinPathWithThePackageFolder) {
  struct Case {
    const char16_t* bin;
    const char16_t* expected;
  };
  // Slashes become backslashes, "." is dropped and ".." removes the folder before it, so
  // /opt/zelvo/./bin/ loses "bin" and continues with SysApps. An empty bin path has no folder to
  // remove and keeps its "..", while at the root ".." has nowhere to climb and disappears.
  const std::vector<Case> cases = {
      {u"C:\\Zelvo\\bin", u"C:\\Zelvo\\SysApps\\messagecenter\\app.tpc"},
      {u"C:\\Zelvo\\bin\\", u"C:\\Zelvo\\SysApps\\messagecenter\\app.tpc"},
      {u"/opt/zelvo/bin", u"\\opt\\zelvo\\SysApps\\messagecenter\\app.tpc"},
      {u"/opt/zelvo/./bin/", u"\\opt\\zelvo\\SysApps\\messagecenter\\app.tpc"},
      {u"", u"..\\SysApps\\messagecenter\\app.tpc"},
      {u"/", u"\\SysApps\\messagecenter\\app.tpc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.bin, u"..\\SysApps\\messagecenter\\app.tpc"), c.expected);
  }
}

}  // namespace
