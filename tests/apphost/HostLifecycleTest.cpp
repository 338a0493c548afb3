// zelvo-host ends a hosted app with Exit and Cleanup however a scenario ends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "HostProgram.h"

namespace {

// Ends zelvo-host at awkward points and judges it by its exit status: 1 when a step failed or no
// window opened, 0 when a script merely left out exit or cleanup. The tests require a normal exit
// before they read the code, so a crash while the app is torn down can't pass for a verdict. The
// table's runs share one root and overwrite one script file in turn.
TEST(HostLifecycle, AScenarioThatStopsEarlyEndsTheAppAndExitsWithItsVerdict) {
  SeededRoot root;
  const struct {
    const char* what;
    const char* script;
    int verdict;
  } cases[] = {
      {"a failed expectation with the window open", "startup\nrun 1001 \"mode=app&msgType=3\"\nexpect shown NoSuchThing\n", 1},
      {"a bad line after exit", "startup\nrun 1001 \"mode=app\"\nexit\nfrobnicate\n", 1},
      {"no exit and no cleanup", "startup\nrun 1001 \"mode=app\"\nrun 1001 \"mode=widget\"\n", 0},
      {"exit without cleanup", "startup\nrun 1001 \"mode=app\"\nexit\n", 0},
      {"startup only", "startup\n", 0},
  };
  const std::string file = (root.Path() / "script.scn").string();
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the host opens it.
    std::ofstream(file) << c.script;
    const int status = std::system((root.Bin().string() + "/zelvo-host " + root.HostArguments() + " --script " +
                                    file + " >/dev/null 2>&1")
                                       .c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.verdict) << c.what;
  }
}

}  // namespace

namespace {

TEST(HostLifecycle, ALaunchThatOpensNothingSaysSoAndEnds) {
  SeededRoot root;
  // Taking this file out of the app's package is what leaves the launch without a window.
  std::filesystem::remove(root.AppFolder() / "Bundle" / "Xtml" / "MessageCenter.xml");
  setenv("GFKIT_BACKEND", "headless", 1);
  int status = 0;
  const std::string said = root.Output("zelvo-host " + root.HostArguments() + " --launch mode=app </dev/null", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
  EXPECT_NE(said.find("the app opened no window for its launch"), std::string::npos) << said;
  EXPECT_NE(said.find(root.AppFolder().string()), std::string::npos) << "names the package: " << said;
}

}  // namespace
