// zelvo-host ends a hosted app with Exit and Cleanup however a scenario ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/TestRoot.h"

namespace {

// The raw wait status of zelvo-host running SCRIPT on a seeded root.
int RunScript(const TestRoot& root, const std::string& script) {
  const std::string file = (root.Path() / "script.scn").string();
  std::ofstream(file) << script;
  const std::string host = root.Bin().string() + "/zelvo-host --root " + root.Path().string() + " --app " +
                           ZELVO_TEST_APP_LIBRARY + " --app-id 1001 --script " + file + " >/dev/null 2>&1";
  return std::system(host.c_str());
}

TEST(HostLifecycle, AScenarioThatStopsEarlyEndsTheAppAndExitsWithItsVerdict) {
  TestRoot root;
  root.InstallPlatform();
  ASSERT_EQ(std::system((root.Bin().string() + "/pushctl --root " + root.Path().string() +
                         " seed-demo --now 1766400000 >/dev/null")
                            .c_str()),
            0);
  const struct {
    const char* what;
    const char* script;
    int verdict;
  } cases[] = {
      {"a failed expectation with the window open", "startup\nrun 1001 \"mode=app&msgType=3\"\nexpect shown NoSuchThing\n", 1},
      {"a bad line after exit", "startup\nrun 1001 \"mode=widget\"\nexit\nfrobnicate\n", 1},
      {"no exit and no cleanup", "startup\nrun 1001 \"mode=app\"\nrun 1001 \"mode=widget\"\n", 0},
      {"exit without cleanup", "startup\nrun 1001 \"mode=app\"\nexit\n", 0},
      {"startup only", "startup\n", 0},
  };
  for (const auto& c : cases) {
    const int status = RunScript(root, c.script);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.verdict) << c.what;
  }
}

}  // namespace
