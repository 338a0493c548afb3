// Small stand-ins for the platform core, the data center and the push store,
// built as libraries under the platform's names so that the app's own loading
// code finds them. Each records what it was asked; tests read it back through
// the Fake* exports.
#include <cstring>
#include <string>
#include <vector>

#include <zelvo/libs/PlatformBlocks.h>
#include <zelvo/pushrelay/PushRelayApi.h>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Each fake library is this file built with one FAKE_ definition, so what the
// other fakes keep is unused in it.
namespace {
[[maybe_unused]] DWORD gLastRunApp = 0;
std::u16string gLastLaunch;
[[maybe_unused]] int gRunCount = 0;

std::vector<DataCenterNoticeFunction> gNotices;
int gAddNoticeCalls = 0;
int gRemoveNoticeCalls = 0;

[[maybe_unused]] PushCommandCallback gPushCallback = nullptr;
[[maybe_unused]] DWORD gPushMasks[4] = {};
[[maybe_unused]] DWORD gCounts[3] = {};
[[maybe_unused]] const char* gLastDescriptionKey = reinterpret_cast<const char*>(1);

[[maybe_unused]] void AddNotice(DataCenterNoticeFunction f, DWORD) {
  ++gAddNoticeCalls;
  gNotices.push_back(f);
}
[[maybe_unused]] void RemoveNotice(DataCenterNoticeFunction f) {
  ++gRemoveNoticeCalls;
  for (auto it = gNotices.begin(); it != gNotices.end(); ++it) {
    if (*it == f) {
      gNotices.erase(it);
      break;
    }
  }
}
}  // namespace

#if defined(FAKE_ZELVOCORE)
FAKE_EXPORT DWORD ZCRunApp(DWORD appId, const WCHAR* launchText) {
  gLastRunApp = appId;
  gLastLaunch = launchText ? launchText : u"";
  ++gRunCount;
  return 1;
}
FAKE_EXPORT int FakeRunCount(DWORD* appId, char16_t* text, int capacity) {
  *appId = gLastRunApp;
  std::u16string cut = gLastLaunch.substr(0, static_cast<std::size_t>(capacity - 1));
  std::memcpy(text, cut.c_str(), (cut.size() + 1) * sizeof(char16_t));
  return gRunCount;
}
#endif

#if defined(FAKE_DATAHUB)
FAKE_EXPORT void ZelvoDataCenter(DataCenterBlock* block) {
  block->entries[DataCenterEntry::kAddNoticeCallback] = reinterpret_cast<void*>(&AddNotice);
  block->entries[DataCenterEntry::kRemoveNoticeCallback] = reinterpret_cast<void*>(&RemoveNotice);
}
FAKE_EXPORT void FakeNoticeCalls(int* adds, int* removes, int* registered) {
  *adds = gAddNoticeCalls;
  *removes = gRemoveNoticeCalls;
  *registered = static_cast<int>(gNotices.size());
}
FAKE_EXPORT void FakeFireNotice(DWORD first, DWORD second) {
  for (DataCenterNoticeFunction f : std::vector<DataCenterNoticeFunction>(gNotices)) f(first, second);
}
#endif

#if defined(FAKE_PUSHRELAY)
// A store that lacks "getAppDesc".
FAKE_EXPORT DWORD PushGetAllUnreadDynamicMsgCount() { return gCounts[0]; }
FAKE_EXPORT DWORD PushGetAllUnreadShareMsgNum() { return gCounts[1]; }
FAKE_EXPORT DWORD PushGetNewSystemMsgNum() { return gCounts[2]; }
FAKE_EXPORT DWORD GetMyShareMsgForApp(DWORD, DWORD, DWORD, MsgGroupRecord**, const char* descriptionKey) {
  gLastDescriptionKey = descriptionKey;
  return 0;
}
FAKE_EXPORT void AddPushCommandCallback(PushCommandCallback callback, DWORD appId, DWORD shareKind, DWORD kinds,
                                        DWORD events) {
  gPushCallback = callback;
  gPushMasks[0] = appId;
  gPushMasks[1] = shareKind;
  gPushMasks[2] = kinds;
  gPushMasks[3] = events;
}
FAKE_EXPORT void RemovePushCommandCallback(PushCommandCallback callback) {
  if (gPushCallback == callback) gPushCallback = nullptr;
}
FAKE_EXPORT void FakeSetCounts(DWORD dynamic, DWORD shares, DWORD system) {
  gCounts[0] = dynamic;
  gCounts[1] = shares;
  gCounts[2] = system;
}
FAKE_EXPORT bool FakePushCallback(DWORD masks[4]) {
  std::memcpy(masks, gPushMasks, sizeof gPushMasks);
  return gPushCallback != nullptr;
}
FAKE_EXPORT void FakeFirePush(const PushCommand* command) {
  if (gPushCallback) gPushCallback(command);
}
FAKE_EXPORT const char* FakeLastDescriptionKey() { return gLastDescriptionKey; }
#endif

#if defined(FAKE_NOTHING)
FAKE_EXPORT int FakeNothing() { return 0; }
#endif
