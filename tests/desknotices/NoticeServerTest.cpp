// The notice server in this process, on a root of its own, without a bus: what
// it does with the store and the platform when a bubble ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "BusSupport.h"
#include "NoticeServer.h"
#include "PushRelayStore.h"
#include "ZelvoState.h"
#include "../support/TempDir.h"

namespace {

using namespace DeskNotices;

class NoticeServerHere : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Root() / "Data");
    store_ = PushRelay::PushRelayStore::Open(Root() / "Data").store;
    world_ = ZelvoState::World::Open(Root());
    ASSERT_TRUE(store_ && world_);
    server_ = std::make_unique<NoticeServer>(*store_, *world_, nullptr);
  }
  void TearDown() override { server_.reset(); }

  // A space in the root: the host must get it as one argument.
  std::filesystem::path Root() const { return std::filesystem::path(dir_.Path()) / "a root"; }

  NoticeServer::Answer Post(const std::string& summary, std::vector<std::string> actions = {}) {
    NoticeRequest request{.appName = "Builder", .summary = summary, .actions = std::move(actions)};
    return server_->Notify(request, nullptr);
  }

  TempDir dir_;
  std::unique_ptr<PushRelay::PushRelayStore> store_;
  std::unique_ptr<ZelvoState::World> world_;
  std::unique_ptr<NoticeServer> server_;
};

// The root's own host, here a stand-in that writes down what it was started with.
TEST_F(NoticeServerHere, AClickOnABubbleWithoutADefaultActionOpensTheDynamicTabThroughTheRootsHost) {
  const std::filesystem::path host = Root() / "bin" / "zelvo-host";
  std::filesystem::create_directories(host.parent_path());
  const std::filesystem::path written = Root() / "launched";
  std::ofstream(host) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nmv \"$0.args\" \"" << written.string()
                      << "\"\n";
  chmod(host.c_str(), 0755);

  const NoticeServer::Answer answer = Post("Build finished");
  ASSERT_NE(answer.id, 0u);
  server_->OnBubbleEnd(answer.id, BubbleStack::End::Clicked);
  ASSERT_TRUE(DeskNoticesTest::WaitFor([&] { return std::filesystem::exists(written); }));
  EXPECT_EQ(DeskNoticesTest::ReadFile(written),
            "--root\n" + Root().string() + "\n--app\n" +
                (Root() / "SysApps" / "messagecenter" / "libmessagecenter.so").string() +
                "\n--app-id\n1001\n--launch\nmode=app&msgType=1\n");
  // The message stays in the history; only its bubble went.
  EXPECT_EQ(store_->MessageCount(MsgKind::Dynamic), 1u);
}

TEST_F(NoticeServerHere, AProgramKeepsItsNewestMessagesAndTheOldestGoesOutOfTheHistory) {
  const std::uint32_t first = Post("Build 0").id;
  std::uint32_t last = 0;
  for (DWORD i = 1; i <= NoticeServer::kHistoryLimit; ++i) last = Post("Build " + std::to_string(i)).id;
  EXPECT_EQ(store_->MessageCount(MsgKind::Dynamic), NoticeServer::kHistoryLimit);
  // The oldest is gone from the server too; the newest can still be withdrawn.
  EXPECT_FALSE(server_->Close(first));
  EXPECT_TRUE(server_->Close(last));
  EXPECT_EQ(store_->MessageCount(MsgKind::Dynamic), NoticeServer::kHistoryLimit - 1);
  // Another program's history is its own.
  NoticeRequest other{.appName = "Mailer", .summary = "New mail"};
  ASSERT_NE(server_->Notify(other, nullptr).id, 0u);
  EXPECT_EQ(store_->MessageCount(MsgKind::Dynamic), NoticeServer::kHistoryLimit);
}

}  // namespace
