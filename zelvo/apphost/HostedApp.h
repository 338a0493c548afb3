// A hosted app library loaded by path, with its six entry points.
#pragma once

#include <string>

#include <zelvo/host/AppExports.h>

class HostedApp {
 public:
  HostedApp() = default;
  // The library stays loaded: a loaded app is never unloaded.
  ~HostedApp() = default;
  HostedApp(const HostedApp&) = delete;
  HostedApp& operator=(const HostedApp&) = delete;

  // Sets "ZelvoBinPath" to <platformRoot>/bin (when a root is given), then
  // loads the library and resolves the six entry points. The app reads the
  // environment when it is loaded, so the root must be set before.
  bool Load(const std::string& libraryPath, const std::string& platformRoot = {});
  const std::string& Error() const { return error_; }
  bool Loaded() const { return startup_ != nullptr; }

  bool Startup(IAppHost* host, DWORD appId) { return startup_ && startup_(host, appId); }
  bool Run(DWORD appId, const std::u16string& launch) { return run_ && run_(appId, 0, launch.c_str()); }
  bool RunWithNull(DWORD appId) { return run_ && run_(appId, 0, nullptr); }
  bool Exit() { return exit_ && exit_(); }
  bool Cleanup() { return cleanup_ && cleanup_(); }
  int OnCallAPI(IZelvoRpcPacket* packet) { return onCallApi_ ? onCallApi_(packet) : 0; }
  bool OnResult(IHostPacket* packet) { return onResult_ && onResult_(packet); }

 private:
  std::string error_;
  AppStartupFunction startup_ = nullptr;
  AppRunFunction run_ = nullptr;
  AppExitFunction exit_ = nullptr;
  AppCleanupFunction cleanup_ = nullptr;
  AppOnCallAPIFunction onCallApi_ = nullptr;
  AppOnResultFunction onResult_ = nullptr;
};
