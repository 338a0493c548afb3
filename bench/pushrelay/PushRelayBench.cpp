// PushGetShareMsg(0, 0, ...) over 1000 share groups, through pushrelay.so as the
// app calls it, next to the same SQLite queries stepped bare (every column read,
// no records built), on the same database in the same run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <zelvo/pushrelay/PushRelayApi.h>

#include "PushRelayStore.h"

namespace {

namespace Api = PushRelayApi;
using PushRelay::GroupBox;
using PushRelay::PushRelayStore;

// Both the number of groups Seed writes and the count BM_PushGetShareMsg checks in its loop, so
// the two change together.
constexpr int kGroups = 1000;

// Set by main before Seed runs; the database lies in its Data folder, and ZelvoBinPath points at
// its bin folder.
std::filesystem::path g_root;
// Both pointers are filled by main, which runs the benchmarks only when neither is null.
Api::PushGetShareMsgFn g_getShares = nullptr;
Api::PushFreeShareMsgGroupListFn g_freeShares = nullptr;

// 1000 groups of one to three friends' shares each, about 2000 shares.
bool Seed(const std::filesystem::path& data) {
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data);
  if (!opened.store) return false;
  PushRelayStore& store = *opened.store;
  return store.InBatch([&] {
    DWORD time = 1700000000;
    for (int group = 0; group < kGroups; ++group) {
      // Groups 0, 1 and 2 get one, two and three shares, and so on; over 1000 groups that is 334 +
      // 666 + 999 = 1999 shares.
      for (int item = 0; item <= group % 3; ++item) {
        // The app id differs from group to group (10000 to 10999) and the friend id within a
        // group; the time is raised before use, so no two shares have the same one.
        PushRelay::SharePost post{.appId = static_cast<DWORD>(10000 + group),
                                  .shareKind = 1,
                                  .friendId = static_cast<DWORD>(300000 + item),
                                  .time = ++time};
        post.words = "一起来玩吧！ Shared with you, number " + std::to_string(group);
        post.shareParam = "from=share&app=" + std::to_string(10000 + group);
        if (store.PostShare(post) != PushRelay::PostOutcome::Posted) return false;
      }
    }
    return true;
  });
}

void BM_PushGetShareMsg(benchmark::State& state) {
  for (auto _ : state) {
    // The list is fetched and freed inside the timed loop, so the figure holds both building and
    // releasing the records.
    MsgGroupRecord* groups = nullptr;
    DWORD count = g_getShares(0, 0, &groups, 0);
    benchmark::DoNotOptimize(groups);
    if (count != kGroups) state.SkipWithError("wrong group count");
    g_freeShares(groups);
  }
}

// Steps a statement to its end, reading every column as the store does.
std::size_t StepAll(sqlite3_stmt* statement) {
  std::size_t bytes = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int column = 0, n = sqlite3_column_count(statement); column < n; ++column) {
      // The text is asked for before its length: the call converts a number to text, and the byte
      // count then measures that text, so 1700000001 counts as 10.
      sqlite3_column_text(statement, column);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    }
  }
  return bytes;
}

void BM_SameQueryBare(benchmark::State& state) {
  sqlite3* db = nullptr;
  std::string file = (g_root / "Data" / PushRelayStore::kFileName).string();
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  PushRelayStore::GroupListStatements sql = PushRelayStore::GroupListSql();
  sqlite3_stmt* groups = nullptr;
  sqlite3_stmt* items = nullptr;
  if (sqlite3_prepare_v2(db, sql.groups, -1, &groups, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, sql.items, -1, &items, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
  } else {
    // The statements are prepared once, outside the timing; an iteration resets, binds and steps
    // them.
    for (auto _ : state) {
      // One transaction around both queries lets them read the same snapshot.
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      for (sqlite3_stmt* statement : {groups, items}) {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // comes first.
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(GroupBox::Share));
        sqlite3_bind_int64(statement, 2, 0);
      }
      sqlite3_bind_int64(groups, 6, -1);
      benchmark::DoNotOptimize(StepAll(groups) + StepAll(items));
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
  }
  // Finalizing a null statement does nothing, so the failed-prepare path ends here too; both go
  // before the close, which is refused while statements are open.
  sqlite3_finalize(groups);
  sqlite3_finalize(items);
  sqlite3_close(db);
}

BENCHMARK(BM_PushGetShareMsg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameQueryBare)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/pushrelay-bench-XXXXXX";
  // mkdtemp writes the folder's real name over the X's, which is why the pattern is a writable
  // array.
  if (!::mkdtemp(pattern)) return 1;
  g_root = pattern;
  std::filesystem::create_directories(g_root / "bin");
  int status = 1;
  if (Seed(g_root / "Data")) {
    // The library finds its store through ZelvoBinPath, as in the app.
    ::setenv("ZelvoBinPath", (g_root / "bin").c_str(), 1);
    // Loaded after the store is filled and the variable set, so the library meets both ready.
    void* library = ::dlopen(ZELVO_BENCH_BIN "/pushrelay.so", RTLD_NOW);
    if (library) {
      g_getShares = reinterpret_cast<Api::PushGetShareMsgFn>(::dlsym(library, Api::Names::PushGetShareMsg));
      g_freeShares = reinterpret_cast<Api::PushFreeShareMsgGroupListFn>(
          ::dlsym(library, Api::Names::PushFreeShareMsgGroupList));
    }
    // The pointers stay null when the library did not load, so this one test covers that and a
    // missing symbol.
    if (g_getShares && g_freeShares) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      status = 0;
    } else {
      std::fprintf(stderr, "cannot load %s\n", ZELVO_BENCH_BIN "/pushrelay.so");
    }
  }
  std::filesystem::remove_all(g_root);
  return status;
}
