// The app's wrappers of the push store's functions, under the store's names and
// signatures. The store's library is loaded from the bin folder at the first
// call and each function is found by name once; while the library or a
// function cannot be had, the call answers its failure value (0, false or
// nothing, out lists untouched) and the next call tries again.
#pragma once

#include <zelvo/pushrelay/PushRelayApi.h>

namespace PushStore {

DWORD PushGetAllUnreadMsgCount();
DWORD PushGetAllUnreadDynamicMsgCount();
DWORD PushGetAllUnreadShareMsgNum();
DWORD PushGetNewSystemMsgNum();
DWORD GetAllMyShareMsgNum();

DWORD PushGetMsgCountByType(MsgKind kind);
DWORD PushGetUnreadCountByType(MsgKind kind);
void PushUpdateReadStateByType(MsgKind kind);
void PushClearMsg(MsgKind kind);
DWORD PushGetMsgCounts(MsgCountsRecord* out);

// A kind's entry in the counts.
inline DWORD TotalOf(const MsgCountsRecord& counts, MsgKind kind) { return counts.total[ToNumber(kind) - 1]; }
inline DWORD UnreadOf(const MsgCountsRecord& counts, MsgKind kind) { return counts.unread[ToNumber(kind) - 1]; }

DWORD PushGetSystemMsg(DWORD limit, SystemMsgRecord** out, DWORD unreadOnly);
DWORD PushGetDynamicMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly);
DWORD PushGetDynamicMsgForApp(DWORD appId, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly);
DWORD PushGetShareMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly);
DWORD PushGetShareMsgForApp(DWORD appId, DWORD shareKind, DWORD itemLimit, MsgGroupRecord** out, DWORD unreadOnly);
DWORD GetMyShareMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out);
DWORD GetMyShareMsgForApp(DWORD appId, DWORD shareKind, DWORD itemLimit, MsgGroupRecord** out,
                          const char* descriptionKey);
// Null when the store cannot be asked.
const char* getAppDesc();

void PushFreeSystemMsgList(SystemMsgRecord* list);
void PushFreeDynamicMsgGroupList(MsgGroupRecord* list);
void PushFreeShareMsgGroupList(MsgGroupRecord* list);
void FreeMyLocalShareMsgGroupList(MsgGroupRecord* list);

DWORD PushGetUnreadDynamicMsgCountForApp(DWORD appId);
void PushUpdateDynamicMsgReadState(DWORD appId, DWORD read, DWORD all);
void PushDeleteDynamicMsg(DWORD appId, DWORD time);
bool PushShieldDynamicMsgForApp(DWORD appId, DWORD unshield);
void PushUpdateShareMsgReadState(DWORD appId, DWORD shareKind, DWORD read, DWORD time);
void PushDeleteShareMsg(DWORD appId, DWORD time);
void PushUpdateSystemMsgReadState(DWORD msgId, DWORD read);
DWORD PushGetNoticedSystemMsg(DWORD msgId, DWORD within, DWORD markRead, SystemMsgRecord* out);
void PushDeleteSystemMsg(DWORD msgId, DWORD time);
void PushDeleteMyShareMsg(DWORD appId, DWORD time);

void AddPushCommandCallback(PushCommandCallback callback, DWORD appId, DWORD shareKind, DWORD kindMask,
                            DWORD eventMask);
void RemovePushCommandCallback(PushCommandCallback callback);

}  // namespace PushStore
