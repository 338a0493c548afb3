// The main window on the system tab, each figure next to its floor in one run:
//  - the open (markup, tabs, the page reading 50 messages from the store, 50
//    rows laid out, one paint, teardown), cold (the framework's text layouts
//    and decoded pictures dropped first, as at a session's first open) and
//    warm, against Pango and Cairo doing the same text and picture work
//    straight: the rows' texts at the widths the rows draw them, the icon and
//    the separator decoded once and drawn per row in view;
//  - the open with 10^5 system messages in the store against the open with 50,
//    in time and in peak memory;
//  - a new system message to its repaint (the store's notice heard, the row
//    built, the window repainted, the read mark written), as the app's CPU,
//    next to a floor doing the same straight on SQLite, Pango and Cairo;
//  - the memory a row holds after a first open, caches included;
//  - `pushctl counts --json` on 10^5 messages against 50.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/host/AppExports.h>

#include "../BenchRatios.h"
#include "RowsFloor.h"
#include "WindowFloor.h"
#include "apphost/AppHost.h"
#include "apphost/PlatformFileSystems.h"
#include "hardening/HardeningSupport.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "lists/SystemMsgPage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "support/StoreSeed.h"
#include "support/TestRoot.h"

namespace {

constexpr int kMessages = 50;
constexpr int kHugeStore = 100000;
constexpr DWORD kNewestTime = 1800000000;

// One platform root with 50 system messages and a started app, for the run.
struct Stage {
  TestRoot root;
  AppHost host;
  bool ready = false;
  Stage() {
    root.InstallPlatform();
    root.UseAsBinPath();
    RegisterPlatformFileSystems(root.Path().string(), "messagecenter");
    GFSetBackend("headless");
    KVRunLoop::Instance().UseManualClock();
    if (!SeedSystemMessages(root.Path() / "Data", kMessages, kNewestTime, "System notice number ")) return;
    ready = Startup(&host, 1001) && LoadPackage(PackagePath());
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(MsgKind::System));
  }
  ~Stage() { Cleanup(); }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

bool Ready(benchmark::State& state) {
  if (!TheStage().ready) state.SkipWithError("the platform root could not be set up");
  return TheStage().ready;
}

// Each open in a turn of the run loop of its own, as a user's click opens the
// window: what the app and the framework hold for one turn is not reused.
void OpenPaintClose() {
  KVRunLoop::Instance().RunOnce(0);
  MsgManagerWnd window;
  if (!window.Create()) return;
  window.Activate(MsgKind::System);
  GFPaintPending();
  window.Destroy();
}

void BM_OpenCold(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    GFDropCaches();
    OpenPaintClose();
  }
}

void BM_OpenWarm(benchmark::State& state) {
  if (!Ready(state)) return;
  OpenPaintClose();
  for (auto _ : state) OpenPaintClose();
}

// What the floor draws: the rows' texts and pictures where the window draws
// them, and the window's chrome, taken from one open of the window.
std::string Resource(const char* name) {
  return TheStage().root.AppFolder().string() + "/Bundle/Res/" + name;
}

bench::RowsFloor AsDrawn() {
  std::vector<bench::FloorRow> rows;
  MsgManagerWnd window;
  if (!window.Create()) return bench::RowsFloor("system", {}, {});
  window.Activate(MsgKind::System);
  bench::FloorRow chrome = bench::MainWindowChrome(window.Window(), Resource(""));
  auto* page = static_cast<SystemMsgPage*>(window.Page(MsgKind::System));
  const std::string icon = Resource("system_msg_icon.png"), line = Resource("line_1.png");
  for (SystemMsgItemCtrl* row : page->Rows()) {
    const bench::Placed at = bench::PlaceIn(row, window.Window());
    const auto& parts = row->Parts();
    const SystemMsg* msg = row->Msg();
    constexpr DWORD wrap = GF_DT_WORDBREAK | GF_DT_END_ELLIPSIS;
    using bench::Offset;
    rows.push_back(bench::FloorRow{
        .texts = {{Util::Convert::Utf16ToUtf8(msg->Title()), 700, Offset(parts.title, at.dx, at.dy), wrap},
                  {Util::Convert::Utf16ToUtf8(msg->TimeText()), 400, Offset(parts.time, at.dx, at.dy),
                   GF_DT_SINGLELINE | GF_DT_END_ELLIPSIS},
                  {Util::Convert::Utf16ToUtf8(msg->Body()), 400, Offset(parts.body, at.dx, at.dy), wrap}},
        .pictures = {{icon, Offset(parts.systemIcon, at.dx, at.dy)}, {line, Offset(parts.separator, at.dx, at.dy)}},
        .inView = at.inView});
  }
  window.Destroy();
  return bench::RowsFloor("system", std::move(chrome), std::move(rows));
}

const bench::RowsFloor& Floor() {
  static bench::RowsFloor floor = AsDrawn();
  return floor;
}

void BM_FloorCold(benchmark::State& state) {
  if (!Ready(state)) return;
  Floor().RunCold(state);
}

void BM_FloorWarm(benchmark::State& state) {
  if (!Ready(state)) return;
  Floor().RunWarm(state);
}

using bench::HeapInUse;

// What the 50 rows hold with the window open after a first open: the heap it
// added with the caches dropped before, less the window's own surface.
void BM_MemoryPerRow(benchmark::State& state) {
  if (!Ready(state)) return;
  double perRow = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GFDropCaches();
    malloc_trim(0);
    const double before = HeapInUse();
    state.ResumeTiming();
    MsgManagerWnd window;
    window.Create();
    window.Activate(MsgKind::System);
    GFPaintPending();
    state.PauseTiming();
    RECT r{};
    window.Window()->GetRect(&r);
    const double surface = 4.0 * (r.right - r.left) * (r.bottom - r.top);
    perRow = (HeapInUse() - before - surface) / kMessages / 1024.0;
    const double open = HeapInUse();
    GFDropCaches();
    malloc_trim(0);
    state.counters["cache_per_row"] = (open - HeapInUse()) / kMessages / 1024.0;
    state.ResumeTiming();
    window.Destroy();
  }
  state.counters["KiB_per_row"] = perRow;
}

void BM_OpenWith50(benchmark::State& state) {
  if (!Ready(state)) return;
  bench::OpenMeasured(state, OpenPaintClose);
}

void BM_OpenWith100000(benchmark::State& state) {
  if (!Ready(state)) return;
  static bool seeded = SeedSystemMessages(TheStage().root.Path() / "Data", kHugeStore - kMessages, 1700000000,
                                          "Older notice number ");
  if (!seeded) return state.SkipWithError("the store was not filled");
  KVRunLoop::Instance().RunOnce(0);
  TheStage().host.RunPending();
  bench::OpenMeasured(state, OpenPaintClose);
}

// The build's pushctl on a root, its output dropped; its exit status. Spawned
// without a copy of this process's memory (a fork would leave the app paying
// for copied pages while it is timed).
int RunPushctl(const std::filesystem::path& root, std::vector<std::string> arguments) {
  const std::string program = std::string(ZELVO_TEST_BIN) + "/pushctl";
  arguments.insert(arguments.begin(), {program, "--root", root.string()});
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A message posted by another process (pushctl, untimed), timed from the
// store's notice reaching the app to the repainted window with the read mark.
void BM_PushToRepaint(benchmark::State& state) {
  if (!Ready(state)) return;
  MsgManagerWnd window;
  window.Create();
  window.Activate(MsgKind::System);
  GFPaintPending();
  auto* page = static_cast<SystemMsgPage*>(window.Page(MsgKind::System));
  DWORD time = kNewestTime + 1000;
  int missed = 0;
  double spins = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string posted = "Pushed notice " + std::to_string(++time);
    RunPushctl(TheStage().root.Path(), {"post", "system", "--title", posted, "--time", std::to_string(time)});
    const std::u16string title = Util::Convert::Utf8ToUtf16(posted);
    state.ResumeTiming();
    // The store's change relay hears the file change and hands the change out
    // on a later turn; the clock moves only for timers the relay may wait on.
    for (int spin = 0; spin < 200 && page->Rows().front()->Msg()->Title() != title; ++spin) {
      KVRunLoop::Instance().RunOnce(0);
      TheStage().host.RunPending();
      if (spin % 10 == 9) KVRunLoop::Instance().AdvanceClock(50);
      ++spins;
    }
    GFPaintPending();
    if (page->Rows().front()->Msg()->Title() != title) ++missed;
  }
  state.counters["spins"] = spins / state.iterations();
  if (missed) state.SkipWithError("a pushed message did not show");
  window.Destroy();
}

// The store's part of a push done straight on SQLite, as a program of its own
// would: what changed since it last looked, in a read of its own; then the
// message and its read mark with the mark's journal row in one transaction,
// and the other processes told through the signal file. Statements are kept.
class FloorStore {
 public:
  explicit FloorStore(const std::filesystem::path& data) {
    if (sqlite3_open_v2((data / "pushstore.db").c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      return;
    sqlite3_busy_timeout(db_, 2000);
    // As the store's own connections write: a commit is not synced to disk.
    sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    signal_ = ::open((data / "pushstore.changed").c_str(), O_WRONLY | O_CLOEXEC);
    ok_ = Prepare(&changes_, "SELECT id, kind, events, msg_id FROM change_journal WHERE id > ?1 ORDER BY id") &&
          Prepare(&begin_, "BEGIN IMMEDIATE") && Prepare(&commit_, "COMMIT") &&
          Prepare(&message_,
                  "SELECT id, time, title, body, picture_url, link_url, app_id, launch_param, sub_kind, "
                  "action_kind, unread FROM system_msg WHERE id = ?1") &&
          Prepare(&mark_, "UPDATE system_msg SET unread = 0 WHERE id = ?1") &&
          Prepare(&journal_,
                  "INSERT INTO change_journal(kind, events, app_id, share_kind, third_key, msg_id, "
                  "description, made_at) VALUES (4, 4, ?1, 0, ?2, ?3, '', ?4)") &&
          Prepare(&last_, "SELECT COALESCE(MAX(id), 0) FROM change_journal") && signal_ >= 0;
    if (ok_ && sqlite3_step(last_) == SQLITE_ROW) seen_ = sqlite3_column_int64(last_, 0);
    if (last_) sqlite3_reset(last_);
  }
  ~FloorStore() {
    for (sqlite3_stmt* s : {changes_, begin_, commit_, message_, mark_, journal_, last_}) sqlite3_finalize(s);
    sqlite3_close(db_);
    if (signal_ >= 0) ::close(signal_);
  }
  bool Ready() const { return ok_; }

  bool ReadPushed() {
    std::int64_t pushed = 0;
    sqlite3_bind_int64(changes_, 1, seen_);
    while (sqlite3_step(changes_) == SQLITE_ROW) {
      seen_ = sqlite3_column_int64(changes_, 0);
      if (sqlite3_column_int(changes_, 1) == 4 && (sqlite3_column_int(changes_, 2) & 1))
        pushed = sqlite3_column_int64(changes_, 3);
    }
    sqlite3_reset(changes_);
    if (!pushed || !Done(begin_)) return false;
    sqlite3_bind_int64(message_, 1, pushed);
    bool ok = sqlite3_step(message_) == SQLITE_ROW;
    const std::int64_t time = ok ? sqlite3_column_int64(message_, 1) : 0, app = ok ? sqlite3_column_int64(message_, 6) : 0;
    benchmark::DoNotOptimize(sqlite3_column_text(message_, 2));
    sqlite3_reset(message_);
    sqlite3_bind_int64(mark_, 1, pushed);
    ok = ok && Done(mark_);
    sqlite3_bind_int64(journal_, 1, app);
    sqlite3_bind_int64(journal_, 2, time);
    sqlite3_bind_int64(journal_, 3, pushed);
    sqlite3_bind_int64(journal_, 4, static_cast<std::int64_t>(::time(nullptr)));
    ok = ok && Done(journal_);
    const std::int64_t written = sqlite3_last_insert_rowid(db_);
    if (!Done(commit_)) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
    seen_ = written;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%020lld\n", static_cast<long long>(written));
    return ok && ::pwrite(signal_, text, static_cast<size_t>(length), 0) == length;
  }

 private:
  bool Prepare(sqlite3_stmt** statement, const char* sql) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
  }
  static bool Done(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt *changes_ = nullptr, *begin_ = nullptr, *commit_ = nullptr, *message_ = nullptr, *mark_ = nullptr,
               *journal_ = nullptr, *last_ = nullptr;
  int signal_ = -1;
  std::int64_t seen_ = 0;
  bool ok_ = false;
};

// The push's floor, on the same store and with the same posts as the window's.
void BM_PushFloor(benchmark::State& state) {
  if (!Ready(state)) return;
  FloorStore store(TheStage().root.Path() / "Data");
  if (!store.Ready()) return state.SkipWithError("the store could not be opened");
  DWORD time = kNewestTime + 100000;
  Floor().RunPush(
      state,
      [&] {
        const std::string posted = "Pushed notice " + std::to_string(++time);
        RunPushctl(TheStage().root.Path(), {"post", "system", "--title", posted, "--time", std::to_string(time)});
        return posted;
      },
      [&] { return store.ReadPushed(); });
}

int Counts(const std::filesystem::path& root) {
  return RunPushctl(root, {"counts", "--json"});
}

void CountsOn(benchmark::State& state, const std::filesystem::path& root) {
  for (auto _ : state)
    if (Counts(root) != 0) return state.SkipWithError("pushctl counts failed");
}

void BM_CountsWith50(benchmark::State& state) {
  static TestRoot small;
  static bool seeded = SeedSystemMessages(small.Path() / "Data", kMessages, kNewestTime, "Notice ");
  if (!seeded) return state.SkipWithError("the store was not filled");
  CountsOn(state, small.Path());
}

// After the open with 10^5 messages, on its store.
void BM_CountsWith100000(benchmark::State& state) {
  if (!Ready(state)) return;
  CountsOn(state, TheStage().root.Path());
}

}  // namespace

BENCHMARK(BM_OpenCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoryPerRow)->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_OpenWith50)->Unit(benchmark::kMicrosecond);
// The process's CPU, not the wall time the loop spins waiting for the notice.
BENCHMARK(BM_PushToRepaint)->Unit(benchmark::kMicrosecond)->Iterations(200)->MeasureProcessCPUTime();
BENCHMARK(BM_PushFloor)->Unit(benchmark::kMicrosecond)->Iterations(200)->MeasureProcessCPUTime();
BENCHMARK(BM_OpenWith100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountsWith50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CountsWith100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // The app builds its platform library paths from the bin path when it is
  // loaded, as the host sets it before: without it here, every clock read
  // would look for the engine library anew.
  if (!std::getenv("ZelvoBinPath")) {
    setenv("ZelvoBinPath", ZELVO_TEST_BIN, 1);
    execv("/proc/self/exe", argv);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print({{"open cold vs its floor", "BM_OpenCold", "BM_FloorCold", ""},
                  {"open warm vs its floor", "BM_OpenWarm", "BM_FloorWarm", ""},
                  {"open, 10^5 messages vs 50: time", "BM_OpenWith100000", "BM_OpenWith50", ""},
                  {"open, 10^5 messages vs 50: peak KiB", "BM_OpenWith100000", "BM_OpenWith50", "peak_KiB"},
                  {"pushctl counts --json, 10^5 messages vs 50", "BM_CountsWith100000", "BM_CountsWith50", ""},
                  {"push to repaint vs its floor, the app's CPU", "BM_PushToRepaint", "BM_PushFloor", "cpu"}});
  reporter.PrintValue("push to repaint, us of the app's CPU", "BM_PushToRepaint", "cpu", 500);
  reporter.PrintValue("memory per row after a first open, KiB", "BM_MemoryPerRow", "KiB_per_row", 16);
  benchmark::Shutdown();
  return 0;
}
