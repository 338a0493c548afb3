#include "hosting/AppModule.h"

#include <cstdlib>
#include <new>

#include "hosting/AppGlobals.h"
#include "hosting/AppPackage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"
#include "widget/MsgWidget.h"

namespace {

// Environment values are read through a buffer of this many wide characters.
constexpr std::size_t kEnvironmentBufferChars = 260;

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    char32_t c = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    bool valid = extra >= 0 && i + extra < text.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (next & 0x3F);
    }
    if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return out;
}

// A value that does not fit the buffer reads as unset.
std::u16string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return {};
  std::u16string wide = Utf8ToUtf16(value);
  return wide.size() < kEnvironmentBufferChars ? wide : std::u16string();
}

struct StoreUnreadCounts : UnreadCounts {
  DWORD UnreadDynamic() override { return PushStore::PushGetAllUnreadDynamicMsgCount(); }
  DWORD UnreadShares() override { return PushStore::PushGetAllUnreadShareMsgNum(); }
  DWORD NewSystem() override { return PushStore::PushGetNewSystemMsgNum(); }
};

}  // namespace

std::u16string PackagePath() {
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
  Globals().runAppId = appId;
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
      if (auto kind = ChooseLaunchKind(launchArguments_, counts)) hub.SetCurrentKind(*kind);
      mainWindow_->Activate(hub.CurrentKind());
      break;
    }
    case LaunchWindow::Widget:
      if (!widget_) {
        widget_.reset(new (std::nothrow) MsgWidget());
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
  }
  if (widget_) {
    std::unique_ptr<MsgWidget> widget = std::move(widget_);
    widget->Shutdown();
  }
  AppModuleBase::Exit();
  return false;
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
  ExitIfNoWindowLeft();
  return true;
}

void AppModule::ExitIfNoWindowLeft() {
  if (mainWindow_ || widget_) return;
  Exit();
}
