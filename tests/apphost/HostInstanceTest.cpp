// One host per user, root and app: a later start hands its launch to the
// running host, and a dead host's lock is taken over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "HostProgram.h"

namespace {

// Starts zelvo-host twice on one seeded root and checks what the second start does, once while the
// first still runs and once after it was killed. The fixture owns the root, so it outlives the
// RunningHost that each test keeps as a local. Each test reads FirstLine before it goes on,
// because a host that has printed is past its start and can be found by the next one.
class HostInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("GFKIT_BACKEND", "headless", 1); }
  std::string Socket() const { return (root.Path() / "Data" / ("zelvo-host." + std::to_string(getuid()) + ".1001.sock")).string(); }
  SeededRoot root;
};

TEST_F(HostInstanceTest, ASecondStartActivatesTheRunningAppOnTheKindItAsks) {
  RunningHost first(root, "mode=app&msgType=1");
  ASSERT_FALSE(first.FirstLine().empty());
  struct stat socket {};
  ASSERT_EQ(stat(Socket().c_str(), &socket), 0);
  // The mask drops the file-type bits that stat also reports and leaves the permissions.
  EXPECT_EQ(socket.st_mode & 0777, 0600u) << "owner-only";
  // Checked before the second start, so the same text appearing later must come from that launch.
  EXPECT_EQ(root.Output("pushctl --root " + root.Path().string() + " counts --json").find("\"system\":{\"messages\":6,\"unread\":0}"),
            std::string::npos)
      << "the system tab is not shown yet";

  int status = 0;
  const std::string said =
      root.Output("zelvo-host " + root.HostArguments() + " --launch 'mode=app&msgType=3' </dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(said.find("the launch went to it"), std::string::npos) << said;
  // The running window showed the system tab, which marks its messages read.
  const std::string counts = root.Output("pushctl --root " + root.Path().string() + " counts --json");
  EXPECT_NE(counts.find("\"system\":{\"messages\":6,\"unread\":0}"), std::string::npos) << counts;
  const std::size_t share = counts.find("\"share\":{");
  ASSERT_NE(share, std::string::npos) << counts;
  // Cut at the closing brace so that a zero unread count in another category can't match.
  const std::string shares = counts.substr(share, counts.find('}', share) - share);
  EXPECT_EQ(shares.find("\"unread\":0"), std::string::npos) << "the share tab was never shown: " << counts;
  const int ended = first.Stop();
  EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0);
}

TEST_F(HostInstanceTest, TheLockOfADeadHostIsTakenOver) {
  RunningHost dead(root, "mode=app");
  ASSERT_FALSE(dead.FirstLine().empty());
  // SIGKILL can't be caught, so the host gets no chance to tidy up; Kill also waits until the
  // process is gone.
  dead.Kill();
  int status = 0;
  const std::string said = root.Output("zelvo-host " + root.HostArguments() + " --trace --launch mode=app </dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(said.find("notify NotifyAppExit app=1001"), std::string::npos) << "it ran the app itself: " << said;
}

}  // namespace
