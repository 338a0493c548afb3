/*
 * Runs CKVHttpDownload against an HTTP server on the loopback interface and checks the result
 * code, the file left behind and the request the server saw. A test starts a transfer, then turns
 * the shared run loop until the sink has recorded a result; without those turns no result is
 * delivered. The server's answer depends on the path asked for, and the paths are registered in
 * SetUp. The gate lets a test act while a request is still unanswered. The run loop is a
 * singleton, so it is reset before and after each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <zelvo/groundwork/CKVHttpDownload.h>
#include <zelvo/groundwork/KVRunLoop.h>

#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace {

// The pointer serves to tell transfers apart. It may dangle once a callback has deleted the
// transfer, so don't follow it without knowing who owns the object.
struct Finished {
  CKVHttpDownload* transfer;
  int result;
};

class RecordingSink : public CKVHttpDownloadSink {
 public:
  void OnDownloadFinished(CKVHttpDownload* transfer, int result) override {
    // Recorded before the hook runs, because the hook may delete the transfer, and the waiting
    // test still needs to see the result.
    finished.push_back({transfer, result});
    if (onFinished) onFinished(transfer, result);
  }
  std::vector<Finished> finished;
  std::function<void(CKVHttpDownload*, int)> onFinished;
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class GroundworkHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    KVRunLoop::Instance().ResetForTests();
    server.Add("/ok", [](int fd) { LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, "hello")); });
    server.Add("/slow", [](int fd) {
      // Headers, then the body in small pieces with pauses between them.
      LoopbackHttpServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n");
      // Four pieces of 10 bytes make up the 40 announced in Content-Length; change one and the
      // other must follow.
      for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        LoopbackHttpServer::Send(fd, "0123456789");
      }
    });
    // 5000 bytes is well over the cap of 1000 that the result code test sets.
    server.Add("/big", [](int fd) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, std::string(5000, 'x')));
    });
    server.Add("/big-chunked", [](int fd) {
      // No length announced: the cap must be caught while the body arrives.
      LoopbackHttpServer::Send(fd,
                               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
      // The chunk size is hexadecimal: 3e8 is 1000, matching the string's length. The first chunk
      // just fills a cap of 1000 and the second goes past it, long before all 10000 bytes are
      // sent.
      for (int i = 0; i < 10; ++i) LoopbackHttpServer::Send(fd, "3e8\r\n" + std::string(1000, 'y') + "\r\n");
      LoopbackHttpServer::Send(fd, "0\r\n\r\n");
    });
    server.Add("/redirect", [this](int fd) {
      LoopbackHttpServer::Send(
          fd, LoopbackHttpServer::Answer(302, "", "Location: " + server.Url("/ok") + "\r\n"));
    });
    // Redirects to itself, so only the limit on redirects can end the transfer.
    server.Add("/loop", [this](int fd) {
      LoopbackHttpServer::Send(
          fd, LoopbackHttpServer::Answer(302, "", "Location: " + server.Url("/loop") + "\r\n"));
    });
    server.Add("/to-file-scheme", [](int fd) {
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(302, "", "Location: file:///etc/passwd\r\n"));
    });
    server.Add("/gated", [this](int fd) {
      // The handler goes through the gate before it answers. Between WaitForArrival and Open a
      // test therefore knows that the request has reached the server and that no answer has been
      // sent.
      gate.Arrive();
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, "late"));
    });
  }
  void TearDown() override {
    // Opened even if the test stopped early at a failed ASSERT, so that no handler is left waiting
    // at the gate when the server is destroyed.
    gate.Open();
    KVRunLoop::Instance().ResetForTests();
  }

  // Turns the loop until cond holds. The bound only keeps a broken build from
  // hanging; nothing here depends on how long a turn takes.
  template <class Cond>
  bool RunUntil(Cond cond) {
    // The condition is tested before each turn, so one that already holds turns nothing. It is
    // evaluated again for the return value, so it must be free of side effects.
    for (int i = 0; i < 600 && !cond(); ++i) KVRunLoop::Instance().RunOnce(200);
    return cond();
  }
  // Waits until every worker is done, then runs what they posted.
  void DrainWorkers() {
    RunUntil([] { return CKVHttpDownload::ActiveWorkerCount() == 0; });
    // This has to come after the count reaches zero: a callback that was still going to arrive has
    // been queued by then and runs here. That is what makes an empty sink afterwards proof that
    // none was sent.
    KVRunLoop::Instance().RunPending();
  }

  Gate gate;  // outlives the server, whose threads may still be leaving it
  LoopbackHttpServer server;
  RecordingSink sink;
  TempDir dir;
};

TEST_F(GroundworkHttp, OutcomesHaveDistinctResultCodes) {
  // The limits are chosen to fit the table: the 40 bytes of the slow body stay under 1000, and the
  // single hop of the followed redirect stays under 3.
  KVHttpLimits small;
  small.maxBytes = 1000;
  small.maxRedirects = 3;
  struct {
    const char* name;
    std::string url;
    int want;
    std::string body;
  } cases[] = {
      {"success", server.Url("/ok"), KV_HTTP_OK, "hello"},
      {"slow body", server.Url("/slow"), KV_HTTP_OK, "0123456789012345678901234567890123456789"},
      {"redirect followed", server.Url("/redirect"), KV_HTTP_OK, "hello"},
      {"404", server.Url("/missing"), KV_HTTP_E_STATUS, ""},
      {"body over the cap", server.Url("/big"), KV_HTTP_E_TOO_LARGE, ""},
      {"chunked body over the cap", server.Url("/big-chunked"), KV_HTTP_E_TOO_LARGE, ""},
      {"redirect loop", server.Url("/loop"), KV_HTTP_E_REDIRECTS, ""},
      {"redirect to another scheme", server.Url("/to-file-scheme"), KV_HTTP_E_REDIRECTS, ""},
  };
  for (const auto& c : cases) {
    // Each case has its own sink, so a result cannot be mistaken for that of an earlier case. It
    // is declared before the transfer and so outlives it.
    RecordingSink one;
    CKVHttpDownload transfer(&one);
    transfer.SetLimits(small);
    ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(c.url), 0, nullptr, 0)) << c.name;
    ASSERT_TRUE(RunUntil([&] { return !one.finished.empty(); })) << c.name;
    ASSERT_EQ(one.finished.size(), 1u);
    EXPECT_EQ(one.finished[0].transfer, &transfer) << c.name;
    EXPECT_EQ(one.finished[0].result, c.want) << c.name;
    if (c.want == KV_HTTP_OK) {
      EXPECT_EQ(TempDir::Read(transfer.GetDownloadFilePath()), c.body) << c.name;
    } else {
      // A failed transfer must offer no path, so that a caller cannot pick up a partial body, such
      // as the part of the chunked answer received before the cap.
      EXPECT_TRUE(transfer.GetDownloadFilePath().empty()) << c.name;
    }
  }
}

TEST_F(GroundworkHttp, RefusedConnectionIsANetworkError) {
  int port;
  {
    // The server takes a port and gives it up at the end of the block, so nothing should be
    // listening there when the transfer connects.
    LoopbackHttpServer closed;  // a port that was just free
    port = closed.Port();
  }
  CKVHttpDownload transfer(&sink);
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8("http://127.0.0.1:" + std::to_string(port) + "/x"), 0,
                                nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  EXPECT_EQ(sink.finished[0].result, KV_HTTP_E_NETWORK);
}

TEST_F(GroundworkHttp, TemporaryFileIsMovedOrDeletedWithTheTransfer) {
  std::string kept;
  {
    CKVHttpDownload transfer(&sink);
    ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, u"", 0));
    ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
    // The path is copied out because it is checked again after the transfer has been destroyed.
    kept = transfer.GetDownloadFilePath();
    EXPECT_TRUE(Exists(kept));
  }
  EXPECT_FALSE(Exists(kept));  // not moved: deleted with the transfer

  // The sink is shared by both transfers. Were the old entry left in, the next RunUntil would
  // return at once, before the second download had finished.
  sink.finished.clear();
  CKVHttpDownload transfer(&sink);
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  std::string temp = transfer.GetDownloadFilePath();
  dir.Write("picture.jpg", "old");
  // The refused move must also leave the temporary file in place, or the move that allows
  // replacing would have nothing to work with.
  EXPECT_FALSE(transfer.MoveDownloadFile(dir.FsPath("picture.jpg"), 0));  // no replacing unless asked
  EXPECT_TRUE(transfer.MoveDownloadFile(dir.FsPath("picture.jpg"), 1));
  EXPECT_EQ(TempDir::Read(dir.Path() + "/picture.jpg"), "hello");
  EXPECT_FALSE(Exists(temp));
  EXPECT_FALSE(transfer.MoveDownloadFile(dir.FsPath("again.jpg"), 1));  // nothing left to move
}

TEST_F(GroundworkHttp, TargetFileIsWrittenOnlyOnSuccess) {
  CKVHttpDownload transfer(&sink);
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, dir.FsPath("target.bin"), 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  EXPECT_EQ(TempDir::Read(dir.Path() + "/target.bin"), "hello");

  dir.Write("kept.bin", "previous");
  sink.finished.clear();
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/missing")), 0, dir.FsPath("kept.bin"), 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  EXPECT_EQ(TempDir::Read(dir.Path() + "/kept.bin"), "previous");  // a failure leaves it alone
  // Only target.bin and kept.bin may be there. A third entry would mean that a transfer had left a
  // working file beside its target.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
      2);
}

TEST_F(GroundworkHttp, CancelInFlightGivesNoCallbackEver) {
  CKVHttpDownload transfer(&sink);
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/gated")), 0, nullptr, 0));
  gate.WaitForArrival();
  // Cancelled while the server still holds the answer back. IsRunning must turn false at once,
  // without a turn of the loop, and the answer let through afterwards must reach nobody.
  transfer.CancelDownload();
  EXPECT_FALSE(transfer.IsRunning());
  gate.Open();
  DrainWorkers();
  EXPECT_TRUE(sink.finished.empty());
  EXPECT_TRUE(transfer.GetDownloadFilePath().empty());
  // The transfer can be used again.
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  EXPECT_EQ(sink.finished[0].result, KV_HTTP_OK);
}

TEST_F(GroundworkHttp, DestroyingInFlightIsSilent) {
  auto transfer = std::make_unique<CKVHttpDownload>(&sink);
  ASSERT_TRUE(transfer->Download(CKVStringW::FromUtf8(server.Url("/gated")), 0, nullptr, 0));
  gate.WaitForArrival();
  // Destroying the transfer must have the same effect as cancelling it: the worker may finish
  // later but must not call the sink on behalf of an object that is gone.
  transfer.reset();
  gate.Open();
  DrainWorkers();
  EXPECT_TRUE(sink.finished.empty());
}

TEST_F(GroundworkHttp, SinkMayDestroyTheTransferFromItsCallback) {
  auto* transfer = new CKVHttpDownload(&sink);
  // The transfer deletes itself from inside its own call to the sink, so the class must not touch
  // its members once that call returns. The test does not use the pointer after this either, only
  // the recorded result.
  sink.onFinished = [](CKVHttpDownload* t, int) { delete t; };
  ASSERT_TRUE(transfer->Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  EXPECT_EQ(sink.finished[0].result, KV_HTTP_OK);
}

TEST_F(GroundworkHttp, ManyTransfersAtOnce) {
  constexpr int kCount = 24;
  std::vector<std::unique_ptr<CKVHttpDownload>> transfers;
  for (int i = 0; i < kCount; ++i) {
    transfers.push_back(std::make_unique<CKVHttpDownload>(&sink));
    // The query makes each URL different, while the expected body shows that the /ok handler still
    // answers.
    ASSERT_TRUE(transfers.back()->Download(CKVStringW::FromUtf8(server.Url("/ok?n=" + std::to_string(i))), 0,
                                           nullptr, 0));
  }
  ASSERT_TRUE(RunUntil([&] { return sink.finished.size() == kCount; }));
  // Counting 24 results is not enough, as one transfer reporting twice could hide another that
  // never did. The set drops duplicates, so its size must be 24 as well.
  std::set<CKVHttpDownload*> seen;
  for (const auto& f : sink.finished) {
    EXPECT_EQ(f.result, KV_HTTP_OK);
    seen.insert(f.transfer);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));  // each once
  // Read while the transfers are still alive, since each deletes its temporary file when it goes.
  for (const auto& t : transfers) EXPECT_EQ(TempDir::Read(t->GetDownloadFilePath()), "hello");
}

TEST_F(GroundworkHttp, RequestCarriesHeadersFormAndCondition) {
  CKVHttpDownload transfer(&sink);
  transfer.AddRequestHeader(u"X-Test", u"yes");
  transfer.AddRequestHeader(u"X-Bad", u"a\r\nInjected: 1");  // refused: it would add a header
  transfer.AddFormData(u"name", u"a b&c");
  // The form data turns the request into a POST, and the nonzero time adds the If-Modified-Since
  // header.
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 1700000000, nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  ASSERT_EQ(server.RequestCount(), 1);
  std::string head = server.Requests()[0];
  // Searching backwards from position 0 can match only at the start, so this checks the request
  // line and not some later text.
  EXPECT_EQ(head.rfind("POST /ok ", 0), 0u) << head;
  EXPECT_NE(head.find("X-Test: yes\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("Injected"), std::string::npos) << head;
  EXPECT_NE(head.find("If-Modified-Since: "), std::string::npos) << head;

  // Form fields and headers stay with the transfer from one download to the next until they are
  // reset. With both cleared, the second request must be a plain GET.
  transfer.ResetFormData();
  transfer.ClearRequestHeader();
  sink.finished.clear();
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, nullptr, 0));
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  head = server.Requests()[1];
  EXPECT_EQ(head.rfind("GET /ok ", 0), 0u) << head;
  EXPECT_EQ(head.find("X-Test"), std::string::npos) << head;
}

TEST_F(GroundworkHttp, CookiesAreKeptForTransfersThatAskForThem) {
  server.Add("/login", [](int fd) {
    LoopbackHttpServer::Send(fd,
                             LoopbackHttpServer::Answer(200, "in", "Set-Cookie: session=abc; Path=/\r\n"));
  });
  // Each fetch uses a new transfer, so a cookie that turns up in a later request must have been
  // kept outside the transfer object. The return value is the last request as the server received
  // it.
  auto fetch = [&](const char* path, BOOL withCookie) {
    RecordingSink one;
    CKVHttpDownload transfer(&one);
    transfer.SetWithCookie(withCookie);
    EXPECT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url(path)), 0, nullptr, 0));
    EXPECT_TRUE(RunUntil([&] { return !one.finished.empty(); }));
    return server.Requests().back();
  };
  fetch("/login", 1);
  EXPECT_NE(fetch("/ok", 1).find("Cookie: session=abc"), std::string::npos);
  // The cookie is still stored at this point, so its absence shows that a transfer without the
  // option doesn't send it.
  EXPECT_EQ(fetch("/ok", 0).find("Cookie:"), std::string::npos);
}

TEST_F(GroundworkHttp, RefusesWhatItCannotStart) {
  CKVHttpDownload transfer(&sink);
  // These refusals show in the return value, before any worker reports. The single callback
  // counted at the end confirms that none of them also calls the sink.
  EXPECT_FALSE(transfer.Download(u"file:///etc/passwd", 0, nullptr, 0));
  EXPECT_FALSE(transfer.Download(u"ftp://127.0.0.1/x", 0, nullptr, 0));
  EXPECT_FALSE(transfer.Download(nullptr, 0, nullptr, 0));
  EXPECT_FALSE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, u"nofs:target", 0));
  ASSERT_TRUE(transfer.Download(CKVStringW::FromUtf8(server.Url("/gated")), 0, nullptr, 0));
  EXPECT_FALSE(transfer.Download(CKVStringW::FromUtf8(server.Url("/ok")), 0, nullptr, 0));  // one at a time
  gate.WaitForArrival();
  gate.Open();
  ASSERT_TRUE(RunUntil([&] { return !sink.finished.empty(); }));
  EXPECT_EQ(sink.finished.size(), 1u);
}

}  // namespace
