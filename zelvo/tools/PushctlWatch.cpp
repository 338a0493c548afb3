/*
 * Prints the store's counts, then blocks in the run loop and prints them again after changes. The
 * relay's callback only sets a flag, which a hook tests and clears before the loop next waits.
 * SIGINT and SIGTERM end the loop through a pipe it watches.
 */
#include "PushctlWatch.h"

#include <signal.h>
#include <unistd.h>

#include <ostream>

#include <zelvo/groundwork/KVRunLoop.h>

#include "ChangeRelay.h"
#include "PushctlCommand.h"
#include "RelayLoop.h"

namespace Pushctl {

namespace {

int gSignalPipe[2] = {-1, -1};
bool gChanged = false;

// A signal handler may call only async-signal-safe functions such as write, so quitting is left to
// the pipe's watch, which runs in the loop.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(gSignalPipe[1], &byte, 1);
}

void OnChange(const PushCommand*) { gChanged = true; }

}  // namespace

int Watch(PushRelay::PushRelayStore& store, bool json, std::ostream& out) {
  std::unique_ptr<PushRelay::RelayLoop> relayLoop = PushRelay::MakeUiRelayLoop();
  if (!relayLoop || pipe(gSignalPipe) != 0) return kNotDone;
  KVRunLoop& loop = KVRunLoop::Instance();
  PushRelay::ChangeRelay relay(store, relayLoop.get());
  relay.Add(&OnChange, 0, 0, kAllPushKinds, kAllPushEvents);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  loop.AddWatch(gSignalPipe[0], POLLIN, [&loop](int, short) { loop.Quit(); });
  // The rows one drain hands out are one change to a reader of counts: one line.
  const KVRunLoop::HookId hook = loop.AddBeforeWaitHook([&] {
    if (!gChanged) return;
    gChanged = false;
    PrintCounts(store, json, out);
    // Without the flush, a line sent to a pipe could sit in the stream's buffer.
    out.flush();
  });
  PrintCounts(store, json, out);
  out.flush();
  loop.Run();
  loop.RemoveBeforeWaitHook(hook);
  relay.Remove(&OnChange);
  return kOk;
}

}  // namespace Pushctl
