// zelvo-host run as a program on a platform root of a test's own.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestRoot.h"

extern char** environ;

// A root with the build's platform and the demo world and store.
class SeededRoot : public TestRoot {
 public:
  SeededRoot() {
    InstallPlatform();
    const std::string seed = Bin().string() + "/pushctl --root " + Path().string() + " seed-demo --now 1766400000 >/dev/null";
    if (std::system(seed.c_str()) != 0) std::abort();
  }
  // zelvo-host's arguments for the demo app on this root.
  std::string HostArguments() const {
    return "--root " + Path().string() + " --app " + ZELVO_TEST_APP_LIBRARY + " --app-id 1001";
  }
  // The output of a shell command line run on this root's bin folder.
  std::string Output(const std::string& command, int* status = nullptr) const {
    std::FILE* pipe = popen((Bin().string() + "/" + command + " 2>&1").c_str(), "r");
    std::string text;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    const int result = pipe ? pclose(pipe) : -1;
    if (status) *status = result;
    return text;
  }
};

// A zelvo-host session left running: its standard input and output are pipes,
// and closing the input ends it.
class RunningHost {
 public:
  explicit RunningHost(const SeededRoot& root, const std::string& launch) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string host = root.Bin().string() + "/zelvo-host";
    const std::string command = "exec " + host + " " + root.HostArguments() + " --trace --launch '" + launch + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    if (posix_spawn(&pid_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
  }
  ~RunningHost() { Stop(); }

  // The first line it printed: the host is past its start when it prints.
  std::string FirstLine() {
    char buffer[4096];
    return std::fgets(buffer, sizeof buffer, output_) ? buffer : "";
  }
  // Ends its input and waits for it; its raw wait status.
  int Stop() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    return Wait();
  }
  int Kill() {
    kill(pid_, SIGKILL);
    return Wait();
  }

 private:
  int Wait() {
    if (output_) {
      char buffer[4096];
      while (std::fgets(buffer, sizeof buffer, output_)) {
      }
      std::fclose(output_);
      output_ = nullptr;
    }
    if (pid_ > 0) waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  std::FILE* output_ = nullptr;
  int status_ = 0;
};
