// The one vocabulary of API and event names shared with the host, in its order.
// A call is identified by its name and the caller's app id, an event by its name.
#pragma once

#include <array>
#include <string_view>

namespace HostApiNames {

// Holds the host's API and event names in a single table and derives from it the constants the app
// passes around. Each constant runs its literal through Checked during compilation, which scans
// the table and hands back the matching entry, so a name the table lacks stops the build instead
// of reaching the host. The array size is written out: an extra name fails to compile, while a
// missing one leaves an empty view with a null pointer at the end, so change the 92 together with
// the list.
inline constexpr std::array<std::u16string_view, 92> kAll = {
    u"GetCurrentAccount", u"GetLoginStatu", u"GetSTWebTicketEngine", u"GetZelvoIDCallback",
    u"TlvWordReport", u"APPClickReport", u"OpenAppsDatabase", u"CloseAppsDatabase",
    u"CreateAppsUserTable", u"OpenAppsUserTable", u"CloseAppsUserTable", u"RoamStoreReadFile",
    u"RoamStoreWriteFile", u"GetAppsDataPathEngine", u"ButtonReport", u"AppDurationReport",
    u"NetDisconnect", u"NetConnect", u"LoginSuccess", u"AppDataRoamStatusOK",
    u"GetNetStatusEngine", u"QueryAppInfoEx", u"GetAppList", u"ShareApp",
    u"ShareAppEx", u"ShareAppSW", u"Share2WBlog", u"InstallApp",
    u"UninstallApp", u"DoPreInstallAnimation", u"CheckAppInstalled", u"QueryAppInfo",
    u"QueryAppInfoLong", u"QueryAppInfoULong", u"QueryAppInfoBool", u"QueryAppInfoDouble",
    u"Feedback", u"IsAppDown", u"SelectContact", u"SetAppRoamBoolean",
    u"NetErrorMessageBox", u"ShareAppToFriends", u"ShareAppToZone", u"ShareAppToWBlog",
    u"UpdateAppInfo", u"GetUpdateList", u"SetAppRoamNumber", u"GetAppRoamBoolean",
    u"OfflineLogic", u"ShareRet", u"AppInstall", u"AppUnInstall",
    u"AppRoamSetting", u"AppInstallProgress", u"AppUpdate", u"RunSettingCenter",
    u"SetWidgetLayoutRect", u"GetWidgetLayoutRect", u"AdjustWidgetInScreen", u"GetZelvoDesktopPage",
    u"DesktopChange", u"ResolutionChange", u"BrowserAPICall", u"BrowserOnEvent",
    u"FirstQuery", u"SetZelvoBkg", u"RevertZelvoBkg", u"GetVersion",
    u"RunApp", u"ExitAppByAppId", u"LDBBeginTransation", u"LDBCommit",
    u"LDBSelect", u"LDBFetchRow", u"LDBDelete", u"LDBGetStr",
    u"LDBGetInt", u"RegisterApp", u"GetAppCount", u"RegisterEvent",
    u"UnRegisterEvent", u"RegisterEventOnApp", u"UnRegisterEventOnApp", u"GetInstanceID",
    u"AppRun", u"TestApi", u"CreateBrowserCtrl", u"DestroyBrowserCtrl",
    u"BrowserNavigate", u"BrowserLoadString", u"BrowserGetHWND", u"BrowserMsgToJs",
};

// The names the app uses, each checked against the table at compile time. Each
// points into the table, whose entries are NUL-terminated literals.
constexpr std::u16string_view Checked(std::u16string_view name) {
  // Views compare by length and content, so a shared prefix is no match: QueryAppInfo (12 units)
  // passes over QueryAppInfoEx (14 units) at index 21 and stops at its own entry, index 31.
  for (std::u16string_view known : kAll)
    if (known == name) return known;
  // A throw can't be part of a constant expression, so reaching it while a constexpr constant is
  // initialized is a compile error. A call with a run-time argument would really throw.
  throw "not a host API or event name";
}

// data() drops the length, so users of these pointers rely on the terminating NUL of the table's
// literals. Compare them by text, since == on two pointers compares addresses only.
inline constexpr const char16_t* kRegisterEvent = Checked(u"RegisterEvent").data();
// Case counts: the spelling UnregisterEvent would not compile.
inline constexpr const char16_t* kUnRegisterEvent = Checked(u"UnRegisterEvent").data();
inline constexpr const char16_t* kInstallApp = Checked(u"InstallApp").data();
inline constexpr const char16_t* kCheckAppInstalled = Checked(u"CheckAppInstalled").data();
inline constexpr const char16_t* kUpdateAppInfo = Checked(u"UpdateAppInfo").data();
inline constexpr const char16_t* kQueryAppInfo = Checked(u"QueryAppInfo").data();
inline constexpr const char16_t* kSetAppRoamBoolean = Checked(u"SetAppRoamBoolean").data();
inline constexpr const char16_t* kGetAppRoamBoolean = Checked(u"GetAppRoamBoolean").data();
inline constexpr const char16_t* kButtonReport = Checked(u"ButtonReport").data();
inline constexpr const char16_t* kAPPClickReport = Checked(u"APPClickReport").data();
inline constexpr const char16_t* kSetWidgetLayoutRect = Checked(u"SetWidgetLayoutRect").data();
inline constexpr const char16_t* kGetWidgetLayoutRect = Checked(u"GetWidgetLayoutRect").data();
inline constexpr const char16_t* kAdjustWidgetInScreen = Checked(u"AdjustWidgetInScreen").data();
inline constexpr const char16_t* kGetZelvoDesktopPage = Checked(u"GetZelvoDesktopPage").data();
// RunApp and AppRun are both in the table, so Checked can't notice one written for the other.
inline constexpr const char16_t* kRunApp = Checked(u"RunApp").data();

inline constexpr const char16_t* kAppInstall = Checked(u"AppInstall").data();
inline constexpr const char16_t* kAppUnInstall = Checked(u"AppUnInstall").data();
inline constexpr const char16_t* kAppUpdate = Checked(u"AppUpdate").data();
inline constexpr const char16_t* kAppRoamSetting = Checked(u"AppRoamSetting").data();
inline constexpr const char16_t* kDesktopChange = Checked(u"DesktopChange").data();
inline constexpr const char16_t* kResolutionChange = Checked(u"ResolutionChange").data();

}  // namespace HostApiNames
