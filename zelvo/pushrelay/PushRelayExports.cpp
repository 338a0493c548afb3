// The exported functions: each checks its arguments, reaches the process's store
// and answers the failure value (0, false, nothing) when the store cannot be
// opened. Their types are checked against the shared contract.
#include <type_traits>

#include <zelvo/libs/LinkedPlatformApi.h>
#include <zelvo/pushrelay/PushRelayApi.h>

#include "PushRelayService.h"
#ifdef PUSHRELAY_WITH_WORLD
#include "ZelvoState.h"
#endif

// Plain C entry points over the process's one store and its change relay. Calls that answer a
// value mostly go through WithStore and changes through ChangeStore; both ask for the service
// anew, so a store that failed to open is tried again at the next call. Lists come back as one
// block that the store keeps on record, and each must return through the release function of its
// own kind. Callbacks are held by the relay, not here. The checks at the end tie the signatures to
// the shared contract at compile time.
#define PUSHRELAY_EXPORT extern "C" __attribute__((visibility("default")))

using PushRelay::GroupBox;
using PushRelay::GroupQuery;
using PushRelay::PushRelayService;
using PushRelay::PushRelayStore;

namespace {

// Result follows from what fn returns, so the default failure is 0, false or an empty optional. A
// count of 0 may therefore mean an empty box or a store that did not open.
template <class Fn, class Result = std::invoke_result_t<Fn, PushRelayStore&>>
Result WithStore(Fn&& fn, Result failure = Result()) {
  PushRelayService* service = PushRelayService::Get();
  if (!service) return failure;
  return fn(service->Store());
}

// The result of fn is dropped: a caller cannot tell a change that was made from one that found
// nothing to do.
template <class Fn>
void ChangeStore(Fn&& fn) {
  if (PushRelayService* service = PushRelayService::Get()) fn(service->Store());
}

// The store writes *out only when it returns at least one group, so after a 0 the caller's pointer
// is as it was and must not be read or freed unless the caller set it beforehand.
DWORD Groups(const GroupQuery& query, MsgGroupRecord** out) {
  if (!out) return 0;
  return WithStore([&](PushRelayStore& store) { return store.GroupList(query, out); });
}

// A limit of 0 means no limit. With groupLimit 3 and itemLimit 5 the list has at most 3 groups of
// at most 5 items each.
DWORD EveryGroup(GroupBox box, DWORD groupLimit, DWORD itemLimit, DWORD unreadOnly, MsgGroupRecord** out) {
  return Groups({.box = box, .groupLimit = groupLimit, .itemLimit = itemLimit, .unreadOnly = unreadOnly != 0},
                out);
}

// The one group of an app (and share kind): the newest.
DWORD AppGroup(GroupBox box, DWORD appId, std::optional<DWORD> shareKind, DWORD itemLimit, DWORD unreadOnly,
               MsgGroupRecord** out) {
  // An empty shareKind matches any share kind, but 0 is a value like any other here and matches
  // only rows stored with 0.
  return Groups({.box = box,
                 .groupLimit = 1,
                 .itemLimit = itemLimit,
                 .unreadOnly = unreadOnly != 0,
                 .appId = appId,
                 .shareKind = shareKind},
                out);
}

// An unknown number answers 0 before the store is reached.
DWORD ByKind(DWORD number, DWORD (PushRelayStore::*count)(MsgKind)) {
  std::optional<MsgKind> kind = MsgKindFromNumber(number);
  if (!kind) return 0;
  return WithStore([&](PushRelayStore& store) { return (store.*count)(*kind); });
}

// The box is the tag the list was recorded under: the store logs and keeps a list that comes back
// under another box, or twice, rather than freeing it.
void FreeGroups(GroupBox box, MsgGroupRecord* list) {
  if (!list) return;
  ChangeStore([&](PushRelayStore& store) { store.FreeGroupList(box, list); });
}

}  // namespace

// ---- counts ----

PUSHRELAY_EXPORT DWORD PushGetAllUnreadMsgCount() {
  // The user's own shares are stored as read, so they add nothing: 2 system, 3 dynamic and 1
  // friend's share unread give 6.
  return WithStore([](PushRelayStore& store) { return store.AllUnreadCount(); });
}

PUSHRELAY_EXPORT DWORD PushGetAllUnreadDynamicMsgCount() {
  return WithStore([](PushRelayStore& store) { return store.UnreadCount(MsgKind::Dynamic); });
}

PUSHRELAY_EXPORT DWORD PushGetAllUnreadShareMsgNum() {
  return WithStore([](PushRelayStore& store) { return store.UnreadCount(MsgKind::Share); });
}

PUSHRELAY_EXPORT DWORD PushGetNewSystemMsgNum() {
  return WithStore([](PushRelayStore& store) { return store.UnreadCount(MsgKind::System); });
}

PUSHRELAY_EXPORT DWORD GetAllMyShareMsgNum() {
  // This counts all the messages, since an unread count of the user's own shares would be 0.
  return WithStore([](PushRelayStore& store) { return store.MessageCount(MsgKind::MyShare); });
}

PUSHRELAY_EXPORT DWORD PushGetMsgCountByType(DWORD kind) {
  return ByKind(kind, &PushRelayStore::MessageCount);
}

PUSHRELAY_EXPORT DWORD PushGetUnreadCountByType(DWORD kind) {
  return ByKind(kind, &PushRelayStore::UnreadCount);
}

PUSHRELAY_EXPORT DWORD PushGetMsgCounts(MsgCountsRecord* out) {
  if (!out) return 0;
  // The optional keeps a failed read apart from zeros: an empty store answers 1 with every count
  // 0, a failure answers 0 and leaves *out alone.
  std::optional<MsgCountsRecord> counts =
      WithStore([](PushRelayStore& store) { return store.AllCounts(); }, std::optional<MsgCountsRecord>());
  if (!counts) return 0;
  *out = *counts;
  return 1;
}

PUSHRELAY_EXPORT void PushUpdateReadStateByType(DWORD number) {
  if (std::optional<MsgKind> kind = MsgKindFromNumber(number))
    ChangeStore([&](PushRelayStore& store) { store.MarkKindRead(*kind); });
}

PUSHRELAY_EXPORT void PushClearMsg(DWORD number) {
  // Read messages go as well as unread ones.
  if (std::optional<MsgKind> kind = MsgKindFromNumber(number))
    ChangeStore([&](PushRelayStore& store) { store.Clear(*kind); });
}

// ---- lists ----

PUSHRELAY_EXPORT DWORD PushGetSystemMsg(DWORD limit, SystemMsgRecord** out, DWORD unreadOnly) {
  if (!out) return 0;
  return WithStore([&](PushRelayStore& store) { return store.SystemList(limit, unreadOnly != 0, out); });
}

PUSHRELAY_EXPORT DWORD PushGetDynamicMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out,
                                         DWORD unreadOnly) {
  return EveryGroup(GroupBox::Dynamic, groupLimit, itemLimit, unreadOnly, out);
}

PUSHRELAY_EXPORT DWORD PushGetDynamicMsgForApp(DWORD appId, DWORD itemLimit, MsgGroupRecord** out,
                                               DWORD unreadOnly) {
  // Dynamic messages are stored without a share kind or group key, so an app has a single group of
  // them.
  return AppGroup(GroupBox::Dynamic, appId, std::nullopt, itemLimit, unreadOnly, out);
}

PUSHRELAY_EXPORT DWORD PushGetShareMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out,
                                       DWORD unreadOnly) {
  return EveryGroup(GroupBox::Share, groupLimit, itemLimit, unreadOnly, out);
}

PUSHRELAY_EXPORT DWORD PushGetShareMsgForApp(DWORD appId, DWORD shareKind, DWORD itemLimit,
                                             MsgGroupRecord** out, DWORD unreadOnly) {
  return AppGroup(GroupBox::Share, appId, shareKind, itemLimit, unreadOnly, out);
}

PUSHRELAY_EXPORT DWORD GetMyShareMsg(DWORD groupLimit, DWORD itemLimit, MsgGroupRecord** out) {
  // No unread filter is offered, as it would leave this list empty. The item limit keeps a group's
  // oldest items: of 5 with limit 2, the first 2 shared.
  return EveryGroup(GroupBox::MyShare, groupLimit, itemLimit, 0, out);
}

PUSHRELAY_EXPORT DWORD GetMyShareMsgForApp(DWORD appId, DWORD shareKind, DWORD itemLimit,
                                           MsgGroupRecord** out, const char* descriptionKey) {
  if (!out) return 0;
  return WithStore([&](PushRelayStore& store) {
    // The description key counts only for share kind 2 and when not empty; otherwise, null
    // included, the newest group of that app and share kind is taken.
    return store.MyShareGroupForApp(appId, shareKind, itemLimit, descriptionKey, out);
  });
}

PUSHRELAY_EXPORT const char* getAppDesc() {
  PushRelayService* service = PushRelayService::Get();
  // The pointer leads into the relay's own string, so a caller that needs the text after a later
  // change is handed out must copy it.
  return service ? service->Relay().CurrentDescription().c_str() : "";
}

PUSHRELAY_EXPORT void PushFreeSystemMsgList(SystemMsgRecord* list) {
  if (list) ChangeStore([&](PushRelayStore& store) { store.FreeSystemList(list); });
}

PUSHRELAY_EXPORT void PushFreeDynamicMsgGroupList(MsgGroupRecord* list) {
  FreeGroups(GroupBox::Dynamic, list);
}

PUSHRELAY_EXPORT void PushFreeShareMsgGroupList(MsgGroupRecord* list) {
  FreeGroups(GroupBox::Share, list);
}

PUSHRELAY_EXPORT void FreeMyLocalShareMsgGroupList(MsgGroupRecord* list) {
  FreeGroups(GroupBox::MyShare, list);
}

// ---- per app or message ----

PUSHRELAY_EXPORT DWORD PushGetUnreadDynamicMsgCountForApp(DWORD appId) {
  return WithStore([&](PushRelayStore& store) { return store.UnreadDynamicCountForApp(appId); });
}

PUSHRELAY_EXPORT void PushUpdateDynamicMsgReadState(DWORD appId, DWORD read, DWORD all) {
  // With all 0 only the app's newest message is touched, and nothing is journaled if it already
  // has the asked state.
  ChangeStore([&](PushRelayStore& store) { store.MarkDynamicRead(appId, read != 0, all != 0); });
}

PUSHRELAY_EXPORT void PushDeleteDynamicMsg(DWORD appId, DWORD time) {
  // Time 0 removes all the app's messages. With messages at 100, 100 and 200, time 100 removes
  // two, and the journal row carries New beside Removed because one remains.
  ChangeStore([&](PushRelayStore& store) { store.DeleteDynamic(appId, time); });
}

PUSHRELAY_EXPORT bool PushShieldDynamicMsgForApp(DWORD appId, DWORD unshield) {
  // The argument is inverted: 0 shields. An app already in the asked state also counts as done,
  // since has_value looks past whether anything changed.
  const bool done = WithStore(
      [&](PushRelayStore& store) { return store.SetShielded(appId, unshield == 0).has_value(); });
  // The store's shield and the app's own roaming flag in the world are one
  // fact: the platform answers the flag, the store refuses the messages.
#ifdef PUSHRELAY_WITH_WORLD
  if (done) {
    // The flag follows the store's answer, and a missing world does not alter the result.
    if (ZelvoState::World* world = ZelvoState::SharedWorld())
      world->SetRoamBoolean(appId, kAppRoamFlagDynamicShield, unshield == 0);
  }
#endif
  return done;
}

PUSHRELAY_EXPORT void PushUpdateShareMsgReadState(DWORD appId, DWORD shareKind, DWORD read, DWORD time) {
  // A time picks one group holding an item of that time and marks the whole group; time 0 marks
  // all the app's groups of this share kind.
  ChangeStore([&](PushRelayStore& store) { store.MarkShareRead(appId, shareKind, read != 0, time); });
}

PUSHRELAY_EXPORT void PushDeleteShareMsg(DWORD appId, DWORD time) {
  // Time 0 deletes nothing here, unlike for dynamic messages. A group whose newest item has the
  // time wins over one merely holding it: with a kind 1 group at 100 and 200 and a kind 2 share at
  // 100, time 100 deletes the latter.
  ChangeStore([&](PushRelayStore& store) { store.DeleteShareGroup(GroupBox::Share, appId, time); });
}

PUSHRELAY_EXPORT void PushUpdateSystemMsgReadState(DWORD msgId, DWORD read) {
  ChangeStore([&](PushRelayStore& store) { store.MarkSystemRead(msgId, read != 0); });
}

PUSHRELAY_EXPORT DWORD PushGetNoticedSystemMsg(DWORD msgId, DWORD within, DWORD markRead, SystemMsgRecord* out) {
  if (!out) return 0;
  // msgId 0 asks for the newest message. A named one must be among the newest within, where 0
  // counts as 1: with 3, at most two may come before it. The record is read before the mark, so a
  // message marked by this call still shows as unread.
  std::optional<SystemMsgRecord> noticed = WithStore(
      [&](PushRelayStore& store) { return store.NoticedSystemMessage(msgId, within, markRead != 0); });
  if (!noticed) return 0;
  *out = *noticed;
  return 1;
}

PUSHRELAY_EXPORT void PushDeleteSystemMsg(DWORD msgId, DWORD time) {
  // Both id and time must match, or nothing is deleted.
  ChangeStore([&](PushRelayStore& store) { store.DeleteSystem(msgId, time); });
}

PUSHRELAY_EXPORT void PushDeleteMyShareMsg(DWORD appId, DWORD time) {
  ChangeStore([&](PushRelayStore& store) { store.DeleteShareGroup(GroupBox::MyShare, appId, time); });
}

// ---- notifications ----

PUSHRELAY_EXPORT void AddPushCommandCallback(PushCommandCallback callback, DWORD appId, DWORD shareKind,
                                             DWORD kindMask, DWORD eventMask) {
  if (!callback) return;
  // Without a service the callback is not remembered, so the caller has to add it again later.
  if (PushRelayService* service = PushRelayService::Get())
    service->Relay().Add(callback, appId, shareKind, kindMask, eventMask);
}

PUSHRELAY_EXPORT void RemovePushCommandCallback(PushCommandCallback callback) {
  if (!callback) return;
  if (PushRelayService* service = PushRelayService::Get()) service->Relay().Remove(callback);
}

// Every export has exactly the type the app's wrappers call it through.
namespace Api = PushRelayApi;
// The types must be identical, not just convertible, so a changed parameter or return type stops
// the build.
#define PUSHRELAY_CHECK(name) static_assert(std::is_same_v<decltype(&name), Api::name##Fn>, #name)
PUSHRELAY_CHECK(PushGetAllUnreadMsgCount);
PUSHRELAY_CHECK(PushGetAllUnreadDynamicMsgCount);
PUSHRELAY_CHECK(PushGetAllUnreadShareMsgNum);
PUSHRELAY_CHECK(PushGetNewSystemMsgNum);
PUSHRELAY_CHECK(GetAllMyShareMsgNum);
PUSHRELAY_CHECK(PushGetMsgCountByType);
PUSHRELAY_CHECK(PushGetUnreadCountByType);
PUSHRELAY_CHECK(PushUpdateReadStateByType);
PUSHRELAY_CHECK(PushClearMsg);
PUSHRELAY_CHECK(PushGetMsgCounts);
PUSHRELAY_CHECK(PushGetSystemMsg);
PUSHRELAY_CHECK(PushGetDynamicMsg);
PUSHRELAY_CHECK(PushGetDynamicMsgForApp);
PUSHRELAY_CHECK(PushGetShareMsg);
PUSHRELAY_CHECK(PushGetShareMsgForApp);
PUSHRELAY_CHECK(GetMyShareMsg);
PUSHRELAY_CHECK(GetMyShareMsgForApp);
// Written out because the macro would paste getAppDescFn, while the contract's name begins with a
// capital.
static_assert(std::is_same_v<decltype(&getAppDesc), Api::GetAppDescFn>);
PUSHRELAY_CHECK(PushFreeSystemMsgList);
PUSHRELAY_CHECK(PushFreeDynamicMsgGroupList);
PUSHRELAY_CHECK(PushFreeShareMsgGroupList);
PUSHRELAY_CHECK(FreeMyLocalShareMsgGroupList);
PUSHRELAY_CHECK(PushGetUnreadDynamicMsgCountForApp);
PUSHRELAY_CHECK(PushUpdateDynamicMsgReadState);
PUSHRELAY_CHECK(PushDeleteDynamicMsg);
PUSHRELAY_CHECK(PushShieldDynamicMsgForApp);
PUSHRELAY_CHECK(PushUpdateShareMsgReadState);
PUSHRELAY_CHECK(PushDeleteShareMsg);
PUSHRELAY_CHECK(PushUpdateSystemMsgReadState);
PUSHRELAY_CHECK(PushGetNoticedSystemMsg);
PUSHRELAY_CHECK(PushDeleteSystemMsg);
PUSHRELAY_CHECK(PushDeleteMyShareMsg);
PUSHRELAY_CHECK(AddPushCommandCallback);
PUSHRELAY_CHECK(RemovePushCommandCallback);
