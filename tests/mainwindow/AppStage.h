// The world the main window's and the rows' tests run in, made inside the
// child process of each test: a temporary platform root with the build's
// platform, the stand-in desktop helper, the package's file systems, the
// headless framework with fixed text metrics, the run loop's manual clock and
// a host that answers from tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/host/AppExports.h>

#include "ZelvoState.h"
#include "apphost/AppHost.h"
#include "apphost/PlatformFileSystems.h"
#include "hardening/HardeningSupport.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "model/fakes/FakeModelPlatform.h"
#include "pushstore/PushStore.h"
#include "support/FakeLibraries.h"
#include "support/TestRoot.h"

class AppStage {
 public:
  static constexpr DWORD kAppId = 1001;

  AppStage() {
    root_.InstallPlatform();
    const std::filesystem::path desk = root_.Bin() / "deskaide.so";
    std::filesystem::remove(desk);
    std::filesystem::create_symlink(FakesFolder("desk") + "/deskaide.so", desk);
    root_.UseAsBinPath();
    RegisterPlatformFileSystems(root_.Path().string(), "messagecenter");
    GFSetBackend("headless");
    GFSetFixedMetrics(6, 17);
    KVRunLoop::Instance().UseManualClock();
    ZelvoState::OpenSharedWorld(root_.Path());
    // The platform's own web hosts, which alone see the signed-in account in a link.
    if (ZelvoState::World* world = ZelvoState::SharedWorld()) world->SetWebHosts({"zelvo.example", "apps.zelvo.example"});
    AnswerDesk(0, 1);
  }
  ~AppStage() {
    Cleanup();
    ZelvoState::CloseSharedWorld();
  }

  // Starts the app with this host and reads its package, as a launch does.
  void Start() {
    host_.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
    ASSERT_TRUE(Startup(&host_, kAppId));
    ASSERT_TRUE(LoadPackage(PackagePath()));
  }

  int Pushctl(std::vector<std::string> arguments) const {
    return ::Pushctl(root_.Path(), std::move(arguments));
  }
  void PostSystem(const std::string& title, std::vector<std::string> more = {}) const {
    std::vector<std::string> arguments = {"post", "system", "--title", title};
    arguments.insert(arguments.end(), more.begin(), more.end());
    ASSERT_EQ(Pushctl(arguments), 0);
  }

  void PostDynamic(DWORD app, const std::string& text, DWORD time) const {
    ASSERT_EQ(Pushctl({"post", "dynamic", "--app", std::to_string(app), "--text", text, "--time",
                       std::to_string(time)}),
              0);
  }

  // The desktop helper's answers: the message box's button and the online check.
  void AnswerDesk(int box, DWORD online) {
    if (auto answer = FakeFunction<FakeDeskAideAnswerFn>(DeskPath(), "FakeDeskAideAnswer"))
      answer(box, online);
  }
  const FakeDeskAideCalls& DeskCalls() {
    static FakeDeskAideCalls none;
    auto calls = FakeFunction<FakeDeskAideCallsFn>(DeskPath(), "FakeDeskAideLastCalls");
    return calls ? *calls() : none;
  }

  // Host calls of that API as the journal shows them.
  std::vector<std::string> Calls(const std::string& api) {
    std::vector<std::string> found;
    for (const std::string& line : host_.Journal().Lines()) {
      if (line.find(" " + api + " ") != std::string::npos) found.push_back(line);
    }
    return found;
  }
  bool Reported(const std::string& id) {
    const std::vector<std::string> reports = Calls("ButtonReport");
    return std::any_of(reports.begin(), reports.end(), [&](const std::string& line) {
      return line.find("\"" + id + "\"") != std::string::npos;
    });
  }
  void SetInstalled(bool installed) {
    host_.SetAnswer(u"CheckAppInstalled", HostAnswer::With({PacketField::U32(installed ? 1 : 0)}));
  }
  // A few turns of the loop, the manual clock moving a little each time, so
  // that what the store and the host put on later turns has happened.
  void Turn(int times = 4) {
    for (int i = 0; i < times; ++i) {
      KVRunLoop::Instance().RunOnce(0);
      KVRunLoop::Instance().AdvanceClock(50);
      host_.RunPending();
    }
  }

  AppHost& Host() { return host_; }
  const TestRoot& Root() const { return root_; }

 private:
  std::string DeskPath() const { return (root_.Bin() / "deskaide.so").string(); }

  TestRoot root_;
  AppHost host_;
};

template <class I>
ComPtr<I> MakeGF(const CLSID& clsid) {
  ComPtr<I> out;
  GFCreateObject(&clsid, &IIDOf<I>(), out.PutVoid());
  return out;
}

// A shown window at (0, 0) whose stack holds a page's rows.
template <class Page>
struct PageWindow {
  ComPtr<IGFWin> window;
  ComPtr<IGFElement> stack;
  Page page;
  PageWindow() {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{0, 0, 620, 500};
    window->SetRect(&r);
    stack = MakeGF<IGFElement>(CLSID_GFStack);
    const RECT s{0, 0, 608, 500};
    stack->SetRect(&s);
    stack->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
  }
  ~PageWindow() { window->Destroy(); }
};
