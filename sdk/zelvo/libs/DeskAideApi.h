// The desktop helper's library boundary: the three functions deskaide.so exports
// with C linkage, as function-pointer types under their export names. Texts are
// zero-terminated UTF-8. The owner window is a native window handle, carried as
// a pointer-sized value.
#pragma once

#include <cstdint>

#include <zelvo/groundwork/KVTypes.h>

namespace DeskAideApi {

using OwnerWindow = std::uintptr_t;

// A modal message box in the platform's look; style and answer follow the
// usual message-box numbering (0x44 Yes/No with the information icon, 0x30 OK
// with the warning icon; 6 Yes, 7 No). Answers the button chosen.
using ZDMessageBoxFn = int (*)(OwnerWindow owner, const char* text, const char* caption, DWORD style);
// Checks that the platform is online before an action that needs the network;
// 0: the action must not go on. The app passes (3, owner, 0, 0).
using ZDOfflineLogicFn = DWORD (*)(DWORD action, OwnerWindow owner, DWORD reserved1, DWORD reserved2);
// The install animation of an app icon flying from a screen rectangle.
using ZDDoPreInstallAnimationFn = void (*)(DWORD appId, const char* iconPath, LONG left, LONG top, LONG right,
                                           LONG bottom);

namespace Names {
inline constexpr char ZDMessageBox[] = "ZDMessageBox";
inline constexpr char ZDOfflineLogic[] = "ZDOfflineLogic";
inline constexpr char ZDDoPreInstallAnimation[] = "ZDDoPreInstallAnimation";
}  // namespace Names

}  // namespace DeskAideApi
