/*
 * Both reports pass their arguments on to HostApi unchanged, name kSelfCaller as the caller and
 * return its result.
 */
#include "host/UsageReports.h"

#include "host/HostApi.h"

namespace UsageReports {

HRESULT ButtonReport(const WCHAR* id) {
  return HostApi::ButtonReport(id, kSelfCaller);
}

HRESULT APPClickReport(DWORD appId, WORD second, WORD third, DWORD clickSource, BYTE fifth, BYTE sixth) {
  return HostApi::APPClickReport(appId, second, third, clickSource, fifth, sixth, kSelfCaller);
}

}  // namespace UsageReports
