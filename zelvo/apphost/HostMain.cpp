// zelvo-host: runs a hosted app on the platform.
//
//   zelvo-host --app PATH --app-id N --launch TEXT [--root DIR] [--trace] [--no-bin-path]
//   zelvo-host --app PATH --app-id N --script FILE [--root DIR] [--no-bin-path]
//
// The platform root is DIR, else the parent of the folder zelvo-host is in.
// Loads the app, starts it with the launch text and runs until standard input
// ends or SIGINT/SIGTERM arrives, then calls Exit and Cleanup. When the app
// ends by itself (its last window closed), the host calls Cleanup and stops.
// With --script the host runs a scenario instead, headless on a manual clock,
// and exits non-zero at the first failed expectation (docs/apphost/scenarios.md).
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVLog.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UrlBase.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "apphost/AppHost.h"
#include "apphost/DisplayResizeEvents.h"
#include "apphost/HostInstance.h"
#include "apphost/HostedApp.h"
#include "apphost/PlatformFileSystems.h"
#include "apphost/PlatformNotice.h"
#include "apphost/ScenarioRunner.h"
#include "apphost/WorldResponder.h"

#if ZELVO_HOST_HAS_GF
#include <pango/pangocairo.h>
#endif

namespace {

constexpr std::size_t kSessionJournalLines = 1000;

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t signalled = 0;

void OnSignal(int) {
  signalled = 1;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
}

struct Options {
  std::string app;
  DWORD appId = 0;
  bool hasAppId = false;
  std::string launch;
  std::string root;
  std::string script;
  bool trace = false;
  bool noBinPath = false;  // leave ZelvoBinPath unset, as a platform that never set it
};

// The parent of the folder this program is in: <root>/bin/zelvo-host.
std::string RootOfThisProgram() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  for (int up = 0; up < 2; ++up) {
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    exe.resize(slash);
  }
  return exe.empty() ? "/" : exe;
}

void Usage() {
  std::fprintf(stderr,
               "usage: zelvo-host --app PATH --app-id N --launch TEXT [--root DIR] [--trace] [--no-bin-path]\n"
               "       zelvo-host --app PATH --app-id N --script FILE [--root DIR] [--no-bin-path]\n"
               "       (--no-bin-path: the app finds no ZelvoBinPath in its environment)\n"
               "       zelvo-host --scenario-commands   (the scenario language's commands, as Markdown)\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zelvo-host: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--app") {
      const char* v = value("--app");
      if (!v) return false;
      options.app = v;
    } else if (arg == "--app-id") {
      const char* v = value("--app-id");
      if (!v) return false;
      char* end = nullptr;
      errno = 0;
      const unsigned long long id = std::strtoull(v, &end, 10);
      if (errno || !*v || *end || id > 0xFFFFFFFFull) {
        std::fprintf(stderr, "zelvo-host: --app-id must be a number from 0 to 4294967295\n");
        return false;
      }
      options.appId = static_cast<DWORD>(id);
      options.hasAppId = true;
    } else if (arg == "--launch") {
      const char* v = value("--launch");
      if (!v) return false;
      options.launch = v;
    } else if (arg == "--root") {
      const char* v = value("--root");
      if (!v) return false;
      options.root = v;
    } else if (arg == "--script") {
      const char* v = value("--script");
      if (!v) return false;
      options.script = v;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--no-bin-path") {
      options.noBinPath = true;
    } else if (arg == "--scenario-commands") {
      std::fputs(ScenarioRunner::VerbTables().c_str(), stdout);
      std::exit(0);
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "zelvo-host: unknown argument %s\n", arg.c_str());
      return false;
    }
  }
  if (options.app.empty() || !options.hasAppId) {
    Usage();
    return false;
  }
  return true;
}

// The platform's world and journal behind the host: answers from the world, and
// what the platform libraries were asked in the host's journal. Engine clock
// reads are left out of it: they come with every relative time the app shows.
class PlatformConnection {
 public:
  // `openUrls`: web pages the app opens go to the browser too (a session), not
  // only to the journal (a scenario).
  PlatformConnection(AppHost& host, const std::string& root, bool openUrls)
      : world_(ZelvoState::World::Open(root)) {
    if (world_) responder_ = std::make_unique<WorldResponder>(host, *world_);
    // The app's own world (its platform libraries' friend and app lookups) is
    // asked from turns of this loop too.
    if (ZelvoState::World* shared = ZelvoState::SharedWorld()) shared->LookForOtherCommitsOncePerTurn(true);
    ZelvoState::PlatformJournal::Instance().SetSink([&host](const std::string& line) {
      if (line.rfind("CurrentTime", 0) == 0) return;
      host.Journal().Add("platform " + line);
    });
    Util::UrlBase::SetOpenUrlHook([openUrls](const std::string& url) {
      ZelvoState::PlatformJournal::Instance().Record("OpenUrl url=" + ZelvoState::JournalQuote(Util::UrlBase::RedactSignInKey(url)));
      if (!openUrls || Util::UrlBase::SpawnUrlOpener(url)) return true;
      // A fresh machine may have no opener: the user hears why nothing opened.
      ShowPlatformNotice(u"Cannot open the link", u"No browser opener (xdg-open, package xdg-utils) here");
      return false;
    });
  }
  ~PlatformConnection() {
    Util::UrlBase::SetOpenUrlHook(nullptr);
    ZelvoState::PlatformJournal::Instance().SetSink(nullptr);
  }
  ZelvoState::World* World() const { return world_.get(); }

 private:
  std::unique_ptr<ZelvoState::World> world_;
  std::unique_ptr<WorldResponder> responder_;
};

// Lines typed on the host's input in a session run as scenario commands
// (`event ...`, `world set desktop-page N`, `shot FILE.png WidgetWin`).
class TypedCommands {
 public:
  TypedCommands(HostedApp& app, AppHost& host, DWORD appId, ZelvoState::World* world, const std::string& root)
      : runner_(app, host, appId, stdout, world, root) {}

  void Take(const char* bytes, std::size_t size) {
    pending_.append(bytes, size);
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!runner_.RunLine(line)) std::fprintf(stderr, "zelvo-host: %s\n", runner_.Error().c_str());
      std::fflush(stdout);
    }
  }

 private:
  ScenarioRunner runner_;
  std::string pending_;
};

int RunScenario(HostedApp& app, AppHost& host, const Options& options, ZelvoState::World* world,
                const std::string& root) {
  std::ifstream script(options.script);
  if (!script) {
    std::fprintf(stderr, "zelvo-host: cannot read %s\n", options.script.c_str());
    return 2;
  }
  KVRunLoop& loop = KVRunLoop::Instance();
  loop.UseManualClock();
  GFSetBackend("headless");
  host.SetDelivery([&app](IHostPacket* packet) { return app.OnResult(packet); });
  host.SetPoster([&loop](std::function<void()> work) { loop.Post(std::move(work)); });
  host.SetOnAppExit([&app](DWORD) { app.NoteExited(); });
  ScenarioRunner runner(app, host, options.appId, stdout, world, root);
  runner.StopWhen([] { return signalled != 0; });
  const int failedLine = runner.Run(script);
  // However the script ended, the app ends before its host goes.
  app.End([&] {
    loop.RunPending();
    host.RunPending();
  });
  std::fflush(stdout);
  return failedLine == 0 ? 0 : 1;
}

// A session runs an app once per user, root and app: a later start hands its
// launch text to the running host and ends. -1 to go on as the app's host, else
// the exit code.
int ClaimTheApp(HostInstance& instance, const std::string& root, const Options& options) {
  const std::string data = root + "/Data";
  std::error_code ignored;
  std::filesystem::create_directories(data, ignored);
  switch (instance.ClaimOrHand(data, options.appId, options.launch)) {
    case HostInstance::Claim::First:
      return -1;
    case HostInstance::Claim::Handed:
      std::fprintf(stderr, "zelvo-host: app %u already runs on %s; the launch went to it\n",
                   static_cast<unsigned>(options.appId), root.c_str());
      return 0;
    case HostInstance::Claim::Failed:
      break;
  }
  std::fprintf(stderr, "zelvo-host: %s\n", instance.Error().c_str());
  return 1;
}

// Whether the app shows a window now (the platform's own notices aside: none is
// up at a launch).
bool ShowsAWindow() {
  std::vector<IGFWin*> windows(GFGetWindows(nullptr, 0));
  windows.resize(GFGetWindows(windows.data(), static_cast<DWORD>(windows.size())));
  bool shown = false;
  for (IGFWin* window : windows) {
    shown = shown || window->IsVisible();
    window->Release();
  }
  return shown;
}

// A launch that opened nothing, with nothing open, leaves the user with nothing
// to see or close: said at once, naming the package to look at.
bool SaidNothingOpened(const std::string& root, const std::string& appFolder) {
  if (ShowsAWindow()) return false;
  const std::string folder = root + "/SysApps/" + appFolder;
  std::fprintf(stderr,
               "zelvo-host: the app opened no window for its launch and has none open; is its package in %s "
               "whole (app.tpc, Bundle/Xtml)? Details, if any, are in %s\n",
               folder.c_str(), KVLog::GetLogFilePath().c_str());
  return true;
}

// The machine's fonts are read on a thread of their own once the text
// library's font map exists: made now, that reading runs while the app loads,
// the world opens and the app builds its first window, instead of holding up
// the first text the window measures. It is the map the framework's texts use
// (each thread has one), so nothing drawn changes. A host that ends before
// its first text waits for that reading at exit: a thread of the text library
// still at work while the process ends may take the leak checker of a
// sanitizer build down with it.
void StartReadingFonts() {
#if ZELVO_HOST_HAS_GF
  struct FontReading {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    ~FontReading() {
      PangoFontFamily** families = nullptr;
      int count = 0;
      pango_font_map_list_families(map, &families, &count);  // waits for the reading
      g_free(families);
    }
  };
  static FontReading reading;
#endif
}

// Launches handed over by later starts reach the app's Run on the loop.
void RunHandedLaunches(HostInstance& instance, HostedApp& app, DWORD appId) {
  instance.Listen(KVRunLoop::Instance(), [&app, appId](const std::string& launch) {
    app.Run(appId, Util::Convert::Utf8ToUtf16(launch));
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;

  if (pipe(signalPipe) != 0) {
    std::perror("zelvo-host: pipe");
    return 1;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  const std::string root = options.root.empty() ? RootOfThisProgram() : options.root;
  HostInstance instance;
  if (options.script.empty()) {
    if (const int handed = ClaimTheApp(instance, root, options); handed >= 0) return handed;
  }

  StartReadingFonts();
  HostedApp app;
  if (options.noBinPath) unsetenv("ZelvoBinPath");
  if (!app.Load(options.app, options.noBinPath ? std::string() : root)) {
    std::fprintf(stderr, "zelvo-host: %s\n", app.Error().c_str());
    return 1;
  }

  const std::string appFolder = std::filesystem::path(options.app).parent_path().filename().string();
  if (!RegisterPlatformFileSystems(root, appFolder)) {
    std::fprintf(stderr, "zelvo-host: cannot set up the platform file systems under %s/Data\n", root.c_str());
  }

  KVRunLoop& loop = KVRunLoop::Instance();
  AppHost host;
  PlatformConnection platform(host, root, options.script.empty());
  if (!options.script.empty()) return RunScenario(app, host, options, platform.World(), root);
  ShowLaunchesAsNotices(platform.World());
  if (options.trace) host.Journal().EchoTo(stdout);
  // A session reads nothing back from its journal (--trace prints each line as
  // it comes): it keeps only the newest lines.
  host.Journal().KeepAtMost(kSessionJournalLines);
  host.SetDelivery([&app](IHostPacket* packet) { return app.OnResult(packet); });
  host.SetPoster([&loop](std::function<void()> work) { loop.Post(std::move(work)); });
  bool appEnded = false;
  host.SetOnAppExit([&](DWORD) {
    appEnded = true;
    app.NoteExited();
    loop.Quit();
  });
  DisplayResizeEvents displayResizes(host);

  loop.AddWatch(signalPipe[0], POLLIN, [&loop](int, short) { loop.Quit(); });
  TypedCommands typed(app, host, options.appId, platform.World(), root);
  KVRunLoop::WatchId input = 0;
  input = loop.AddWatch(STDIN_FILENO, POLLIN, [&](int fd, short) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      typed.Take(buffer, static_cast<std::size_t>(n));
      return;
    }
    loop.RemoveWatch(input);  // end of input
    loop.Quit();
  });

  RunHandedLaunches(instance, app, options.appId);
  if (!app.Startup(&host, options.appId)) {
    std::fprintf(stderr, "zelvo-host: the app did not start\n");
    return 1;
  }
  app.Run(options.appId, Util::Convert::Utf8ToUtf16(options.launch));
  if (!appEnded && SaidNothingOpened(root, appFolder)) {
    app.End([&loop] { loop.RunPending(); });
    return 1;
  }
  if (!appEnded) loop.Run();

  app.End([&loop] { loop.RunPending(); });
  return 0;
}
