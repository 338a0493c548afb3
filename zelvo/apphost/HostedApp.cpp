/*
 * Wraps a dlopen'ed app library behind its six exported functions and remembers how far the app's
 * life has got. Load must succeed before the other calls do anything; Startup and Run then set the
 * flags that End reads to decide whether Exit and Cleanup are still due.
 */
#include "apphost/HostedApp.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {
template <class F>
bool Resolve(void* library, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) error = std::string("the app does not export ") + name;
  return function != nullptr;
}
}  // namespace

bool HostedApp::Load(const std::string& libraryPath, const std::string& platformRoot) {
  if (!platformRoot.empty()) setenv("ZelvoBinPath", (platformRoot + "/bin").c_str(), 1);
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error_ = why ? why : "the app library cannot be loaded";
    return false;
  }
  AppStartupFunction startup = nullptr;
  bool ok = Resolve(library, "Startup", startup, error_) && Resolve(library, "Run", run_, error_) &&
            Resolve(library, "Exit", exit_, error_) && Resolve(library, "Cleanup", cleanup_, error_) &&
            Resolve(library, "OnCallAPI", onCallApi_, error_) && Resolve(library, "OnResult", onResult_, error_);
  // startup_ is set last, and only when all six names resolved, so Loaded() stays false for a
  // library that lacks one.
  if (ok) startup_ = startup;
  return ok;
}


bool HostedApp::Startup(IAppHost* host, DWORD appId) {
  const bool started = startup_ && startup_(host, appId);
  // A start with a null host leaves started_ false, so End does nothing after it.
  if (started && host) {
    started_ = true;
    exited_ = false;
  }
  return started;
}

bool HostedApp::Run(DWORD appId, const std::u16string& launch) {
  exited_ = false;
  return run_ && run_(appId, 0, launch.c_str());
}

bool HostedApp::RunWithNull(DWORD appId) {
  exited_ = false;
  return run_ && run_(appId, 0, nullptr);
}

bool HostedApp::Exit() {
  exited_ = true;
  return exit_ && exit_();
}

bool HostedApp::Cleanup() {
  started_ = false;
  return cleanup_ && cleanup_();
}

void HostedApp::End(const std::function<void()>& settle) {
  if (!started_) return;
  // An app that closed itself since its last Run is not told to exit twice.
  if (!exited_) Exit();
  if (settle) settle();
  Cleanup();
}
