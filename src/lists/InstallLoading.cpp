#include "lists/InstallLoading.h"

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "host/DesktopHelper.h"
#include "hosting/AppPackage.h"
#include "lists/RowActions.h"

bool InstallLoading::Start(std::function<void()> repaint) {
  if (element_) return false;
  ComPtr<IGFElement> loading = MakeGFElementOf(CLSID_GFAnimation);
  if (!loading || FAILED(loading->LoadAnimation((ResourceRoot() + u"loading.gif").c_str()))) return false;
  element_ = loading;
  element_->StartAnimation();
  timer_ = KVRunLoop::Instance().AddTimer(kFrameMs, kFrameMs, std::move(repaint));
  return true;
}

void InstallLoading::Stop() {
  if (timer_) KVRunLoop::Instance().CancelTimer(timer_);
  timer_ = 0;
  if (!element_) return;
  element_->StopAnimation();
  element_->Destroy();
  element_ = nullptr;
}

void InstallLoading::DrawOver(GFCanvas* canvas, IGFControl* button) const {
  if (!element_ || !button) return;
  RECT r{};
  button->GetRect(&r);
  const LONG left = r.left + (r.right - r.left) / 2 - 15;
  const LONG top = r.top + (r.bottom - r.top) / 2 - 15;
  const RECT square{left, top, left + 30, top + 30};
  element_->DrawAt(canvas, &square);
}

void EndInstall(InstallLoading& loading, bool& installing, bool succeeded, GFNativeWindow owner) {
  if (!installing) return;
  if (loading.Element() && !succeeded) ShowInstallFailedBox(owner);
  loading.Stop();
  installing = false;
}

void ShowInstallFailedBox(GFNativeWindow owner) {
  DesktopHelper::ZDMessageBox(owner, Util::Convert::Utf16ToUtf8(BundleText(u"MSG_CENTER_INSTALL_FAIL_TEXT")).c_str(),
                              Util::Convert::Utf16ToUtf8(BundleText(u"MSG_CENTER_INSTALL_FAIL_TITLE")).c_str(),
                              DesktopHelper::kStyleWarningOk);
}
