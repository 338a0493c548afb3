// What the sweep and the soak share: pushctl on a platform root, an observer
// that keeps every push command, and the host wired to the app's entry points
// and the run loop.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/host/AppExports.h>
#include <zelvo/pushrelay/PushRelayApi.h>

#include "apphost/AppHost.h"
#include "pushstore/MsgObserver.h"
#include "support/TestRoot.h"

// Runs a program with these arguments (argv[0] first), after `inChild` has run
// in the child; its exit status, or 128 + the signal that ended it.
inline int RunAndWait(std::vector<std::string> argv, const std::function<void()>& inChild = {}) {
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (inChild) inChild();
    execv(raw[0], raw.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the build's pushctl on the root; its exit status.
inline int Pushctl(const std::filesystem::path& root, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {std::string(ZELVO_TEST_BIN) + "/pushctl", "--root", root.string()});
  return RunAndWait(std::move(arguments));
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
