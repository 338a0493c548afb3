// The push store's library boundary: what pushrelay.so exports with C linkage, as
// function-pointer types under the export names, the push command it calls back
// with, and the kind numberings that meet at this boundary. Both the app's
// wrappers and the library itself are checked against these types.
//
// Three numberings of message kinds cross here and must not be mixed; each has its
// own type: MsgKind (MsgKind.h) for the "ByType" functions and
// PushClearMsg, PushKindBit for word 0 of a push command, RecordKind
// (StoreRecords.h) inside the records.
//
// Records: StoreRecords.h. On 64-bit Linux MsgGroupRecord is 24 bytes, its
// item address (a pointer) 8 bytes at offset 16; every other size and offset is the
// product's.
//
// Lists: a filling function returns the element count and sets the out list; it
// never hands out a list of 0 elements (the out list is left untouched then). The
// store owns the memory; a list goes back, at once, to its own release function
// only: a list given to another release function is refused and stays allocated.
#pragma once

#include <cstddef>

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/pushrelay/MsgKind.h>
#include <zelvo/pushrelay/StoreRecords.h>

// Word 0 of a push command. Observers test it as bits; the main window compares it
// as a whole value. The store sends one kind per command and uses 1 for dynamic
// messages; 8 also stands for them.
enum class PushKindBit : DWORD {
  Dynamic = 1,
  Share = 2,
  System = 4,
  DynamicAlso = 8,
  MyShare = 16,
};

// Word 1 of a push command. Observers handle the first bit that is set, in this
// order.
enum class PushEventBit : DWORD {
  New = 1,
  Removed = 2,
  UnreadChanged = 4,
  ShieldChanged = 8,
};

constexpr DWORD ToNumber(PushKindBit kind) {
  return static_cast<DWORD>(kind);
}
constexpr DWORD ToNumber(PushEventBit event) {
  return static_cast<DWORD>(event);
}
constexpr DWORD ToNumber(RecordKind kind) {
  return static_cast<DWORD>(kind);
}

// All five kind values and all four event bits: what the app registers for.
constexpr DWORD kAllPushKinds = 31;
constexpr DWORD kAllPushEvents = 15;

// The six words the store calls back with.
struct PushCommand {
  DWORD kind;       // one PushKindBit
  DWORD events;     // PushEventBit bits
  DWORD appId;      // dynamic, share, my share
  DWORD shareKind;  // share, my share
  // The time of the entry the app's record treats as first: a share group's newest
  // item, a my-share group's oldest item, a system message's own time.
  DWORD thirdKey;
  DWORD msgId;  // system messages
};

static_assert(sizeof(PushCommand) == 24);
static_assert(offsetof(PushCommand, kind) == 0);
static_assert(offsetof(PushCommand, events) == 4);
static_assert(offsetof(PushCommand, appId) == 8);
static_assert(offsetof(PushCommand, shareKind) == 12);
static_assert(offsetof(PushCommand, thirdKey) == 16);
static_assert(offsetof(PushCommand, msgId) == 20);

// Every kind's messages and unread ones as one read of the store found them,
// each array indexed by MsgKind number - 1 (dynamic, share, system, my share).
// Totals count as PushGetMsgCountByType does, unread ones as
// PushGetUnreadCountByType.
struct MsgCountsRecord {
  DWORD total[4];
  DWORD unread[4];
};

static_assert(sizeof(MsgCountsRecord) == 32);

// The command is valid only during the call. The store calls back on the UI run
// loop, on a later turn than the store call that made the change, never inside a
// store call.
using PushCommandCallback = void (*)(const PushCommand* command);

namespace PushRelayApi {

// The library as the app names it; the platform loads the same name ending in .so.
inline constexpr char kLibraryName[] = "pushrelay.dll";

// Counts.
using PushGetAllUnreadMsgCountFn = DWORD (*)();
using PushGetAllUnreadDynamicMsgCountFn = DWORD (*)();
using PushGetAllUnreadShareMsgNumFn = DWORD (*)();
using PushGetNewSystemMsgNumFn = DWORD (*)();  // unread system messages
using GetAllMyShareMsgNumFn = DWORD (*)();     // my-share items

// By MsgKind number (1 to 4; any other number counts 0 and changes nothing).
using PushGetMsgCountByTypeFn = DWORD (*)(DWORD msgKind);
using PushGetUnreadCountByTypeFn = DWORD (*)(DWORD msgKind);
using PushUpdateReadStateByTypeFn = void (*)(DWORD msgKind);  // marks the kind read
using PushClearMsgFn = void (*)(DWORD msgKind);               // empties the kind
// All of the above counts of every kind at once, from one read: what a window
// shows at its opening comes from one state of the store. 1 when `out` is
// filled; 0 when the store cannot be asked or out is null (out untouched then).
using PushGetMsgCountsFn = DWORD (*)(MsgCountsRecord* out);

// Lists. A limit of 0 means no limit. Messages and groups come newest first (a
// group by its newest item); the items of a group oldest first. An item limit keeps
// the items the app's record keeps: the newest of a dynamic or share group, the
// oldest of a my-share group. With the unread-only flag set, only unread items
// count, and groups without one are left out.
using PushGetSystemMsgFn = DWORD (*)(DWORD limit, SystemMsgRecord** out, DWORD unreadOnly);
using PushGetDynamicMsgFn = DWORD (*)(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out,
                                      DWORD unreadOnly);
// At most one group: the app's.
using PushGetDynamicMsgForAppFn = DWORD (*)(DWORD appId, DWORD itemLimit, MsgGroupRecord** out,
                                            DWORD unreadOnly);
using PushGetShareMsgFn = DWORD (*)(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out,
                                    DWORD unreadOnly);
// At most one group: the newest of that app and share kind.
using PushGetShareMsgForAppFn = DWORD (*)(DWORD appId, DWORD shareKind, DWORD itemLimit, MsgGroupRecord** out,
                                          DWORD unreadOnly);
using GetMyShareMsgFn = DWORD (*)(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out);
// At most one group: for share kind 2 with a non-empty description key, the group
// of that description; otherwise the newest of that app and share kind.
using GetMyShareMsgForAppFn = DWORD (*)(DWORD appId, DWORD shareKind, DWORD itemLimit, MsgGroupRecord** out,
                                        const char* descriptionKey);
// The description (UTF-8) of the my-share change last delivered to the callbacks,
// "" when there is none; owned by the store, valid until the next call.
using GetAppDescFn = const char* (*)();

// Releasing; a null list is ignored.
using PushFreeSystemMsgListFn = void (*)(SystemMsgRecord* list);
using PushFreeDynamicMsgGroupListFn = void (*)(MsgGroupRecord* list);
using PushFreeShareMsgGroupListFn = void (*)(MsgGroupRecord* list);
using FreeMyLocalShareMsgGroupListFn = void (*)(MsgGroupRecord* list);

// Per app or message.
using PushGetUnreadDynamicMsgCountForAppFn = DWORD (*)(DWORD appId);
// read: 1 marks read, 0 unread; all: 1 every message of the app, 0 its newest only.
using PushUpdateDynamicMsgReadStateFn = void (*)(DWORD appId, DWORD read, DWORD all);
// time: 0 every message of the app, else the app's messages of that time.
using PushDeleteDynamicMsgFn = void (*)(DWORD appId, DWORD time);
// unshield: 0 shields the app (its later dynamic messages are refused), 1 lifts it.
// True when the app's state is now the one asked for.
using PushShieldDynamicMsgForAppFn = bool (*)(DWORD appId, DWORD unshield);
// The share group of the app and share kind that holds an item of that time (time
// 0: every group of the app and share kind).
using PushUpdateShareMsgReadStateFn = void (*)(DWORD appId, DWORD shareKind, DWORD read, DWORD time);
// The app's group that holds an item of that time; 0 deletes nothing.
using PushDeleteShareMsgFn = void (*)(DWORD appId, DWORD time);
using PushUpdateSystemMsgReadStateFn = void (*)(DWORD msgId, DWORD read);
// What a page shows for a notice of a new system message: the message the notice
// names (msgId 0: the newest) when it is among the `within` newest (0 counts as
// 1), copied into `out` as PushGetSystemMsg gives it, with the read state it had.
// With markRead set it is marked read in the same transaction as the read. 1 when
// found; 0 when not, or when out is null (out left untouched then).
using PushGetNoticedSystemMsgFn = DWORD (*)(DWORD msgId, DWORD within, DWORD markRead, SystemMsgRecord* out);
// The message of that id and time; both keys must match.
using PushDeleteSystemMsgFn = void (*)(DWORD msgId, DWORD time);
using PushDeleteMyShareMsgFn = void (*)(DWORD appId, DWORD time);

// Notifications. appId 0 hears every app, else that app only; shareKind 0 every
// share kind, else that one (commands without a share kind always pass it). A
// command is heard when its kind meets kindMask and its events meet eventMask.
// Adding a callback again replaces its filters.
using AddPushCommandCallbackFn = void (*)(PushCommandCallback callback, DWORD appId, DWORD shareKind,
                                          DWORD kindMask, DWORD eventMask);
using RemovePushCommandCallbackFn = void (*)(PushCommandCallback callback);

// The export names, for lookup by name.
namespace Names {
inline constexpr char PushGetAllUnreadMsgCount[] = "PushGetAllUnreadMsgCount";
inline constexpr char PushGetAllUnreadDynamicMsgCount[] = "PushGetAllUnreadDynamicMsgCount";
inline constexpr char PushGetAllUnreadShareMsgNum[] = "PushGetAllUnreadShareMsgNum";
inline constexpr char PushGetNewSystemMsgNum[] = "PushGetNewSystemMsgNum";
inline constexpr char GetAllMyShareMsgNum[] = "GetAllMyShareMsgNum";
inline constexpr char PushGetMsgCountByType[] = "PushGetMsgCountByType";
inline constexpr char PushGetUnreadCountByType[] = "PushGetUnreadCountByType";
inline constexpr char PushUpdateReadStateByType[] = "PushUpdateReadStateByType";
inline constexpr char PushClearMsg[] = "PushClearMsg";
inline constexpr char PushGetMsgCounts[] = "PushGetMsgCounts";
inline constexpr char PushGetSystemMsg[] = "PushGetSystemMsg";
inline constexpr char PushGetDynamicMsg[] = "PushGetDynamicMsg";
inline constexpr char PushGetDynamicMsgForApp[] = "PushGetDynamicMsgForApp";
inline constexpr char PushGetShareMsg[] = "PushGetShareMsg";
inline constexpr char PushGetShareMsgForApp[] = "PushGetShareMsgForApp";
inline constexpr char GetMyShareMsg[] = "GetMyShareMsg";
inline constexpr char GetMyShareMsgForApp[] = "GetMyShareMsgForApp";
inline constexpr char getAppDesc[] = "getAppDesc";
inline constexpr char PushFreeSystemMsgList[] = "PushFreeSystemMsgList";
inline constexpr char PushFreeDynamicMsgGroupList[] = "PushFreeDynamicMsgGroupList";
inline constexpr char PushFreeShareMsgGroupList[] = "PushFreeShareMsgGroupList";
inline constexpr char FreeMyLocalShareMsgGroupList[] = "FreeMyLocalShareMsgGroupList";
inline constexpr char PushGetUnreadDynamicMsgCountForApp[] = "PushGetUnreadDynamicMsgCountForApp";
inline constexpr char PushUpdateDynamicMsgReadState[] = "PushUpdateDynamicMsgReadState";
inline constexpr char PushDeleteDynamicMsg[] = "PushDeleteDynamicMsg";
inline constexpr char PushShieldDynamicMsgForApp[] = "PushShieldDynamicMsgForApp";
inline constexpr char PushUpdateShareMsgReadState[] = "PushUpdateShareMsgReadState";
inline constexpr char PushDeleteShareMsg[] = "PushDeleteShareMsg";
inline constexpr char PushUpdateSystemMsgReadState[] = "PushUpdateSystemMsgReadState";
inline constexpr char PushGetNoticedSystemMsg[] = "PushGetNoticedSystemMsg";
inline constexpr char PushDeleteSystemMsg[] = "PushDeleteSystemMsg";
inline constexpr char PushDeleteMyShareMsg[] = "PushDeleteMyShareMsg";
inline constexpr char AddPushCommandCallback[] = "AddPushCommandCallback";
inline constexpr char RemovePushCommandCallback[] = "RemovePushCommandCallback";
}  // namespace Names

// Every export, in one list (tests check the library exports exactly these).
inline constexpr const char* kAllExportNames[] = {
    Names::PushGetAllUnreadMsgCount,
    Names::PushGetAllUnreadDynamicMsgCount,
    Names::PushGetAllUnreadShareMsgNum,
    Names::PushGetNewSystemMsgNum,
    Names::GetAllMyShareMsgNum,
    Names::PushGetMsgCountByType,
    Names::PushGetUnreadCountByType,
    Names::PushUpdateReadStateByType,
    Names::PushClearMsg,
    Names::PushGetMsgCounts,
    Names::PushGetSystemMsg,
    Names::PushGetDynamicMsg,
    Names::PushGetDynamicMsgForApp,
    Names::PushGetShareMsg,
    Names::PushGetShareMsgForApp,
    Names::GetMyShareMsg,
    Names::GetMyShareMsgForApp,
    Names::getAppDesc,
    Names::PushFreeSystemMsgList,
    Names::PushFreeDynamicMsgGroupList,
    Names::PushFreeShareMsgGroupList,
    Names::FreeMyLocalShareMsgGroupList,
    Names::PushGetUnreadDynamicMsgCountForApp,
    Names::PushUpdateDynamicMsgReadState,
    Names::PushDeleteDynamicMsg,
    Names::PushShieldDynamicMsgForApp,
    Names::PushUpdateShareMsgReadState,
    Names::PushDeleteShareMsg,
    Names::PushUpdateSystemMsgReadState,
    Names::PushGetNoticedSystemMsg,
    Names::PushDeleteSystemMsg,
    Names::PushDeleteMyShareMsg,
    Names::AddPushCommandCallback,
    Names::RemovePushCommandCallback,
};

}  // namespace PushRelayApi
