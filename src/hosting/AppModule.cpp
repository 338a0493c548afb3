/*
 * Turns each launch string into an open window and ends the app once no window is left. Run loads
 * the package first, then HandleLaunch creates the main window or the widget, or reuses the one
 * already there. When the user closes a window, its handler releases it and ExitIfNoWindowLeft
 * decides whether to call Exit, which also tells the host.
 */
#include "hosting/AppModule.h"

#include <new>

#include "hosting/AppGlobals.h"
#include "host/AppInfoObserverRegistry.h"
#include "host/PlatformLibrary.h"
#include "hosting/AppPackage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"
#include "widget/MsgWidget.h"

namespace {

struct StoreUnreadCounts : UnreadCounts {
  DWORD UnreadDynamic() override { return PushStore::PushGetAllUnreadDynamicMsgCount(); }
  DWORD UnreadShares() override { return PushStore::PushGetAllUnreadShareMsgNum(); }
  DWORD NewSystem() override { return PushStore::PushGetNewSystemMsgNum(); }
};

}  // namespace

std::u16string PackagePath() {
  // With "/opt/zelvo/bin" this gives "\opt\zelvo\SysApps\messagecenter\app.tpc"; with the variable
  // unset the path stays relative and starts with "..".
  return JoinPath(EnvironmentValue("ZelvoBinPath"), u"..\\SysApps\\messagecenter\\app.tpc");
}

AppModule::AppModule() = default;

AppModule::~AppModule() {
  widget_.reset();
  mainWindow_.reset();
  launchArguments_.clear();
}

AppModule* AppModule::Current() { return Globals().module; }

bool AppModule::Run(DWORD appId, DWORD reserved, const WCHAR* args) {
  Connection().runAppId = appId;
  // Runs on every launch, even with a window already open, and a failure leaves the launch string
  // unparsed.
  if (!LoadPackage(PackagePath())) return false;
  HandleLaunch(args);
  return false;
}

bool AppModule::HandleLaunch(const WCHAR* args) {
  launchArguments_ = ParseLaunchArguments(args);
  switch (ChooseLaunchWindow(launchArguments_)) {
    case LaunchWindow::MainWindow: {
      if (!mainWindow_) {
        mainWindow_.reset(new (std::nothrow) MsgManagerWnd());
        if (!mainWindow_) return false;
        mainWindow_->Create();
      }
      StoreUnreadCounts counts;
      MsgCenterHub& hub = MsgCenterHub::Instance();
      // When the launch chooses no kind, the hub's current kind stays and is the one activated.
      if (auto kind = ChooseLaunchKind(launchArguments_, counts)) hub.SetCurrentKind(*kind);
      mainWindow_->Activate(hub.CurrentKind());
      break;
    }
    case LaunchWindow::Widget:
      if (!widget_) {
        widget_.reset(new (std::nothrow) MsgWidget());
        // After a failed allocation widget_ stays null, so a later launch tries again.
        if (widget_) widget_->Create();
      }
      break;
    case LaunchWindow::None: break;
  }
  return false;
}

bool AppModule::Exit() {
  if (mainWindow_) {
    std::unique_ptr<MsgManagerWnd> window = std::move(mainWindow_);
    window->Destroy();
    window.reset();
    AppInfoObserverRegistry::ClearIfMade();
  }
  if (widget_) {
    std::unique_ptr<MsgWidget> widget = std::move(widget_);
    widget->Shutdown();
    widget.reset();
    AppInfoObserverRegistry::ClearIfMade();
  }
  AppModuleBase::Exit();
  return false;
}

void AppModule::OnHostStopping() {
  // Only shuts the widget down; widget_ keeps the object until the module is deleted.
  if (widget_) widget_->Shutdown();
}

bool AppModule::OnMainWndClosed() {
  if (mainWindow_) {
    // The pointer is cleared first, so that anything the teardown reaches finds
    // the window closed.
    std::unique_ptr<MsgManagerWnd> window = std::move(mainWindow_);
    window->Destroy();
  }
  ExitIfNoWindowLeft();
  return true;
}

bool AppModule::OnWidgetClosed() {
  if (widget_) {
    std::unique_ptr<MsgWidget> widget = std::move(widget_);
    widget->Shutdown();
  }
  // The local pointer above has gone out of scope, so the widget is already deleted when the app
  // may end here.
  ExitIfNoWindowLeft();
  return true;
}

void AppModule::ExitIfNoWindowLeft() {
  if (mainWindow_ || widget_) return;
  AppInfoObserverRegistry::ClearIfMade();
  // Both pointers are null by now, so Exit skips its window blocks and goes straight to telling
  // the host.
  Exit();
}
