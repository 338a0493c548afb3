// A push store that says it holds messages but hands out no list: every count
// is above 0, every list query answers a count above 0 and a null list. Built
// as pushrelay.so in a folder of its own; the sweep puts it into a platform
// root in place of the real store.
#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/pushrelay/PushRelayApi.h>
#include <zelvo/pushrelay/StoreRecords.h>

// Each export answers from a constant: queries return kClaimed, list queries also null the
// caller's pointer, and updates, deletes and frees do nothing. Since no state is kept, calls may
// come in any order and none changes what a later one returns. A caller that takes the count as
// proof of a list would follow a null pointer. C linkage leaves the names unmangled, so a lookup
// by plain name finds them.
#define NULL_STORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Totals and parts share this value, so they don't add up: 3 unread in all, and also 3 for each
// type asked.
constexpr DWORD kClaimed = 3;
}

NULL_STORE_EXPORT DWORD PushGetAllUnreadMsgCount() {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetAllUnreadDynamicMsgCount() {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetAllUnreadShareMsgNum() {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetNewSystemMsgNum() {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD GetAllMyShareMsgNum() {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetMsgCountByType(DWORD) {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetUnreadCountByType(DWORD) {
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetUnreadDynamicMsgCountForApp(DWORD) {
  return kClaimed;
}
// Marking as read has no effect: PushGetUnreadCountByType still answers 3 afterwards.
NULL_STORE_EXPORT void PushUpdateReadStateByType(DWORD) {}
NULL_STORE_EXPORT void PushClearMsg(DWORD) {}

NULL_STORE_EXPORT DWORD PushGetSystemMsg(DWORD, SystemMsgRecord** out, DWORD) {
  // Writing null replaces whatever the caller's pointer held before. A null out is skipped, and
  // the count is returned all the same.
  if (out) *out = nullptr;
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetDynamicMsg(DWORD, DWORD, MsgGroupRecord** out, DWORD) {
  if (out) *out = nullptr;
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetDynamicMsgForApp(DWORD, DWORD, MsgGroupRecord** out, DWORD) {
  if (out) *out = nullptr;
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetShareMsg(DWORD, DWORD, MsgGroupRecord** out, DWORD) {
  if (out) *out = nullptr;
  return kClaimed;
}
NULL_STORE_EXPORT DWORD PushGetShareMsgForApp(DWORD, DWORD, DWORD, MsgGroupRecord** out, DWORD) {
  if (out) *out = nullptr;
  return kClaimed;
}
NULL_STORE_EXPORT DWORD GetMyShareMsg(DWORD, DWORD, MsgGroupRecord** out) {
  if (out) *out = nullptr;
  return kClaimed;
}
NULL_STORE_EXPORT DWORD GetMyShareMsgForApp(DWORD, DWORD, DWORD, MsgGroupRecord** out, const char*) {
  if (out) *out = nullptr;
  return kClaimed;
}
// A null text, not an empty one: building a std::string straight from it is undefined.
NULL_STORE_EXPORT const char* getAppDesc() {
  return nullptr;
}

// The frees can be empty because no list query here allocates anything.
NULL_STORE_EXPORT void PushFreeSystemMsgList(SystemMsgRecord*) {}
NULL_STORE_EXPORT void PushFreeDynamicMsgGroupList(MsgGroupRecord*) {}
NULL_STORE_EXPORT void PushFreeShareMsgGroupList(MsgGroupRecord*) {}
NULL_STORE_EXPORT void FreeMyLocalShareMsgGroupList(MsgGroupRecord*) {}

NULL_STORE_EXPORT void PushUpdateDynamicMsgReadState(DWORD, DWORD, DWORD) {}
NULL_STORE_EXPORT void PushDeleteDynamicMsg(DWORD, DWORD) {}
NULL_STORE_EXPORT bool PushShieldDynamicMsgForApp(DWORD, DWORD) {
  return false;
}
NULL_STORE_EXPORT void PushUpdateShareMsgReadState(DWORD, DWORD, DWORD, DWORD) {}
NULL_STORE_EXPORT void PushDeleteShareMsg(DWORD, DWORD) {}
NULL_STORE_EXPORT void PushUpdateSystemMsgReadState(DWORD, DWORD) {}
NULL_STORE_EXPORT void PushDeleteSystemMsg(DWORD, DWORD) {}
NULL_STORE_EXPORT void PushDeleteMyShareMsg(DWORD, DWORD) {}
// The callback isn't kept, so this store never calls it and the removal has nothing to undo.
NULL_STORE_EXPORT void AddPushCommandCallback(PushCommandCallback, DWORD, DWORD, DWORD, DWORD) {}
NULL_STORE_EXPORT void RemovePushCommandCallback(PushCommandCallback) {}
