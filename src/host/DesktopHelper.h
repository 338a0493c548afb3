// The app's wrappers of the desktop helper's functions, under the helper's
// names and signatures. The library (deskaide.dll in the bin folder) is loaded
// at the first call and shared by the three; each function is found by name
// once. While the library or a function cannot be had, the wrapper answers its
// failure value and the next call tries again: no button for the message box
// (so nothing that needs a Yes goes on), 0 for the online check (so the action
// stops), and no animation.
#pragma once

#include <zelvo/libs/DeskAideApi.h>

namespace DesktopHelper {

using DeskAideApi::OwnerWindow;

// Message-box styles and the answer the app acts on.
inline constexpr DWORD kStyleYesNoInformation = 0x44;
inline constexpr DWORD kStyleWarningOk = 0x30;
inline constexpr DWORD kStyleInformationOk = 0x40;
inline constexpr int kAnswerYes = 6;
// The action number of the online check before an install or a start.
inline constexpr DWORD kOfflineCheckAction = 3;

int ZDMessageBox(OwnerWindow owner, const char* text, const char* caption, DWORD style);
DWORD ZDOfflineLogic(DWORD action, OwnerWindow owner, DWORD reserved1, DWORD reserved2);
void ZDDoPreInstallAnimation(DWORD appId, const char* iconPath, LONG left, LONG top, LONG right, LONG bottom);

}  // namespace DesktopHelper
