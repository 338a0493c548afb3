#include "pushstore/PushStore.h"

#include "host/PlatformAccess.h"
#include "host/PlatformLibrary.h"

namespace PushStore {
namespace {

namespace Api = PushRelayApi;
namespace Names = PushRelayApi::Names;

// Trivially destructible, so that the store can still be reached from the
// destructors that run at unload.
void* gLibrary = nullptr;

void* Library() {
  if (!gLibrary) gLibrary = LoadPlatformLibrary(BinPath() + u"pushrelay.dll");
  return gLibrary;
}

// The function `name` of the store, cached in `address` once found.
template <class F>
F Function(const char* name, void*& address) {
  if (!address) address = FindPlatformExport(Library(), name);
  return reinterpret_cast<F>(address);
}

// Calls the store's function of that name, or answers `failure`.
#define PUSH_STORE_CALL(name, failure, ...)                          \
  static void* address = nullptr;                                    \
  auto function = Function<Api::name##Fn>(Names::name, address);     \
  if (!function) return failure;                                     \
  return function(__VA_ARGS__)

}  // namespace

DWORD PushGetAllUnreadMsgCount() { PUSH_STORE_CALL(PushGetAllUnreadMsgCount, 0u); }
DWORD PushGetAllUnreadDynamicMsgCount() { PUSH_STORE_CALL(PushGetAllUnreadDynamicMsgCount, 0u); }
DWORD PushGetAllUnreadShareMsgNum() { PUSH_STORE_CALL(PushGetAllUnreadShareMsgNum, 0u); }
DWORD PushGetNewSystemMsgNum() { PUSH_STORE_CALL(PushGetNewSystemMsgNum, 0u); }
DWORD GetAllMyShareMsgNum() { PUSH_STORE_CALL(GetAllMyShareMsgNum, 0u); }

DWORD PushGetMsgCountByType(MsgKind kind) { PUSH_STORE_CALL(PushGetMsgCountByType, 0u, ToNumber(kind)); }
DWORD PushGetUnreadCountByType(MsgKind kind) { PUSH_STORE_CALL(PushGetUnreadCountByType, 0u, ToNumber(kind)); }
void PushUpdateReadStateByType(MsgKind kind) { PUSH_STORE_CALL(PushUpdateReadStateByType, , ToNumber(kind)); }
void PushClearMsg(MsgKind kind) { PUSH_STORE_CALL(PushClearMsg, , ToNumber(kind)); }
DWORD PushGetMsgCounts(MsgCountsRecord* out) { PUSH_STORE_CALL(PushGetMsgCounts, 0u, out); }

DWORD PushGetSystemMsg(DWORD limit, SystemMsgRecord** out, DWORD unreadOnly) {
  PUSH_STORE_CALL(PushGetSystemMsg, 0u, limit, out, unreadOnly);
}
DWORD PushGetDynamicMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly) {
  PUSH_STORE_CALL(PushGetDynamicMsg, 0u, groupLimit, itemLimit, out, unreadOnly);
}
DWORD PushGetDynamicMsgForApp(DWORD appId, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly) {
  PUSH_STORE_CALL(PushGetDynamicMsgForApp, 0u, appId, itemLimit, out, unreadOnly);
}
DWORD PushGetShareMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly) {
  PUSH_STORE_CALL(PushGetShareMsg, 0u, groupLimit, itemLimit, out, unreadOnly);
}
DWORD PushGetShareMsgForApp(DWORD appId, DWORD shareKind, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly) {
  PUSH_STORE_CALL(PushGetShareMsgForApp, 0u, appId, shareKind, itemLimit, out, unreadOnly);
}
DWORD GetMyShareMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out) {
  PUSH_STORE_CALL(GetMyShareMsg, 0u, groupLimit, itemLimit, out);
}
DWORD GetMyShareMsgForApp(DWORD appId, DWORD shareKind, DWORD itemLimit, MsgGroupRecord** out,
                          const char* descriptionKey) {
  PUSH_STORE_CALL(GetMyShareMsgForApp, 0u, appId, shareKind, itemLimit, out, descriptionKey);
}
const char* getAppDesc() {
  static void* address = nullptr;
  auto function = Function<Api::GetAppDescFn>(Names::getAppDesc, address);
  return function ? function() : nullptr;
}

void PushFreeSystemMsgList(SystemMsgRecord* list) { PUSH_STORE_CALL(PushFreeSystemMsgList, , list); }
void PushFreeDynamicMsgGroupList(MsgGroupRecord* list) { PUSH_STORE_CALL(PushFreeDynamicMsgGroupList, , list); }
void PushFreeShareMsgGroupList(MsgGroupRecord* list) { PUSH_STORE_CALL(PushFreeShareMsgGroupList, , list); }
void FreeMyLocalShareMsgGroupList(MsgGroupRecord* list) { PUSH_STORE_CALL(FreeMyLocalShareMsgGroupList, , list); }

DWORD PushGetUnreadDynamicMsgCountForApp(DWORD appId) {
  PUSH_STORE_CALL(PushGetUnreadDynamicMsgCountForApp, 0u, appId);
}
void PushUpdateDynamicMsgReadState(DWORD appId, DWORD read, DWORD all) {
  PUSH_STORE_CALL(PushUpdateDynamicMsgReadState, , appId, read, all);
}
void PushDeleteDynamicMsg(DWORD appId, DWORD time) { PUSH_STORE_CALL(PushDeleteDynamicMsg, , appId, time); }
bool PushShieldDynamicMsgForApp(DWORD appId, DWORD unshield) {
  PUSH_STORE_CALL(PushShieldDynamicMsgForApp, false, appId, unshield);
}
void PushUpdateShareMsgReadState(DWORD appId, DWORD shareKind, DWORD read, DWORD time) {
  PUSH_STORE_CALL(PushUpdateShareMsgReadState, , appId, shareKind, read, time);
}
void PushDeleteShareMsg(DWORD appId, DWORD time) { PUSH_STORE_CALL(PushDeleteShareMsg, , appId, time); }
void PushUpdateSystemMsgReadState(DWORD msgId, DWORD read) {
  PUSH_STORE_CALL(PushUpdateSystemMsgReadState, , msgId, read);
}
DWORD PushGetNoticedSystemMsg(DWORD msgId, DWORD within, DWORD markRead, SystemMsgRecord* out) {
  PUSH_STORE_CALL(PushGetNoticedSystemMsg, 0u, msgId, within, markRead, out);
}
void PushDeleteSystemMsg(DWORD msgId, DWORD time) { PUSH_STORE_CALL(PushDeleteSystemMsg, , msgId, time); }
void PushDeleteMyShareMsg(DWORD appId, DWORD time) { PUSH_STORE_CALL(PushDeleteMyShareMsg, , appId, time); }

void AddPushCommandCallback(PushCommandCallback callback, DWORD appId, DWORD shareKind, DWORD kindMask,
                            DWORD eventMask) {
  PUSH_STORE_CALL(AddPushCommandCallback, , callback, appId, shareKind, kindMask, eventMask);
}
void RemovePushCommandCallback(PushCommandCallback callback) {
  PUSH_STORE_CALL(RemovePushCommandCallback, , callback);
}

#undef PUSH_STORE_CALL

}  // namespace PushStore
