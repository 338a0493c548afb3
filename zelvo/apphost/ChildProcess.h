// Runs a piece of a test in a child process. The app reads its platform root
// from the environment when it is loaded, and a loaded library is never
// unloaded, so a test that needs its own root runs the app in a child.
#pragma once

#include <functional>

// The child's exit status: what `body` returned, or 128 + signal number when it
// died of a signal. -1 when no child could be started.
int RunInChildProcess(const std::function<int()>& body);
