// Start to the first painted frame, headless, next to its floor, in one run:
//  - zelvo-host spawned on a platform root with 50 system messages, running a
//    scenario that starts the app on the system tab, writes the main window
//    as a PNG file and ends;
//  - StartupFloor spawned the same way: Cairo and Pango loaded, one text laid
//    out and drawn into a PNG file.
// Each is timed from the spawn to the moment it closes the PNG file it wrote
// (its first frame, heard through the file system's notices), and apart from
// that to its exit. The two are started in turn, and the medians of their
// starts give the ratios. Each program also runs once more, untimed, stopped
// at its exit to count the shared libraries it mapped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../BenchRatios.h"
#include "support/StoreSeed.h"
#include "support/TestRoot.h"

namespace {

constexpr DWORD kAppId = 1001;

// This process's environment without a display, so that nothing spawned from
// here can reach one.
std::vector<char*> HeadlessEnvironment() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
      env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

struct Program {
  std::vector<std::string> argv;

  std::vector<char*> Argv() {
    std::vector<char*> out;
    for (std::string& a : argv) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
  }
};

struct Spawned {
  pid_t pid = 0;
  bool ok = false;
};

// Spawned without a copy of this process's memory, its output dropped.
Spawned Spawn(Program& program) {
  std::vector<char*> argv = program.Argv();
  std::vector<char*> env = HeadlessEnvironment();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  Spawned s;
  s.ok = posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), env.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return s;
}

// True when the spawned program ended with status 0.
bool EndedWell(const Spawned& s) {
  int status = 0;
  if (!s.ok || waitpid(s.pid, &status, 0) != s.pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunToEnd(Program& program) {
  return EndedWell(Spawn(program));
}

// The shared objects mapped in a process: distinct mapped files whose names
// carry ".so" (the program itself and the kernel's vdso are not files of that name).
std::set<std::string> SharedObjectsOf(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.find(".so") != std::string::npos) objects.insert(name);
  }
  return objects;
}

// Runs the program once, stopped by the tracer as it exits (its memory still
// there), for what it mapped; false when it could not be watched.
bool SharedObjectsAtExit(Program& program, std::set<std::string>* objects) {
  std::vector<char*> argv = program.Argv();
  std::vector<char*> env = HeadlessEnvironment();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  bool seen = false;
  int status = 0;
  bool started = false;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int forward = 0;
    if (!started && WSTOPSIG(status) == SIGTRAP) {
      started = true;  // at the exec
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      *objects = SharedObjectsOf(pid);
      seen = true;
    } else {
      forward = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(forward)));
  }
  return seen;
}

// A platform root with 50 read system messages and a scenario that draws the
// main window once, shared by every run.
struct Stage {
  TestRoot root;
  std::filesystem::path shot, floorShot;
  Program host;
  Program floor;
  bool ready = false;

  Stage() {
    root.InstallPlatform();
    shot = root.Path() / "first-frame.png";
    const std::filesystem::path script = root.Path() / "first-frame.scn";
    std::ofstream(script) << "startup " << kAppId << "\n"
                          << "run " << kAppId << " \"mode=app&msgType=3\"\n"
                          << "shot " << shot.string() << "\n"
                          << "exit\ncleanup\n";
    host.argv = {std::string(ZELVO_TEST_BIN) + "/zelvo-host",
                 "--root",
                 root.Path().string(),
                 "--app",
                 ZELVO_TEST_APP_LIBRARY,
                 "--app-id",
                 std::to_string(kAppId),
                 "--script",
                 script.string()};
    floorShot = root.Path() / "floor.png";
    floor.argv = {STARTUP_FLOOR_PROGRAM, floorShot.string()};
    if (!SeedSystemMessages(root.Path() / "Data", 50, 1800000000, "System notice number ")) return;
    // The first run makes the world's files and marks the tab read; every
    // timed run after it starts from the same state.
    ready = RunToEnd(host) && std::filesystem::file_size(shot) > 0 && RunToEnd(floor);
  }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

// Hears a file of one folder being closed after writing.
class WrittenFiles {
 public:
  explicit WrittenFiles(const std::filesystem::path& folder)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~WrittenFiles() {
    if (fd_ >= 0) close(fd_);
  }
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  bool Ready() const { return fd_ >= 0; }
  // Drops what was heard so far.
  void Forget() {
    char buffer[4096];
    while (read(fd_, buffer, sizeof buffer) > 0) {
    }
  }
  // Waits until a file of that name was closed after writing, or the process
  // ended (its exit closes its files too); false then, or on an error.
  bool WaitFor(const std::string& name, pid_t pid) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) < 0) return false;
      for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
          if (event->len && name == event->name) return true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      // Ended without the file: looked at, not reaped.
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid)
        return false;
    }
  }

 private:
  int fd_;
};

// Wall times of the starts, the host's and the floor's taken in turn, so that
// both meet the shared machine in the same state; empty when one failed.
struct StartTimes {
  std::vector<double> hostFrame, floorFrame, hostEnd, floorEnd;
};

const StartTimes& TheStartTimes() {
  static const StartTimes times = [] {
    constexpr int kPairs = 21;
    StartTimes t;
    WrittenFiles written(TheStage().root.Path());
    if (!written.Ready()) return t;
    auto timed = [&](Program& program, const std::filesystem::path& png, std::vector<double>& frames,
                     std::vector<double>& ends) {
      written.Forget();
      const auto begin = std::chrono::steady_clock::now();
      const Spawned spawned = Spawn(program);
      const bool framed = spawned.ok && written.WaitFor(png.filename().string(), spawned.pid);
      const auto frame = std::chrono::steady_clock::now();
      const bool ended = EndedWell(spawned);
      const auto end = std::chrono::steady_clock::now();
      frames.push_back(std::chrono::duration<double>(frame - begin).count());
      ends.push_back(std::chrono::duration<double>(end - begin).count());
      return framed && ended;
    };
    for (int i = 0; i < kPairs; ++i) {
      if (!timed(TheStage().host, TheStage().shot, t.hostFrame, t.hostEnd) ||
          !timed(TheStage().floor, TheStage().floorShot, t.floorFrame, t.floorEnd))
        return StartTimes{};
    }
    return t;
  }();
  return times;
}

// The median of the program's starts, as the one iteration's time: a start now
// and then slowed by the shared machine moves a median least.
void ReportStarts(benchmark::State& state, Program& program, std::vector<double> seconds) {
  if (!TheStage().ready) return state.SkipWithError("the platform root or the first frame could not be made");
  if (seconds.empty()) return state.SkipWithError("a start failed");
  for (auto _ : state) {
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.SetIterationTime(seconds[seconds.size() / 2]);
  }
  std::set<std::string> objects;
  if (!SharedObjectsAtExit(program, &objects))
    return state.SkipWithError("the program's mappings could not be read");
  state.counters["libraries"] = static_cast<double>(objects.size());
  // Neither is needed before a window shows or a picture is fetched.
  state.counters["sdl2_curl"] =
      static_cast<double>(std::count_if(objects.begin(), objects.end(), [](const std::string& name) {
        return name.rfind("libSDL2", 0) == 0 || name.rfind("libcurl", 0) == 0;
      }));
}

std::vector<double> Times(std::vector<double> StartTimes::*which) {
  return TheStage().ready ? TheStartTimes().*which : std::vector<double>{};
}

void BM_HostFirstFrame(benchmark::State& state) {
  ReportStarts(state, TheStage().host, Times(&StartTimes::hostFrame));
}
void BM_FloorFirstFrame(benchmark::State& state) {
  ReportStarts(state, TheStage().floor, Times(&StartTimes::floorFrame));
}
// The same starts to the programs' ends: the host's includes the app's exit
// and the platform's teardown after the frame.
void BM_HostToEnd(benchmark::State& state) {
  ReportStarts(state, TheStage().host, Times(&StartTimes::hostEnd));
}
void BM_FloorToEnd(benchmark::State& state) {
  ReportStarts(state, TheStage().floor, Times(&StartTimes::floorEnd));
}

}  // namespace

BENCHMARK(BM_HostFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FloorFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_HostToEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FloorToEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print(
      {{"start to first frame, headless, vs its floor", "BM_HostFirstFrame", "BM_FloorFirstFrame", ""},
       {"start to the program's end, vs its floor's", "BM_HostToEnd", "BM_FloorToEnd", ""},
       {"shared libraries mapped, host vs floor", "BM_HostFirstFrame", "BM_FloorFirstFrame", "libraries"}});
  reporter.PrintValue("SDL2 and libcurl objects the host mapped", "BM_HostFirstFrame", "sdl2_curl", 0);
  benchmark::Shutdown();
  return 0;
}
