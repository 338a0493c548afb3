// What the sweep and the soak share: pushctl on a platform root, an observer
// that keeps every push command, and the host wired to the app's entry points
// and the run loop.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apphost/AppHost.h"
#include "hosting/AppExports.h"
#include "platform/KVRunLoop.h"
#include "pushstore/MsgObserver.h"
#include "pushstore/PushRelayApi.h"
#include "support/TestRoot.h"

// Runs the build's pushctl on the root; its exit status.
inline int Pushctl(const std::filesystem::path& root, std::vector<std::string> arguments) {
  const std::string program = std::string(ZELVO_TEST_BIN) + "/pushctl";
  arguments.insert(arguments.begin(), {program, "--root", root.string()});
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct HeardCommands : MsgObserver {
  std::vector<PushCommand> commands;
  void OnPushCommand(const PushCommand* command) override { commands.push_back(*command); }
};

// The host delivers to the app's OnResult and posts its work on the run loop.
inline void WireHost(AppHost& host) {
  host.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
  host.SetPoster([](std::function<void()> work) { KVRunLoop::Instance().Post(std::move(work)); });
}

// Runs what the loop and the host have due now.
inline void Settle(AppHost& host) {
  for (int i = 0; i < 4; ++i) {
    KVRunLoop::Instance().RunPending();
    host.RunPending();
  }
}
