// A hosted app library loaded by path, with its six entry points.
#pragma once

#include <functional>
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

  bool Startup(IAppHost* host, DWORD appId);
  bool Run(DWORD appId, const std::u16string& launch);
  bool RunWithNull(DWORD appId);
  bool Exit();
  bool Cleanup();
  int OnCallAPI(IZelvoRpcPacket* packet) { return onCallApi_ ? onCallApi_(packet) : 0; }
  bool OnResult(IHostPacket* packet) { return onResult_ && onResult_(packet); }

  // The app told its host that it ended (its last window closed).
  void NoteExited() { exited_ = true; }
  // Ends a started app the way a host must before it goes, whatever ended the
  // run: Exit (unless the app has ended since its last Run), then Cleanup. The
  // app's own process-exit destructors then find no host to reach. `settle`
  // runs between the two (work the closing windows put on the loop).
  void End(const std::function<void()>& settle = nullptr);

 private:
  std::string error_;
  AppStartupFunction startup_ = nullptr;
  AppRunFunction run_ = nullptr;
  AppExitFunction exit_ = nullptr;
  AppCleanupFunction cleanup_ = nullptr;
  AppOnCallAPIFunction onCallApi_ = nullptr;
  AppOnResultFunction onResult_ = nullptr;
  bool started_ = false;  // Startup succeeded with a host and no Cleanup since
  bool exited_ = false;   // Exit, or the app's own end, since the last Run
};
