// The app's usage reports: which buttons and actions the user used, posted to
// the host without waiting. Nothing depends on their outcome; without a host a
// report is lost silently.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

namespace UsageReports {

// Button report ids, by where they are sent.
inline constexpr WCHAR kMainWindowReady[] = u"0x8001c11";        // the main window has found its elements
inline constexpr WCHAR kAppDetailPageOpened[] = u"0x8001c12";    // from a dynamic, share or my-share row
inline constexpr WCHAR kShareRowInstall[] = u"0x8001c43";        // a share row installs an app
inline constexpr WCHAR kMySharesPageShown[] = u"0x8001c49";      // the my-shares tab is first shown
inline constexpr WCHAR kSharePageShown[] = u"0x8001c4a";         // the share tab is first shown
inline constexpr WCHAR kShareWindowOpened[] = u"0x8001c4b";      // a share or my-share row shares again
inline constexpr WCHAR kSystemRowInstall[] = u"0x8001cf9";       // a system row installs an app
inline constexpr WCHAR kSystemRowRunApp[] = u"0x8001cfa";        // a system row starts an installed app
inline constexpr WCHAR kSystemRowAppDetail[] = u"0x8001cfb";     // a system row opens an app's detail page
inline constexpr WCHAR kClearDynamicConfirmed[] = u"0x8001d01";  // the user confirms clearing a kind ...
inline constexpr WCHAR kDynamicRowDeleted[] = u"0x8001d02";      // ... and a row's delete button
inline constexpr WCHAR kClearSharesConfirmed[] = u"0x8001d03";
inline constexpr WCHAR kShareRowDeleted[] = u"0x8001d04";
inline constexpr WCHAR kClearMySharesConfirmed[] = u"0x8001d05";
inline constexpr WCHAR kMyShareRowDeleted[] = u"0x8001d06";
inline constexpr WCHAR kClearSystemConfirmed[] = u"0x8001d07";
inline constexpr WCHAR kSystemRowDeleted[] = u"0x8001d08";
inline constexpr WCHAR kFriendPageOpened[] = u"0x8001eb5";  // a share or my-share row opens a friend's page

// Click sources of the app click report.
inline constexpr DWORD kClickSourceWidgetBuilt = 3;
inline constexpr DWORD kClickSourceRowStartsApp = 4;  // a dynamic or share row starts an installed app

// "ButtonReport" with the id, for the app itself.
HRESULT ButtonReport(const WCHAR* id);

// "APPClickReport" with its six fields in order, for the app itself. The app
// sends 0 for second, third, fifth and sixth.
HRESULT APPClickReport(DWORD appId, WORD second, WORD third, DWORD clickSource, BYTE fifth, BYTE sixth);

}  // namespace UsageReports
