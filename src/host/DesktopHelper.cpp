#include "host/DesktopHelper.h"

#include "host/PlatformAccess.h"
#include "host/PlatformLibrary.h"

namespace DesktopHelper {
namespace {

// Trivially destructible, so that the helper can still be reached from the
// destructors that run at unload.
void* gLibrary = nullptr;

// The function `name`, cached in `address` once found; null while the library
// or the function is missing.
template <class F>
F Function(const char* name, void*& address) {
  if (!gLibrary) gLibrary = LoadPlatformLibrary(BinPath() + u"deskaide.dll");
  if (!address) address = FindPlatformExport(gLibrary, name);
  return reinterpret_cast<F>(address);
}

}  // namespace

int ZDMessageBox(OwnerWindow owner, const char* text, const char* caption, DWORD style) {
  static void* address = nullptr;
  auto function = Function<DeskAideApi::ZDMessageBoxFn>(DeskAideApi::Names::ZDMessageBox, address);
  return function ? function(owner, text, caption, style) : 0;
}

DWORD ZDOfflineLogic(DWORD action, OwnerWindow owner, DWORD reserved1, DWORD reserved2) {
  static void* address = nullptr;
  auto function = Function<DeskAideApi::ZDOfflineLogicFn>(DeskAideApi::Names::ZDOfflineLogic, address);
  return function ? function(action, owner, reserved1, reserved2) : 0;
}

void ZDDoPreInstallAnimation(DWORD appId, const char* iconPath, LONG left, LONG top, LONG right,
                             LONG bottom) {
  static void* address = nullptr;
  auto function =
      Function<DeskAideApi::ZDDoPreInstallAnimationFn>(DeskAideApi::Names::ZDDoPreInstallAnimation, address);
  if (function) function(appId, iconPath, left, top, right, bottom);
}

}  // namespace DesktopHelper
