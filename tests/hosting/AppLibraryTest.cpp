// The real libmessagecenter.so, loaded with dlopen and driven through its six
// entry points as the platform host drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apphost/AppHost.h"
#include "apphost/HostedApp.h"
#include "support/TestRoot.h"

namespace {

using F = PacketField;
using Lines = std::vector<std::string>;

// One platform root and one loaded app for the whole process: the app reads
// its root when it is loaded and is never unloaded.
HostedApp& App() {
  // Made before the app so that the root exists when Load is given its path. Statics are destroyed
  // in reverse order, so it is also still there when app goes.
  static TestRoot root;
  static HostedApp app;
  if (!app.Loaded()) {
    EXPECT_TRUE(app.Load(ZELVO_TEST_APP_LIBRARY, root.Path().string())) << app.Error();
  }
  return app;
}

class AppLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(App().Loaded());
    host_.SetDelivery([](IHostPacket* packet) { return App().OnResult(packet); });
  }
  // The app is shared by the tests of this fixture, so each one has to leave it stopped, and this
  // must happen while host_ still exists.
  void TearDown() override { App().Cleanup(); }

  const Lines& Journal() { return host_.Journal().Lines(); }

  AppHost host_;
};

TEST_F(AppLibraryTest, StartupNeedsAHostAndHappensOnce) {
  EXPECT_FALSE(App().Startup(nullptr, 5));
  HostPacket packet(PacketKind::Result, 1, u"", {}, false);
  EXPECT_FALSE(App().OnResult(&packet)) << "not started";

  EXPECT_TRUE(App().Startup(&host_, 5));
  AppHost other;
  // Refused while the first host is in place. The exit notice below therefore carries 5, not 9,
  // and the second host hears nothing. Exit itself returns false here even though the app is
  // started.
  EXPECT_FALSE(App().Startup(&other, 9));
  EXPECT_FALSE(App().Exit());
  EXPECT_EQ(Journal(), (Lines{"notify NotifyAppExit app=5"})) << "the first host and app id stay";
  EXPECT_TRUE(other.Journal().Lines().empty());
}

TEST_F(AppLibraryTest, StartupAfterCleanupMakesANewModule) {
  ASSERT_TRUE(App().Startup(&host_, 5));
  App().Run(5, u"mode=app");
  EXPECT_TRUE(App().Cleanup());

  AppHost next;
  ASSERT_TRUE(App().Startup(&next, 6));
  EXPECT_FALSE(App().Exit());
  // The hub made during the first run hands the new host its handler.
  EXPECT_EQ(next.Journal().Lines(),
            (Lines{"post RegisterEvent caller=6 str:\"AppRoamSetting\"", "notify NotifyAppExit app=6"}));
  App().Cleanup();  // while `next`, the app's host, is still there
}

TEST_F(AppLibraryTest, EachHostHoldsTheHubsHandlerOnlyWhileItRunsTheApp) {
  ASSERT_TRUE(App().Startup(&host_, 5));
  App().Run(5, u"mode=app");
  EXPECT_EQ(host_.EventTable()->count(u"AppRoamSetting"), 1u);
  App().Cleanup();
  EXPECT_EQ(host_.EventTable()->count(u"AppRoamSetting"), 0u) << "an old host keeps no handler";
  EXPECT_EQ(Journal().back(), "post UnRegisterEvent caller=5 str:\"AppRoamSetting\"");

  AppHost next;
  next.SetDelivery([](IHostPacket* packet) { return App().OnResult(packet); });
  ASSERT_TRUE(App().Startup(&next, 6));
  // Startup alone brings the handler back; no Run is needed on the new host.
  EXPECT_EQ(next.EventTable()->count(u"AppRoamSetting"), 1u);
  EXPECT_TRUE(next.SendEvent(u"AppRoamSetting", {F::U32(1234), F::U32(6)}));
  App().Cleanup();
}

// The journal without the hub's roaming-setting handler, which a new host gets
// at Startup once an earlier widget or main window has made the hub.
Lines WithoutHubHandler(const Lines& lines) {
  Lines kept;
  for (const std::string& line : lines) {
    // The text also matches inside UnRegisterEvent, so both directions are dropped. It is tied to
    // caller 1001, so a test using this has to start the app with that id.
    if (line.find("RegisterEvent caller=1001 str:\"AppRoamSetting\"") == std::string::npos) kept.push_back(line);
  }
  return kept;
}

TEST_F(AppLibraryTest, RunWritesTheRoamingFlagUnlessAutorun) {
  struct Case {
    const char16_t* launch;
    bool flagWritten;
  };
  const std::vector<Case> cases = {
      {u"mode=widget", true},
      {u"mode=widget&autorun=true", false},
      {u"mode=widget&xautorun=truex", false},  // a plain substring test
      {u"mode=widget&autorun=TRUE", true},
      {u"", true},
  };
  for (const Case& c : cases) {
    // A new host for each case, so that the first journal line kept belongs to this launch.
    AppHost host;
    ASSERT_TRUE(App().Startup(&host, 1001));
    EXPECT_FALSE(App().Run(42, c.launch));
    const Lines lines = WithoutHubHandler(host.Journal().Lines());
    // 42 is the app id given to Run. The search for autorun=true is case-sensitive, so
    // autorun=TRUE does not count and the flag is still written.
    const bool written = !lines.empty() && lines[0] == "post SetAppRoamBoolean caller=1001 u32:42 u32:7 bool:1";
    EXPECT_EQ(written, c.flagWritten) << std::string(c.launch, c.launch + std::char_traits<char16_t>::length(c.launch));
    App().Cleanup();
  }

  AppHost host;
  ASSERT_TRUE(App().Startup(&host, 1001));
  // A null launch text differs from an empty one: the empty case above writes the flag, while null
  // writes nothing beyond the hub's own handler.
  EXPECT_FALSE(App().RunWithNull(42));
  EXPECT_TRUE(WithoutHubHandler(host.Journal().Lines()).empty());
  App().Cleanup();
}

TEST_F(AppLibraryTest, ExitWithNoWindowOnlyTellsTheHost) {
  ASSERT_TRUE(App().Startup(&host_, 5));
  EXPECT_FALSE(App().Exit());
  EXPECT_EQ(Journal(), (Lines{"notify NotifyAppExit app=5"}));
}

TEST_F(AppLibraryTest, IncomingPacketsOfOtherKindsAreIgnored) {
  ASSERT_TRUE(App().Startup(&host_, 5));
  EXPECT_FALSE(App().OnResult(nullptr));
  // OnResult answers true for a started app and a packet that is not null, whether or not anything
  // receives it; kind 3, an unknown event name and an unmatched call id all pass quietly.
  HostPacket kind3(static_cast<PacketKind>(3), 1, u"", packet_layout::Encode({F::U32(1)}), false);
  EXPECT_TRUE(App().OnResult(&kind3));
  HostPacket unknownEvent(PacketKind::Event, 0, u"NoSuchEvent", {}, false);
  EXPECT_TRUE(App().OnResult(&unknownEvent));
  HostPacket unknownResult(PacketKind::Result, 77, u"", {}, false);
  EXPECT_TRUE(App().OnResult(&unknownResult));
  EXPECT_TRUE(host_.EventTable()->empty());
  EXPECT_TRUE(host_.CallbackTable()->empty());

  EXPECT_EQ(App().OnCallAPI(nullptr), 0);
  EXPECT_EQ(App().OnCallAPI(&kind3), 0);
}

TEST_F(AppLibraryTest, NothingReachesAHostAfterCleanup) {
  ASSERT_TRUE(App().Startup(&host_, 5));
  App().Run(5, u"mode=app");
  App().Run(5, u"mode=widget");
  EXPECT_TRUE(App().Cleanup());
  // Cleared after Cleanup, whose own posts do not count here. Exit returns false for a running app
  // too, so the empty journal is what proves that the host was not called.
  host_.Journal().Clear();
  EXPECT_FALSE(App().Run(5, u"mode=app"));
  EXPECT_FALSE(App().Exit());
  EXPECT_TRUE(Journal().empty());
}

}  // namespace
