// A machine without libcurl: the library is named, by GROUNDWORK_CURL_LIBRARY,
// as a file that is not there. A transfer still starts and ends through its
// sink, with the code that says HTTP is missing, and the log says why (on
// stderr too, at the default level).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <zelvo/groundwork/CKVHttpDownload.h>
#include <zelvo/groundwork/KVRunLoop.h>

namespace {

class Sink : public CKVHttpDownloadSink {
 public:
  void OnDownloadFinished(CKVHttpDownload*, int result) override { results.push_back(result); }
  std::vector<int> results;
};

TEST(GroundworkHttpWithoutCurl, EachTransferEndsWithNoHttpAndTheReasonIsSaidOnce) {
  ASSERT_STREQ(std::getenv("GROUNDWORK_CURL_LIBRARY"), "libcurl-not-here.so.4");
  KVRunLoop::Instance().ResetForTests();
  Sink sink;
  testing::internal::CaptureStderr();
  // Twice: a failed load is tried again, and said only the first time.
  for (int i = 0; i < 2; ++i) {
    CKVHttpDownload transfer(&sink);
    // Never reached: the transfer ends before it would connect.
    ASSERT_TRUE(transfer.Download(u"http://127.0.0.1:9/picture.png", 0, nullptr, 0));
    for (int turn = 0; turn < 600 && sink.results.size() < static_cast<std::size_t>(i + 1); ++turn)
      KVRunLoop::Instance().RunOnce(200);
    EXPECT_TRUE(transfer.GetDownloadFilePath().empty());
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(sink.results, (std::vector<int>{KV_HTTP_E_NO_HTTP, KV_HTTP_E_NO_HTTP}));
  EXPECT_NE(said.find("HTTP is not available: libcurl-not-here.so.4"), std::string::npos) << said;
  EXPECT_EQ(said.find("HTTP is not available"), said.rfind("HTTP is not available")) << said;
  KVRunLoop::Instance().ResetForTests();
}

}  // namespace
