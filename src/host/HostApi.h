// One typed function per named host call the app makes. Arguments are written in
// the order given; `caller` is the calling app (kSelfCaller for the app itself)
// and is not written into the packet. Each returns S_OK or E_FAIL.
#pragma once

#include <string>

#include <zelvo/groundwork/KVTypes.h>

#include "host/Callback.h"
#include "host/HostCall.h"

namespace HostApi {

HRESULT RegisterEvent(const WCHAR* eventName, DWORD caller);
HRESULT UnRegisterEvent(const WCHAR* eventName, DWORD caller);
HRESULT InstallApp(DWORD appId, DWORD sourceAppId, DWORD caller);
// `installed` is set from the result's u32 (not 0: installed); left as it is when
// the host gives no result.
HRESULT CheckAppInstalled(DWORD appId, bool* installed, DWORD caller);
HRESULT UpdateAppInfo(DWORD appId, DWORD caller);
HRESULT QueryAppInfo(DWORD appId, const WCHAR* key, std::u16string* value, DWORD caller);
HRESULT SetAppRoamBoolean(DWORD appId, DWORD flagIndex, bool value, DWORD caller);
HRESULT GetAppRoamBoolean(DWORD appId, DWORD flagIndex, bool* value, DWORD caller);
HRESULT ButtonReport(const WCHAR* buttonKey, DWORD caller);
HRESULT APPClickReport(DWORD a, WORD b, WORD c, DWORD d, BYTE e, BYTE f, DWORD caller);
HRESULT SetWidgetLayoutRect(DWORD appId, LONG left, LONG top, LONG right, LONG bottom, DWORD caller);
// `rect` is set only from a reply of four 4-byte fields.
HRESULT GetWidgetLayoutRect(DWORD appId, DWORD first, DWORD second, RECT* rect, DWORD caller);
// `first` and `second` are set only from a reply of two 4-byte fields.
HRESULT AdjustWidgetInScreen(DWORD a, DWORD b, DWORD c, DWORD d, DWORD* first, DWORD* second, DWORD caller);
HRESULT GetZelvoDesktopPage(DWORD* page, DWORD caller);
// The result (u32, bool) reaches `handler` later through OnResult; without a
// handler nothing is stored and the result is dropped.
HRESULT RunApp(DWORD appId, const WCHAR* parameter, ResultFunction handler, void* userData, DWORD caller);

// The forms the item controls use, for the app itself.
bool UpdateAppInfo(DWORD appId);
// Installs with the run app id as the source.
bool InstallApp(DWORD appId);
// False also when the call failed.
bool CheckAppInstalled(DWORD appId);

}  // namespace HostApi
