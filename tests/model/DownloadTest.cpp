// Pictures fetched from a server on 127.0.0.1 that each test starts, into a
// temporary folder under the test's own XDG_DATA_HOME; the transfers' own
// temporary files go to the test's own TMPDIR. The run loop is turned until the
// answer arrives, within a bound on turns; nothing depends on elapsed time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <thread>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVRunLoop.h>

#include "ModelTestSupport.h"
#include "model/Download.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace model_test;
namespace fs = std::filesystem;

struct Heard {
  std::u16string url;
  std::u16string path;
  bool succeeded;
};

// Stores a copy of each report and then runs the optional hook, in that order, so that a hook or a
// waiting condition already sees the report that triggered it.
class Listener : public AppInfoObserver {
 public:
  void OnDownloadFinished(const std::u16string& url, const std::u16string& path, bool succeeded) override {
    heard.push_back({url, path, succeeded});
    if (then) then();
  }
  std::vector<Heard> heard;
  // Left empty by most tests; when set, it lets a test call back into the downloader from inside a
  // report.
  std::function<void()> then;
};

std::u16string Wide(const std::string& s) {
  return CKVStringW::FromUtf8(s).Str();
}

std::string Native(const std::u16string& path) {
  return FS::ResolvePathOrEmpty(path.c_str());
}

// A folder that does not exist gives an empty list through the error code instead of an exception,
// so an empty result means either no folder or no files.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  return names;
}

class ModelDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    KVRunLoop::Instance().ResetForTests();
    server.Add("/a",
               [](int fd) { LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, "picture a")); });
    server.Add("/b",
               [](int fd) { LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, "picture b")); });
    server.Add("/big", [](int fd) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, std::string(5000, 'x')));
    });
    // Promises 30 bytes and sends them as three pieces of 10 with a pause before each, so the body
    // arrives in parts but complete.
    server.Add("/slow", [](int fd) {
      LoopbackHttpServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 30\r\nConnection: close\r\n\r\n");
      for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        LoopbackHttpServer::Send(fd, "0123456789");
      }
    });
    // Holds the answer until the test opens the gate, which keeps a transfer unfinished for as
    // long as a test needs.
    server.Add("/gated", [this](int fd) {
      gate.Arrive();
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, "late"));
    });
  }
  // The gate is opened first, or a handler still held there would keep its worker from ending.
  // Then the transfers are dropped and the workers run out, before the server and folders they use
  // are destroyed.
  void TearDown() override {
    gate.Open();
    download.Shutdown();
    RunUntil([] { return CKVHttpDownload::ActiveWorkerCount() == 0; });
    KVRunLoop::Instance().ResetForTests();
  }

  // The condition is tested before each turn, so one that already holds costs no turn, and once
  // more at the end, so the result of the last turn counts.
  template <class Cond>
  bool RunUntil(Cond cond) {
    for (int i = 0; i < 600 && !cond(); ++i) KVRunLoop::Instance().RunOnce(200);
    return cond();
  }
  std::u16string Url(const std::string& path) { return Wide(server.Url(path)); }
  // Starts a download for url and waits until listener hears its end.
  Heard Fetch(const std::u16string& url, Listener& listener) {
    // Taken before Start, because a cached picture or a transfer that cannot begin is reported
    // inside Start and must count as the awaited answer.
    const std::size_t before = listener.heard.size();
    download.Start(url, &listener);
    EXPECT_TRUE(RunUntil([&] { return listener.heard.size() > before; }));
    // The latest report is returned, whichever URL it is for; with other transfers running, a
    // listener also hears theirs.
    return listener.heard.empty() ? Heard{} : listener.heard.back();
  }
  std::string PictureFolder() const { return appData.Path() + "/Halcot/Zelvo/Temp/MessageCenter"; }

  // The order of these members matters: the folders exist before the variables that point to them,
  // and download is built last, under the test's environment, and destroyed first.
  TempDir appData;
  TempDir transferTemp;
  ScopedEnvironment appDataHome{"XDG_DATA_HOME", appData.Path()};
  ScopedEnvironment transferTempDir{"TMPDIR", transferTemp.Path()};
  LoopbackHttpServer server;
  Gate gate;
  Download download;
};

// The date and time parts are joined without padding, and the transfer number is added to the
// milliseconds: 12 + 3 ends the first name in 15. The sum is not carried into the seconds, so 998
// + 4 gives 1002.
TEST_F(ModelDownload, PictureFileNames) {
  struct Case {
    Download::PictureTime time;
    DWORD transfer;
    std::u16string want;
  };
  const Case cases[] = {
      {{2026, 3, 5, 5, 7, 9, 12},
       3,
       u"2026355791"
       u"5.jpg"},
      {{2026, 12, 31, 23, 59, 59, 999}, 0, u"20261231235959999.jpg"},
      {{2026, 1, 1, 0, 0, 0, 998},
       4,
       u"202611000"
       u"1002.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(Download::PictureFileName(c.time, c.transfer), c.want);
}

TEST_F(ModelDownload, TemporaryFolderUnderTheApplicationDataFolder) {
  std::u16string want = Wide(appData.Path() + "/Halcot/Zelvo/Temp/MessageCenter/");
  std::replace(want.begin(), want.end(), u'/', u'\\');
  EXPECT_EQ(download.TemporaryFolder(), want);

  // A doubled slash and a trailing one must both collapse into single separators in the resulting
  // folder.
  setenv("XDG_DATA_HOME", (appData.Path() + "//deeper/").c_str(), 1);
  Download other;
  std::u16string deeper = Wide(appData.Path() + "/deeper/Halcot/Zelvo/Temp/MessageCenter/");
  std::replace(deeper.begin(), deeper.end(), u'/', u'\\');
  EXPECT_EQ(other.TemporaryFolder(), deeper);
}

TEST_F(ModelDownload, FetchedPictureIsKeptAndToldAtOnceNextTime) {
  Listener row;
  const Heard first = Fetch(Url("/a"), row);
  EXPECT_EQ(first.url, Url("/a"));
  EXPECT_TRUE(first.succeeded);
  ASSERT_FALSE(first.path.empty());
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(first.path.rfind(download.TemporaryFolder(), 0), 0u) << "in the temporary folder";
  EXPECT_EQ(first.path.substr(first.path.size() - 4), u".jpg");
  EXPECT_EQ(TempDir::Read(Native(first.path)), "picture a");
  EXPECT_EQ(download.CachedFile(Url("/a")), first.path);
  EXPECT_TRUE(FilesIn(transferTemp.Path()).empty());

  Listener another;
  download.Start(Url("/a"), &another);
  // No turn of the loop lies between Start and this check, and the server's count stays at 1: the
  // answer comes from the cache.
  ASSERT_EQ(another.heard.size(), 1u) << "told before Start returns";
  EXPECT_EQ(another.heard[0].path, first.path);
  EXPECT_TRUE(another.heard[0].succeeded);
  EXPECT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(download.TransfersInFlight(), 0u);
}

// Equal URLs are not merged into one transfer. Two run, each row hears the end of both, and so
// each has two reports, yet one file is kept and both reports name it.
TEST_F(ModelDownload, TwoRowsForOneUrl) {
  Listener first, second;
  download.Start(Url("/a"), &first);
  download.Start(Url("/a"), &second);
  EXPECT_EQ(download.TransfersInFlight(), 2u);
  ASSERT_TRUE(RunUntil([&] { return first.heard.size() == 2 && second.heard.size() == 2; }));
  for (const Listener* row : {&first, &second}) {
    for (const Heard& h : row->heard) {
      EXPECT_EQ(h.url, Url("/a"));
      EXPECT_TRUE(h.succeeded);
      EXPECT_EQ(h.path, *download.CachedFile(Url("/a"))) << "both transfers name the one kept file";
    }
  }
  EXPECT_EQ(FilesIn(PictureFolder()).size(), 1u);
  EXPECT_TRUE(FilesIn(transferTemp.Path()).empty());
}

// Reports go to all current listeners, not just to the one that asked. Here a hears /a and /b,
// then is removed; b hears /b and /slow.
TEST_F(ModelDownload, EveryListenerHearsEveryTransferUntilRemoved) {
  Listener a, b;
  Fetch(Url("/a"), a);
  download.Start(Url("/b"), &b);
  ASSERT_TRUE(RunUntil([&] { return !b.heard.empty(); }));
  ASSERT_EQ(a.heard.size(), 2u) << "a still listens and hears /b too";
  EXPECT_EQ(a.heard[1].url, Url("/b"));

  download.RemoveListener(&a);
  Listener c;
  Fetch(Url("/slow"), c);
  EXPECT_EQ(a.heard.size(), 2u) << "a removed listener hears nothing";
  EXPECT_EQ(b.heard.size(), 2u);
}

// The second Start is for another URL, yet it is dropped because row is already waiting, and so is
// a Start without a listener. After the gate opens, row hears just /gated.
TEST_F(ModelDownload, AListenerAlreadyWaitingIsIgnored) {
  Listener row;
  download.Start(Url("/gated"), &row);
  download.Start(Url("/a"), &row);
  EXPECT_EQ(download.TransfersInFlight(), 1u);
  download.Start(Url("/a"), nullptr);
  EXPECT_EQ(download.TransfersInFlight(), 1u);
  gate.Open();
  ASSERT_TRUE(RunUntil([&] { return !row.heard.empty(); }));
  EXPECT_EQ(row.heard.size(), 1u);
  EXPECT_EQ(row.heard[0].url, Url("/gated"));
}

TEST_F(ModelDownload, FailuresGiveAnEmptyPathAndLeaveNoFile) {
  int closedPort;
  {
    // Starting a server and letting it go yields a port on which nothing listens any more, for the
    // refused connection.
    LoopbackHttpServer closed;
    closedPort = closed.Port();
  }
  KVHttpLimits small;
  // Below the 5000 bytes of /big but above the 30 of /slow, which must still succeed under the
  // same limits at the end.
  small.maxBytes = 1000;
  download.SetLimits(small);
  struct Case {
    const char* name;
    std::u16string url;
  };
  const std::vector<Case> cases = {
      {"404", Url("/missing")},
      {"refused connection", Wide("http://127.0.0.1:" + std::to_string(closedPort) + "/a")},
      {"body over the size cap", Url("/big")},
  };
  for (const Case& c : cases) {
    Listener row;
    const Heard heard = Fetch(c.url, row);
    EXPECT_EQ(heard.url, c.url) << c.name;
    EXPECT_EQ(heard.path, u"") << c.name;
    EXPECT_FALSE(heard.succeeded) << c.name;
    EXPECT_FALSE(download.CachedFile(c.url)) << c.name;
    // row lives for one pass of the loop, so it has to leave the listener list before it is
    // destroyed.
    download.RemoveListener(&row);
  }
  EXPECT_TRUE(FilesIn(PictureFolder()).empty());
  EXPECT_TRUE(FilesIn(transferTemp.Path()).empty());

  Listener slow;
  EXPECT_TRUE(Fetch(Url("/slow"), slow).succeeded) << "a slow server is waited for";
}

// A scheme that is not fetched, a malformed address and an empty one are each reported inside
// Start, with the URL handed back unchanged and nothing left in flight.
TEST_F(ModelDownload, TransferThatCannotStartIsToldAtOnce) {
  for (const std::u16string url : {u"file:///etc/passwd", u"not a url", u""}) {
    Listener row;
    download.Start(url, &row);
    ASSERT_EQ(row.heard.size(), 1u);
    EXPECT_EQ(row.heard[0].url, url);
    EXPECT_EQ(row.heard[0].path, u"");
    EXPECT_FALSE(row.heard[0].succeeded);
    EXPECT_EQ(download.TransfersInFlight(), 0u);
  }
}

TEST_F(ModelDownload, TemporaryFolderThatCannotBeMade) {
  const std::string file = appData.Write("plain-file", "not a folder");
  // The data folder is now a plain file, so no folder can be made beneath it. The transfer still
  // runs, and the failure comes when its picture is to be kept.
  setenv("XDG_DATA_HOME", file.c_str(), 1);
  Download blocked;
  Listener row;
  blocked.Start(Url("/a"), &row);
  ASSERT_TRUE(RunUntil([&] { return !row.heard.empty(); }));
  EXPECT_EQ(row.heard[0].url, Url("/a"));
  EXPECT_EQ(row.heard[0].path, u"");
  EXPECT_FALSE(row.heard[0].succeeded);
  EXPECT_EQ(blocked.CachedCount(), 0u);
  EXPECT_TRUE(FilesIn(transferTemp.Path()).empty());
}

TEST_F(ModelDownload, FileThatCannotBeMoved) {
  Listener row;
  download.Start(Url("/a"), &row);
  // The transfer's file is written and its end is waiting on the loop; take
  // the file away before the loop hands the end over.
  for (int i = 0; i < 6000 && CKVHttpDownload::ActiveWorkerCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(CKVHttpDownload::ActiveWorkerCount(), 0);
  // The workers are done but the loop has not turned since Start, so the end is still undelivered;
  // this is the moment at which the file can be taken away.
  ASSERT_TRUE(row.heard.empty());
  for (const auto& entry : fs::directory_iterator(transferTemp.Path())) fs::remove_all(entry.path());
  ASSERT_TRUE(RunUntil([&] { return !row.heard.empty(); }));
  EXPECT_EQ(row.heard[0].path, u"");
  EXPECT_FALSE(row.heard[0].succeeded);
  EXPECT_EQ(download.CachedCount(), 0u);
}

// Eviction goes by the URL's sort order, not by age. The two-digit numbers make text order equal
// to counting order, so the 51st picture pushes out n=00.
TEST_F(ModelDownload, CacheKeepsFiftyAndEvictsTheFirstUrl) {
  std::vector<std::u16string> urls;
  for (int i = 0; i < 51; ++i)
    urls.push_back(Url("/a?n=" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  std::map<std::u16string, std::u16string> files;
  for (const std::u16string& url : urls) {
    Listener row;
    const Heard heard = Fetch(url, row);
    ASSERT_TRUE(heard.succeeded);
    files[url] = heard.path;
    download.RemoveListener(&row);
    if (url != urls.back()) {
      EXPECT_TRUE(download.CachedFile(urls[0])) << "not evicted before the 51st";
    }
  }
  EXPECT_EQ(download.CachedCount(), 50u);
  EXPECT_FALSE(download.CachedFile(urls[0]));
  EXPECT_FALSE(fs::exists(Native(files[urls[0]]))) << "the evicted entry's file is deleted";
  EXPECT_TRUE(download.CachedFile(urls[1]));
  EXPECT_EQ(FilesIn(PictureFolder()).size(), 50u);

  // A new picture whose URL sorts first is the one just handed to its row: the
  // next one goes instead.
  const std::u16string first = Url("/a?n=");
  Listener row;
  // This URL is a prefix of the others and sorts before them, but the picture just fetched is
  // spared. n=01 is now the lowest of the rest and goes, which keeps the count at 50.
  const Heard heard = Fetch(first, row);
  ASSERT_TRUE(heard.succeeded);
  EXPECT_TRUE(fs::exists(Native(heard.path)));
  EXPECT_EQ(download.CachedFile(first), heard.path);
  EXPECT_FALSE(download.CachedFile(urls[1]));
  EXPECT_FALSE(fs::exists(Native(files[urls[1]])));
  EXPECT_EQ(download.CachedCount(), 50u);
}

TEST_F(ModelDownload, PictureNamesNeverCoincide) {
  // Twelfth of January and second of November give the same digits; with the
  // milliseconds and transfer numbers chosen, the same name.
  std::deque<Download::PictureTime> times = {{2026, 1, 12, 1, 2, 3, 5}, {2026, 11, 2, 1, 2, 3, 4}};
  // The clock hands out each time once and then repeats the last, so the queue never runs empty.
  // It reads times by reference, which lets the test change the time later.
  download.SetClock([&] {
    Download::PictureTime t = times.front();
    if (times.size() > 1) times.pop_front();
    return t;
  });
  Listener a, b;
  const Heard first = Fetch(Url("/a"), a);
  download.RemoveListener(&a);
  const Heard second = Fetch(Url("/b"), b);
  ASSERT_TRUE(first.succeeded && second.succeeded);
  // 2026, 1, 12, 1, 2, 3 and 5 + 0 join to this name; 2026, 11, 2, 1, 2, 3 and 4 + 1 would join to
  // the same one.
  EXPECT_EQ(first.path, download.TemporaryFolder() + u"20261121235.jpg");
  EXPECT_NE(first.path, second.path);
  EXPECT_EQ(TempDir::Read(Native(first.path)), "picture a");
  EXPECT_EQ(TempDir::Read(Native(second.path)), "picture b");

  // A file already there under the name is not replaced either.
  times = {{2030, 1, 1, 1, 1, 1, 1}};
  // Transfer numbers 0 and 1 are used up, so the next is 2 and its name would be 2030111113, the
  // milliseconds being 1 + 2. That name is occupied beforehand.
  std::u16string taken = download.TemporaryFolder() + Download::PictureFileName(times.front(), 2);
  std::string takenNative = Native(taken);
  appData.Write(fs::relative(takenNative, appData.Path()).string(), "someone else's");
  Listener c;
  const Heard third = Fetch(Url("/a?again"), c);
  ASSERT_TRUE(third.succeeded);
  EXPECT_NE(third.path, taken);
  EXPECT_EQ(TempDir::Read(takenNative), "someone else's");
}

TEST_F(ModelDownload, CachedFileDeletedFromOutsideIsFetchedAgain) {
  Listener row;
  const Heard first = Fetch(Url("/a"), row);
  ASSERT_TRUE(first.succeeded);
  download.RemoveListener(&row);
  // The cache entry outlives its file, so Start has to look at the file before answering from the
  // cache; the second request at the server shows that it did.
  fs::remove(Native(first.path));
  Listener again;
  download.Start(Url("/a"), &again);
  EXPECT_TRUE(again.heard.empty()) << "not told from the cache";
  ASSERT_TRUE(RunUntil([&] { return !again.heard.empty(); }));
  EXPECT_TRUE(again.heard[0].succeeded);
  EXPECT_EQ(server.RequestCount(), 2);
}

TEST_F(ModelDownload, ShutdownDeletesTheFilesAndDropsTransfers) {
  Listener a, b;
  const Heard pa = Fetch(Url("/a"), a);
  const Heard pb = Fetch(Url("/b"), b);
  download.RemoveListener(&a);
  download.RemoveListener(&b);
  Listener waiting;
  download.Start(Url("/gated"), &waiting);
  // Waits until the request has reached the server, so that Shutdown meets a transfer truly under
  // way and not one still to begin.
  gate.WaitForArrival();

  download.Shutdown();
  EXPECT_EQ(download.CachedCount(), 0u);
  EXPECT_EQ(download.TransfersInFlight(), 0u);
  EXPECT_FALSE(fs::exists(Native(pa.path)));
  EXPECT_FALSE(fs::exists(Native(pb.path)));
  EXPECT_TRUE(FilesIn(PictureFolder()).empty());

  gate.Open();
  RunUntil([] { return CKVHttpDownload::ActiveWorkerCount() == 0; });
  // Hands over whatever the finished worker left on the loop; a report for the dropped transfer
  // would show up here.
  KVRunLoop::Instance().RunPending();
  EXPECT_TRUE(waiting.heard.empty()) << "no word of a dropped transfer";
}

TEST_F(ModelDownload, ListenerMayRemoveAnotherWhileBeingTold) {
  Listener first, second;
  download.Start(Url("/a"), &first);
  download.Start(Url("/a"), &second);
  // Set before the loop turns, so the very first report removes second. It must then miss that
  // report, although it was still listening when the telling began, and the following one too.
  first.then = [&] { download.RemoveListener(&second); };
  ASSERT_TRUE(RunUntil([&] { return first.heard.size() == 2; }));
  EXPECT_TRUE(second.heard.empty());
}

}  // namespace
