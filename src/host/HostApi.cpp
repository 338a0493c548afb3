/*
 * Turns typed arguments into packet fields and sends them in one of the ways HostCall offers.
 * Functions with out-values wait for the host and fill them from a lambda that runs before the
 * function returns, which is why the lambdas may capture by reference. App details take a detour
 * through HeldAppAnswers, which is asked before the host and filled after a successful call. The
 * overloads at the end act for the app itself and reduce the HRESULT to a bool.
 */
#include "host/HostApi.h"

#include <optional>

#include <zelvo/host/HostApiNames.h>

#include "host/HeldAppAnswers.h"
#include "host/HostConnection.h"

namespace HostApi {

using F = PacketField;
namespace N = HostApiNames;

HRESULT RegisterEvent(const WCHAR* eventName, DWORD caller) {
  return HostCall::Post(N::kRegisterEvent, caller, {F::Borrowed(eventName)});
}

HRESULT UnRegisterEvent(const WCHAR* eventName, DWORD caller) {
  return HostCall::Post(N::kUnRegisterEvent, caller, {F::Borrowed(eventName)});
}

// S_OK says only that the call was posted, not that the app is installed; CheckAppInstalled
// answers that.
HRESULT InstallApp(DWORD appId, DWORD sourceAppId, DWORD caller) {
  return HostCall::Post(N::kInstallApp, caller, {F::U32(appId), F::U32(sourceAppId)});
}

HRESULT CheckAppInstalled(DWORD appId, bool* installed, DWORD caller) {
  return HostCall::Wait(N::kCheckAppInstalled, caller, {F::U32(appId)}, [&](PacketReader& r) {
    // A missing field, or one not four bytes long, reads as 0, so such a reply counts as not
    // installed.
    const DWORD value = r.ReadU32();
    if (installed) *installed = value != 0;
  });
}

HRESULT UpdateAppInfo(DWORD appId, DWORD caller) {
  // The details may be new from here on.
  HeldAppAnswers::Forget();
  // Waits although nothing is read from the result: S_OK then means that the host answered, not
  // just that the call went out.
  return HostCall::Wait(N::kUpdateAppInfo, caller, {F::U32(appId)}, nullptr);
}

HRESULT QueryAppInfo(DWORD appId, const WCHAR* key, std::u16string* value, DWORD caller) {
  IAppHost* host = Connection().host;
  // The held answers are kept under the resolved id, so asking with kSelfCaller and asking with
  // the app's own id share them.
  const DWORD asking = HostCall::ResolveCaller(caller);
  // A null key still goes to the host but skips the held answers, because no string view can be
  // made from a null pointer.
  if (key) {
    if (std::optional<std::u16string> held = HeldAppAnswers::Find(host, asking, appId, key)) {
      if (value) *value = std::move(*held);
      return S_OK;
    }
  }
  std::u16string text;
  const HRESULT answered =
      HostCall::Wait(N::kQueryAppInfo, caller, {F::U32(appId), F::Borrowed(key)}, [&](PacketReader& r) {
        text = r.ReadString();
      });
  // On failure `value` stays as it was and nothing is held.
  if (answered != S_OK) return answered;
  // Must come before the move below, which takes the content out of `text`. An empty answer is
  // held like the others.
  if (key) HeldAppAnswers::Hold(host, asking, appId, key, text);
  if (value) *value = std::move(text);
  return S_OK;
}

HRESULT SetAppRoamBoolean(DWORD appId, DWORD flagIndex, bool value, DWORD caller) {
  return HostCall::Post(N::kSetAppRoamBoolean, caller, {F::U32(appId), F::U32(flagIndex), F::Bool(value)});
}

HRESULT GetAppRoamBoolean(DWORD appId, DWORD flagIndex, bool* value, DWORD caller) {
  return HostCall::Wait(N::kGetAppRoamBoolean, caller, {F::U32(appId), F::U32(flagIndex)}, [&](PacketReader& r) {
    const bool flag = r.ReadBool();
    if (value) *value = flag;
  });
}

HRESULT ButtonReport(const WCHAR* buttonKey, DWORD caller) {
  return HostCall::Post(N::kButtonReport, caller, {F::Borrowed(buttonKey)});
}

HRESULT APPClickReport(DWORD a, WORD b, WORD c, DWORD d, BYTE e, BYTE f, DWORD caller) {
  // The field widths follow the parameter types: 4, 2, 2, 4, 1 and 1 bytes.
  return HostCall::Post(N::kAPPClickReport, caller,
                        {F::U32(a), F::U16(b), F::U16(c), F::U32(d), F::U8(e), F::U8(f)});
}

HRESULT SetWidgetLayoutRect(DWORD appId, LONG left, LONG top, LONG right, LONG bottom, DWORD caller) {
  return HostCall::Post(N::kSetWidgetLayoutRect, caller,
                        {F::U32(appId), F::I32(left), F::I32(top), F::I32(right), F::I32(bottom)});
}

HRESULT GetWidgetLayoutRect(DWORD appId, DWORD first, DWORD second, RECT* rect, DWORD caller) {
  // S_OK also comes back when the reply held no rectangle, so callers that must tell the
  // difference give `rect` a known value first.
  return HostCall::Wait(N::kGetWidgetLayoutRect, caller, {F::U32(appId), F::U32(first), F::U32(second)},
                        [&](PacketReader& r) {
                          // The fields come out last first; a reply short of
                          // four is no rectangle, not one at the origin.
                          const auto bottom = r.ReadExactU32(), right = r.ReadExactU32();
                          const auto top = r.ReadExactU32(), left = r.ReadExactU32();
                          // Tests whether the fields were there, not their values: an edge at 0 is
                          // accepted. The casts below restore negative edges, so 0xFFFFFFF6
                          // becomes -10.
                          if (!rect || !left || !top || !right || !bottom) return;
                          *rect = RECT{static_cast<LONG>(*left), static_cast<LONG>(*top), static_cast<LONG>(*right),
                                       static_cast<LONG>(*bottom)};
                        });
}

HRESULT AdjustWidgetInScreen(DWORD a, DWORD b, DWORD c, DWORD d, DWORD* first, DWORD* second, DWORD caller) {
  return HostCall::Wait(N::kAdjustWidgetInScreen, caller, {F::U32(a), F::U32(b), F::U32(c), F::U32(d)},
                        [&](PacketReader& r) {
                          // Without both fields the position stays where it was.
                          const auto last = r.ReadExactU32(), before = r.ReadExactU32();
                          if (!last || !before) return;
                          // `before` is the field written first. A reply written as (5, 9) is read
                          // as 9, then 5, and gives 5 in `first` and 9 in `second`.
                          if (first) *first = *before;
                          if (second) *second = *last;
                        });
}

HRESULT GetZelvoDesktopPage(DWORD* page, DWORD caller) {
  return HostCall::WaitWithoutArguments(N::kGetZelvoDesktopPage, caller, [&](PacketReader& r) {
    const DWORD value = r.ReadU32();
    if (page) *page = value;
  });
}

// `userData` is kept as a bare pointer until the result arrives, so what it points to must live
// that long. S_OK means posted, not started.
HRESULT RunApp(DWORD appId, const WCHAR* parameter, ResultFunction handler, void* userData, DWORD caller) {
  return HostCall::PostWithCallback(N::kRunApp, caller, {F::U32(appId), F::Borrowed(parameter)}, handler, userData);
}

bool UpdateAppInfo(DWORD appId) { return UpdateAppInfo(appId, kSelfCaller) == S_OK; }

// The source is 0 until a Run has set it.
bool InstallApp(DWORD appId) { return InstallApp(appId, Connection().runAppId, kSelfCaller) == S_OK; }

bool CheckAppInstalled(DWORD appId) {
  // Starts as false because a failed call leaves it untouched.
  bool installed = false;
  return CheckAppInstalled(appId, &installed, kSelfCaller) == S_OK && installed;
}

}  // namespace HostApi

