// The one module object: owns the main window and the widget, reads the package
// and handles each launch.
#pragma once

#include <memory>
#include <string>

#include "hosting/AppModuleBase.h"
#include "hosting/LaunchArguments.h"

class MsgManagerWnd;
class MsgWidget;

class AppModule : public AppModuleBase {
 public:
  AppModule();
  // Deletes the widget, then the main window, without Shutdown or Destroy.
  ~AppModule() override;

  // The module of the started app, or null.
  static AppModule* Current();

  bool Run(DWORD appId, DWORD reserved, const WCHAR* args) override;
  bool Exit() override;

  // The host is about to go: the widget's window leaves with it, and with the
  // window its handlers in the host's tables, which would otherwise outlive
  // the code they call. The widget object itself goes with the module.
  void OnHostStopping();

  // Called by the windows when the user has closed them.
  bool OnMainWndClosed();
  bool OnWidgetClosed();

  MsgManagerWnd* MainWindow() const { return mainWindow_.get(); }
  MsgWidget* Widget() const { return widget_.get(); }
  const LaunchArgumentMap& LaunchArguments() const { return launchArguments_; }

 private:
  // Parses the launch string and opens or reuses a window; false on every path.
  bool HandleLaunch(const WCHAR* args);
  // Ends the app when neither window is open any more.
  void ExitIfNoWindowLeft();

  std::unique_ptr<MsgManagerWnd> mainWindow_;
  std::unique_ptr<MsgWidget> widget_;
  LaunchArgumentMap launchArguments_;
};

// The package path: "ZelvoBinPath" (at most 260 characters) joined with
// "..\SysApps\messagecenter\app.tpc".
std::u16string PackagePath();
