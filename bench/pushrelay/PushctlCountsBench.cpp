// pushctl counts --json over 10^5 messages and over 50: the median of many runs
// of each, and the ratio, which the unread indexes keep near 1 (the process's
// start dominates a small store's time).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PushRelayStore.h"

namespace {

// n messages, a quarter of each kind, every third unread, over 50 apps.
bool Fill(const std::filesystem::path& data, int n) {
  PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(data);
  if (!opened.store) return false;
  PushRelay::PushRelayStore& store = *opened.store;
  // Batches of 5000: 100000 messages take 20 of them, and the small store's 50 fit in one, cut
  // short by std::min.
  for (int from = 0; from < n; from += 5000) {
    bool ok = store.InBatch([&] {
      for (int i = from; i < std::min(n, from + 5000); ++i) {
        const DWORD time = 1600000000 + static_cast<DWORD>(i);
        const DWORD app = 3000 + static_cast<DWORD>(i % 50);
        // As 3 and 4 share no factor, unread messages fall on every kind: of 0 to 11, message 0 is
        // a system one, 3 the user's own share, 6 a friend's share and 9 a dynamic one.
        const bool unread = i % 3 == 0;
        const std::string text = "message " + std::to_string(i);
        switch (i % 4) {
          case 0:
            if (!store.PostSystem({.time = time, .title = text, .unread = unread})) return false;
            break;
          case 1:
            if (store.PostDynamic({.appId = app, .time = time, .text = text, .unread = unread}) !=
                PushRelay::PostOutcome::Posted)
              return false;
            break;
          // Remainders 2 and 3 both become shares, and mine tells them apart.
          default:
            if (store.PostShare({.mine = i % 4 == 3, .appId = app, .friendId = 10001, .time = time, .words = text,
                                 .unread = unread}) != PushRelay::PostOutcome::Posted)
              return false;
        }
      }
      return true;
    });
    if (!ok) return false;
  }
  return true;
}

// The median wall time of `runs` runs of pushctl counts --json on the root.
double MedianMs(const std::filesystem::path& root, int runs) {
  std::string program = std::string(ZELVO_BENCH_BIN) + "/pushctl";
  std::vector<std::string> args = {program, "--root", root.string(), "counts", "--json"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change or go away while argv is
  // in use.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only the child's standard output is dropped; its error output still reaches the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    // The clock runs from before the spawn until the child has been reaped, so process start and
    // exit are part of the figure.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  posix_spawn_file_actions_destroy(&actions);
  std::sort(times.begin(), times.end());
  // With 41 runs this is times[20], with 20 runs on either side of it.
  return times[times.size() / 2];
}

}  // namespace

int main() {
  // mkdtemp fills in the name in place, so the path is first made as a string of its own.
  std::string pattern = (std::filesystem::temp_directory_path() / "countsbench-XXXXXX").string();
  const std::filesystem::path base = ::mkdtemp(pattern.data());
  // Each store gets its own root, because pushctl is pointed at a root and the messages lie in the
  // Data folder under it.
  const std::filesystem::path small = base / "small", large = base / "large";
  if (!Fill(small / "Data", 50) || !Fill(large / "Data", 100000)) {
    std::fprintf(stderr, "could not fill the stores\n");
    return 1;
  }
  const int runs = 41;
  MedianMs(small, 3);  // warm the page cache
  MedianMs(large, 3);
  const double smallMs = MedianMs(small, runs), largeMs = MedianMs(large, runs);
  // The ratio is large over small: 4.0 ms and 4.4 ms would print 1.10.
  std::printf("pushctl counts --json, median of %d runs: 50 messages %.2f ms, 100000 messages %.2f ms, ratio %.2f\n",
              runs, smallMs, largeMs, largeMs / smallMs);
  // With an error code the removal does not throw, so a folder that cannot be deleted leaves the
  // printed result and the exit status as they are.
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return 0;
}
