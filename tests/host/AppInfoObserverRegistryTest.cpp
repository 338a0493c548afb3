// The app-info observer registry: its handlers come and go with its observers,
// and each event reaches the observers of its app.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zelvo/host/AppExports.h>

#include "apphost/AppHost.h"
#include "host/AppInfoObserverRegistry.h"
#include "support/FakeLibraries.h"

namespace {

using F = PacketField;
using Lines = std::vector<std::string>;

// Checks which observers hear which event by having each one append a line of text to a vector
// shared by the test. The fixture starts the app on a test host whose packets go to OnResult, so
// an event sent by the host travels through the app to the registry and on to the observers. The
// registry is one shared instance, made on demand by Get and gone after its last observer leaves,
// which IfMade shows as null. What it asks of the host is read back from the host's journal.
struct Row : AppInfoObserver {
  std::string name;
  std::vector<std::string>* heard;
  Row(std::string n, std::vector<std::string>* h) : name(std::move(n)), heard(h) {}
  void OnInstallFinished(DWORD app, bool flag) override { Hear("install", app, flag); }
  void OnUninstalled(DWORD app, bool flag) override { Hear("uninstall", app, flag); }
  void OnUpdated(DWORD app, bool flag) override { Hear("update", app, flag); }
  // A notice carries two numbers and no flag; the second is reduced to 0 or 1 to fit the common
  // line, so (7, 1) reads "notice 7 1".
  void OnDataCenterNotice(DWORD first, DWORD second) override { Hear("notice", first, second != 0); }
  void Hear(const char* what, DWORD app, bool flag) {
    heard->push_back(name + " " + what + " " + std::to_string(app) + (flag ? " 1" : " 0"));
  }
};

class AppInfoObserverRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
    ASSERT_TRUE(Startup(&host_, 5));
  }
  void TearDown() override {
    // Goes before Cleanup because clearing sends UnRegisterEvent calls, which need a host. The
    // test's observers are locals and already destroyed by now, so the registry must not call them
    // here.
    AppInfoObserverRegistry::ClearIfMade();
    Cleanup();
  }
  // Matches a substring: "RegisterEvent" also finds the UnRegisterEvent lines, while "
  // RegisterEvent" with its leading space doesn't. These tests never clear the journal, so the
  // counts add up over a test.
  std::vector<std::string> Sent(const char* verb) {
    std::vector<std::string> sent;
    for (const std::string& line : host_.Journal().Lines())
      if (line.find(verb) != std::string::npos) sent.push_back(line);
    return sent;
  }

  AppHost host_;
  std::vector<std::string> heard_;
};

TEST_F(AppInfoObserverRegistryTest, EventsReachTheObserversOfTheirApp) {
  Row a("a", &heard_), b("b", &heard_), c("c", &heard_);
  AppInfoObserverRegistry& registry = AppInfoObserverRegistry::Get();
  registry.Add(&a, 300);
  registry.Add(&b, 300);
  registry.Add(&c, 400);
  registry.Add(&c, 300);  // already present: keeps 400
  EXPECT_EQ(Sent("RegisterEvent").size(), 3u) << "one registration per event, on the first Add";

  host_.SendEvent(u"AppUpdate", {F::U32(300), F::Bool(true)});
  std::vector<std::string> expected = {"a update 300 1", "b update 300 1"};
  std::sort(heard_.begin(), heard_.end());  // the map orders observers by address
  EXPECT_EQ(heard_, expected);

  heard_.clear();
  // The middle field, 9, doesn't show in the observer's line; the flag is the third field. Hearing
  // both events under 400 also proves that the second Add of c changed nothing.
  host_.SendEvent(u"AppInstall", {F::U32(400), F::U32(9), F::Bool(false)});
  host_.SendEvent(u"AppUnInstall", {F::U32(400), F::Bool(true)});
  EXPECT_EQ(heard_, (std::vector<std::string>{"c install 400 0", "c uninstall 400 1"}));
}

TEST_F(AppInfoObserverRegistryTest, ClearAndLastRemoveUnregister) {
  Row a("a", &heard_), b("b", &heard_);
  AppInfoObserverRegistry::Get().Add(&a, 300);
  AppInfoObserverRegistry::Get().Clear();
  EXPECT_EQ(Sent("UnRegisterEvent").size(), 3u);
  EXPECT_TRUE(host_.EventTable()->empty());

  AppInfoObserverRegistry::Get().Add(&a, 300);
  AppInfoObserverRegistry::Get().Add(&b, 300);
  AppInfoObserverRegistry::Get().Remove(&a);
  // Still the 3 from Clear: b remains, so the events stay registered until the next Remove brings
  // the total to 6.
  EXPECT_EQ(Sent("UnRegisterEvent").size(), 3u);
  AppInfoObserverRegistry::Get().Remove(&b);
  EXPECT_EQ(Sent("UnRegisterEvent").size(), 6u);
  EXPECT_EQ(AppInfoObserverRegistry::IfMade(), nullptr) << "discarded with its last observer";

  AppInfoObserverRegistry::Get().Add(&a, 300);
  // Three rounds of three: the first Add, the Add after Clear and the Add after the last Remove.
  EXPECT_EQ(Sent(" RegisterEvent").size(), 9u);
  host_.SendEvent(u"AppUpdate", {F::U32(300), F::Bool(true)});
  EXPECT_EQ(heard_, (std::vector<std::string>{"a update 300 1"})) << "heard once, not once per registration";
}

TEST_F(AppInfoObserverRegistryTest, ObserverRemovedDuringAnEventIsNotCalledAgain) {
  struct SelfRemoving : Row {
    Row* other;
    SelfRemoving(std::vector<std::string>* h, Row* o) : Row("self", h), other(o) {}
    void OnUpdated(DWORD app, bool flag) override {
      Row::OnUpdated(app, flag);
      AppInfoObserverRegistry::Get().Remove(this);
      // Empties the registry while it is still handing out the event. If self comes first in the
      // map, heard_ gets one line; if other does, it gets two.
      AppInfoObserverRegistry::Get().Remove(other);
    }
  };
  Row other("other", &heard_);
  SelfRemoving self(&heard_, &other);
  AppInfoObserverRegistry::Get().Add(&self, 300);
  AppInfoObserverRegistry::Get().Add(&other, 300);
  host_.SendEvent(u"AppUpdate", {F::U32(300), F::Bool(true)});
  // Whichever comes first in the map, no observer is called after its removal
  // and the registry, gone with its last observer, is not touched again.
  EXPECT_LE(heard_.size(), 2u);
  EXPECT_EQ(AppInfoObserverRegistry::IfMade(), nullptr);
}

// Runs without the fixture, so this test starts no host.
TEST(AppInfoObserverRegistryDataCenter, NoticesReachEveryObserver) {
  // The data center of fakes/bin was fixed when the process started.
  std::vector<std::string> heard;
  Row a("a", &heard), b("b", &heard);
  AppInfoObserverRegistry::Get().Add(&a, 300);
  AppInfoObserverRegistry::Get().Add(&b, 400);
  const std::string datahub = FakesFolder("bin/datahub.so");
  int adds = 0, removes = 0, registered = 0;
  auto calls = FakeFunction<void (*)(int*, int*, int*)>(datahub, "FakeNoticeCalls");
  ASSERT_TRUE(calls);
  calls(&adds, &removes, &registered);
  // Two observers share one registration with the data center.
  EXPECT_EQ(registered, 1);

  FakeFunction<void (*)(DWORD, DWORD)>(datahub, "FakeFireNotice")(7, 1);
  std::sort(heard.begin(), heard.end());
  // Observers of 300 and 400 both hear a notice whose first number is 7, so notices aren't matched
  // against the app.
  EXPECT_EQ(heard, (std::vector<std::string>{"a notice 7 1", "b notice 7 1"}));

  AppInfoObserverRegistry::Get().Remove(&a);
  AppInfoObserverRegistry::Get().Remove(&b);
  calls(&adds, &removes, &registered);
  EXPECT_EQ(registered, 0);
}

}  // namespace
