// Writers killed with SIGKILL at random moments, pushctl and a store-writing
// child in turn, while the app's system page watches: afterwards the store opens
// as it is, passes the integrity check, holds every post that reported success
// and only whole ones, journals each exactly once, and the page shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>

#include "StoreFaultSupport.h"
#include "lists/SystemMsgPage.h"
#include "mainwindow/AppStage.h"

namespace {

using StoreFaults::BodyOf;

struct PageInWindow {
  ComPtr<IGFWin> window = MakeGF<IGFWin>(CLSID_GFWindow);
  ComPtr<IGFElement> stack = MakeGF<IGFElement>(CLSID_GFStack);
  SystemMsgPage page;
  PageInWindow() {
    const RECT r{0, 0, 620, 500};
    window->SetRect(&r);
    const RECT s{0, 0, 608, 500};
    stack->SetRect(&s);
    stack->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
  }
  ~PageInWindow() { window->Destroy(); }
  std::vector<std::pair<DWORD, DWORD>> Shown() const {
    std::vector<std::pair<DWORD, DWORD>> shown;
    for (SystemMsgItemCtrl* row : page.Rows()) shown.emplace_back(row->Msg()->MsgId(), row->Msg()->Time());
    return shown;
  }
};

std::vector<std::pair<DWORD, DWORD>> StoredNewest(PushRelay::PushRelayStore& store, DWORD limit) {
  std::vector<std::pair<DWORD, DWORD>> stored;
  SystemMsgRecord* list = nullptr;
  DWORD count = store.SystemList(limit, false, &list);
  for (DWORD i = 0; i < count; ++i) stored.emplace_back(list[i].msgId, list[i].time);
  store.FreeSystemList(list);
  return stored;
}

// Keys of every stored message, and what is wrong with any that is not whole.
std::set<std::string> StoredKeys(const std::filesystem::path& file, std::string* broken) {
  std::set<std::string> keys;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const char* sql =
      "SELECT title, body FROM system_msg UNION ALL "
      "SELECT title, text FROM group_item WHERE box = 1 UNION ALL "
      "SELECT text, param FROM group_item WHERE box <> 1";
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &rows, nullptr);
  while (sqlite3_step(rows) == SQLITE_ROW) {
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
    std::string body = reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
    if (body != BodyOf(key)) *broken += key + " is not whole; ";
    if (!keys.insert(key).second) *broken += key + " is stored twice; ";
  }
  sqlite3_finalize(rows);
  sqlite3_close(db);
  return keys;
}

TEST(KilledWriters, StoreKeepsEveryReportedPostWholeAndThePageShowsIt) {
  ExpectInChild([] {
    const std::uint64_t seed = StoreFaults::Seed("KilledWriters");
    std::mt19937_64 random(seed);
    const int runs = StoreFaults::Count(300, 3000);
    const auto budget = std::chrono::seconds(StoreFaults::Stress() ? 600 : 30);

    AppStage stage;
    const std::filesystem::path root = stage.Root().Path();
    const std::filesystem::path data = root / "Data";
    const std::filesystem::path out = root / "child.out";
    ASSERT_EQ(stage.Pushctl({"post", "system", "--title", "first", "--body", BodyOf("first")}), 0);
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));

    // How long one whole pushctl post takes here, so that the kills spread over
    // the whole of a run: starting, opening, writing, reporting.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(stage.Pushctl({"post", "system", "--title", "second", "--body", BodyOf("second")}), 0);
    const auto oneRun = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::set<std::string> reported = {"first", "second"};

    int kills = 0, finished = 0, pushctlRuns = 0, writerRuns = 0;
    const auto begin = std::chrono::steady_clock::now();
    int run = 0;
    // The change journal keeps its newest 10 000 rows: the runs stop well before
    // the posts (the writer child posts many times a run, most of all in a slow
    // sanitizer build) could reach that, so that every post still has its row.
    constexpr std::size_t kPostsTheJournalHolds = 6000;
    for (; run < runs && std::chrono::steady_clock::now() - begin < budget && reported.size() < kPostsTheJournalHolds;
         ++run) {
      const bool pushctl = run % 2 == 0;
      const std::string key = "k" + std::to_string(run);
      std::vector<std::string> args;
      if (pushctl) {
        args = {StoreFaults::Pushctl(), "--root", root.string(), "post", "system", "--title", key, "--body", BodyOf(key)};
        ++pushctlRuns;
      } else {
        args = {StoreFaults::Writer(), "post", data.string(), key};
        ++writerRuns;
      }
      const pid_t child = StoreFaults::Spawn(args, out);
      ASSERT_GT(child, 0);
      // Up to one and a half runs of pushctl: some die starting, some opening,
      // some mid-transaction, some after reporting; the writer posts many times.
      const auto delay = std::chrono::microseconds(random() % static_cast<std::uint64_t>(oneRun.count() * 3 / 2 + 1));
      std::this_thread::sleep_for(delay);
      ::kill(child, SIGKILL);
      const int status = StoreFaults::Wait(child);
      if (status == -1) ++kills; else ++finished;
      std::istringstream lines(StoreFaults::ReadAll(out));
      std::string line;
      while (std::getline(lines, line)) {
        if (lines.eof()) break;  // a line without its end was not said whole
        if (pushctl && status == 0 && line.rfind("posted system message", 0) == 0) reported.insert(key);
        if (!pushctl && line.rfind("ok ", 0) == 0) reported.insert(line.substr(3));
      }
      stage.Turn(1);
    }
    ASSERT_EQ(stage.Pushctl({"post", "system", "--title", "last", "--body", BodyOf("last")}), 0);
    reported.insert("last");

    PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(data);
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_FALSE(opened.setAside) << "the store was moved aside";
    EXPECT_EQ(StoreFaults::SetAsideFiles(data), 0);
    EXPECT_EQ(StoreFaults::IntegrityCheck(data / "pushstore.db"), "ok");
    std::string broken;
    std::set<std::string> stored = StoredKeys(data / "pushstore.db", &broken);
    EXPECT_EQ(broken, "");
    int missing = 0;
    for (const std::string& key : reported)
      if (!stored.count(key)) {
        ++missing;
        ADD_FAILURE() << key << " was reported posted and is not stored";
      }
    EXPECT_EQ(StoreFaults::JournalMatchesPosts(*opened.store), "");

    // The page hears the last post on the loop. Each notice adds the message
    // it names, also after a burst of notices (a writer posting several times
    // between two turns): the page never shows a message twice, nor one that
    // is not stored, nor misses the newest. A page loaded now shows exactly
    // the store.
    const auto expected = StoredNewest(*opened.store, SystemMsgPage::kRowLimit);
    for (int turn = 0; turn < 400 && (w.Shown().empty() || w.Shown().front() != expected.front()); ++turn) {
      stage.Turn(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(w.Shown().empty());
    EXPECT_EQ(w.Shown().front(), expected.front()) << "the watching page missed the last post";
    const auto all = StoredNewest(*opened.store, 0);
    const std::set<std::pair<DWORD, DWORD>> storedIds(all.begin(), all.end());
    int repeated = 0;
    std::set<std::pair<DWORD, DWORD>> seen;
    for (const auto& row : w.Shown()) {
      EXPECT_TRUE(storedIds.count(row)) << "the page shows message " << row.first << ", which is not stored";
      if (!seen.insert(row).second) ++repeated;
    }
    EXPECT_EQ(repeated, 0) << "the watching page shows a message more than once";
    PageInWindow fresh;
    ASSERT_TRUE(fresh.page.Init(fresh.stack.Get()));
    EXPECT_EQ(fresh.Shown(), expected) << "a page loaded after the kills does not show the store";
    std::printf("[KilledWriters] the watching page: %zu rows, %d of them repeats\n",
                w.Shown().size(), repeated);

    std::printf("[KilledWriters] %d runs (%d pushctl, %d writer), %d killed, %d finished; %zu posts reported, "
                "%zu stored (%zu more than reported: done, not yet said), %d missing\n",
                run, pushctlRuns, writerRuns, kills, finished, reported.size(), stored.size(),
                stored.size() - (reported.size() - static_cast<size_t>(missing)), missing);
  });
}

}  // namespace
