// zelvo-host run as a program, each run on a demo root of its own (one host
// runs an app per root: runs sharing one would meet each other).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "HostProgram.h"

namespace {

// Runs zelvo-host with the demo app and an empty standard input; its output lines.
std::vector<std::string> RunHost(const std::string& arguments, int* status = nullptr) {
  SeededRoot root;
  const std::string command = std::string(ZELVO_TEST_BIN) + "/zelvo-host --root " + root.Path().string() + " " +
                              arguments + " </dev/null 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  if (!pipe) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  const int result = pclose(pipe);
  if (status) *status = WEXITSTATUS(result);
  return lines;
}

const std::string kApp = std::string("--app ") + ZELVO_TEST_APP_LIBRARY + " --app-id 1001 --trace";

TEST(ZelvoHost, WidgetLaunchWritesTheRoamingFlagFirst) {
  const auto lines = RunHost(kApp + " --launch mode=widget");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "post SetAppRoamBoolean caller=1001 u32:1001 u32:7 bool:1");
  // End of input exits the app; only the cleanup's unregistrations follow.
  const auto exit = std::find(lines.begin(), lines.end(), "notify NotifyAppExit app=1001");
  ASSERT_NE(exit, lines.end()) << "end of input exits the app";
  for (auto after = exit + 1; after != lines.end(); ++after)
    EXPECT_EQ(after->rfind("post UnRegisterEvent ", 0), 0u) << *after;
}

TEST(ZelvoHost, AutorunLaunchWritesNoRoamingFlag) {
  for (const std::string& line : RunHost(kApp + " --launch 'mode=widget&autorun=true'")) {
    EXPECT_EQ(line.find("SetAppRoamBoolean"), std::string::npos) << line;
  }
}

TEST(ZelvoHost, BadArgumentsAreRefused) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "usage"},
      {"--app /nonexistent/libnothing.so --app-id 1 --launch x", "zelvo-host:"},
      {std::string("--app ") + ZELVO_TEST_APP_LIBRARY + " --app-id 12x --launch x", "--app-id"},
      {"--bogus", "unknown argument"},
  };
  for (const Case& c : cases) {
    int status = 0;
    const auto lines = RunHost(c.arguments, &status);
    EXPECT_NE(status, 0) << c.arguments;
    ASSERT_FALSE(lines.empty()) << c.arguments;
    EXPECT_NE(lines.front().find(c.message), std::string::npos) << lines.front();
  }
}

TEST(ZelvoHost, NoBinPathLeavesTheAppWithoutItsPackageYetRunning) {
  // The app finds its package by ZelvoBinPath: without it the launch opens no
  // window, and the run still ends as the script says.
  for (const bool noBinPath : {false, true}) {
    SCOPED_TRACE(noBinPath ? "--no-bin-path" : "with the bin path");
    SeededRoot root;
    const std::string script = (root.Path() / "script.scn").string();
    std::ofstream(script) << "startup 1001\nrun 1001 \"mode=app&msgType=3\"\n"
                          << (noBinPath ? "expect absent MsgManagerWnd\n" : "expect shown MsgManagerWnd\n")
                          << "exit\ncleanup\n";
    int status = 0;
    const std::string output = root.Output("zelvo-host " + root.HostArguments() + (noBinPath ? " --no-bin-path" : "") +
                                               " --script " + script,
                                           &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  }
}

TEST(ZelvoHost, AHeadlessStartToItsFirstFrameLoadsNeitherSdlNorCurl) {
  // The window drawn once into a file, without a display, on a root whose store
  // is empty (no picture to fetch): what the loader opened is in its own words.
  TestRoot root;
  root.InstallPlatform();
  const std::string frame = (root.Path() / "first-frame.png").string();
  const std::string script = (root.Path() / "first-frame.scn").string();
  std::ofstream(script) << "startup 1001\nrun 1001 \"mode=app&msgType=3\"\nshot " << frame
                        << "\nexit\ncleanup\n";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files " + root.Bin().string() +
                              "/zelvo-host --root " + root.Path().string() + " --app " +
                              ZELVO_TEST_APP_LIBRARY + " --app-id 1001 --script " + script +
                              " 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string loaded;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) loaded += buffer;
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << loaded.substr(loaded.size() > 2000 ? loaded.size() - 2000 : 0);
  EXPECT_TRUE(std::ifstream(frame).good()) << "the first frame was written";
  EXPECT_NE(loaded.find("file=libpangocairo"), std::string::npos) << "the loader said what it opened";
  for (const char* library : {"file=libSDL2", "file=libX11-xcb", "file=libcurl"})
    EXPECT_EQ(loaded.find(library), std::string::npos) << library;
}

}  // namespace
