// Stand-ins for the data center (friends and their pictures), the engine (its
// clock) and the desktop helper, built under the platform's library names so
// that the app's own loading code finds them.
#include "FakeModelPlatform.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include <zelvo/libs/PlatformBlocks.h>

// C linkage keeps the plain name for lookup by string, and default visibility exports it even from
// a library built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(FAKE_DATAHUB)
namespace {
std::map<DWORD, std::array<BYTE, kFriendDetailsSize>> gFriends;
// An entry with no bytes is not the same as no entry: the friend then has a picture, but
// FriendPicture hands out a null block.
std::map<DWORD, std::vector<BYTE>> gPictures;

// The caller's buffer must hold kFriendDetailsSize bytes. For an unknown friend it is left as it
// was and the answer is false.
bool FriendDetails(DWORD friendId, BYTE* details) {
  auto it = gFriends.find(friendId);
  if (it == gFriends.end()) return false;
  std::memcpy(details, it->second.data(), kFriendDetailsSize);
  return true;
}
// Any question other than 12 is answered with no, even for a friend who has a picture.
bool FriendHasPicture(DWORD friendKey, DWORD question) {
  return question == 12 && gPictures.count(friendKey) != 0;
}
// The block comes from malloc and no pointer to it is kept here, so releasing it with free falls
// to the caller. Without a picture, or with an empty one, the caller gets null and 0.
void FriendPicture(DWORD friendKey, BYTE** block, DWORD* length) {
  *block = nullptr;
  *length = 0;
  auto it = gPictures.find(friendKey);
  if (it == gPictures.end() || it->second.empty()) return;
  *block = static_cast<BYTE*>(std::malloc(it->second.size()));
  std::memcpy(*block, it->second.data(), it->second.size());
  *length = static_cast<DWORD>(it->second.size());
}
}  // namespace

// The casts to void* below drop the function types, so a signature that drifts from the platform's
// would only show as a bad call at run time. These checks stop the build instead.
static_assert(std::is_same_v<decltype(&FriendDetails), FriendDetailsFunction>);
static_assert(std::is_same_v<decltype(&FriendHasPicture), FriendHasPictureFunction>);
static_assert(std::is_same_v<decltype(&FriendPicture), FriendPictureFunction>);

// Only these three entries are written; the rest of the block stays as the caller prepared it.
FAKE_EXPORT void ZelvoDataCenter(DataCenterBlock* block) {
  block->entries[DataCenterEntry::kFriendDetails] = reinterpret_cast<void*>(&FriendDetails);
  block->entries[DataCenterEntry::kFriendHasPicture] = reinterpret_cast<void*>(&FriendHasPicture);
  block->entries[DataCenterEntry::kFriendPicture] = reinterpret_cast<void*>(&FriendPicture);
}
// Adds the friend or replaces the whole record; kFriendDetailsSize bytes are read from it whatever
// the test filled in.
FAKE_EXPORT void FakeSetFriend(DWORD friendId, const BYTE* record) {
  std::memcpy(gFriends[friendId].data(), record, kFriendDetailsSize);
}
FAKE_EXPORT void FakeSetPicture(DWORD friendKey, const BYTE* data, DWORD length) {
  gPictures[friendKey].assign(data, data + length);
}
FAKE_EXPORT void FakeResetFriends() {
  gFriends.clear();
  gPictures.clear();
}
#endif

#if defined(FAKE_SVCENGINE)
namespace {
// The clock stands still at 0 until FakeSetNow moves it.
DWORD gNow = 0;
DWORD CurrentTime() {
  return gNow;
}
}  // namespace

FAKE_EXPORT void GetZelvoEngine(EngineBlock* block) {
  block->entries[EngineEntry::kCurrentTime] = reinterpret_cast<void*>(&CurrentTime);
}
FAKE_EXPORT void FakeSetNow(DWORD now) {
  gNow = now;
}
#endif

#if defined(FAKE_DESKAIDE)
namespace {
// The counts add up over the library's life and nothing here resets them, while the other fields
// hold only the last call.
FakeDeskAideCalls gCalls;
int gBoxAnswer = 0;
DWORD gOnlineAnswer = 0;

// Copies at most 63 characters, so the last byte keeps its initial zero and ends the text. strncpy
// fills the rest with zeros, so a short text leaves nothing of a longer one before it. A null text
// is recorded as "(null)" to tell it from an empty one.
void CopyText(char (&to)[64], const char* from) {
  std::strncpy(to, from ? from : "(null)", sizeof to - 1);
}
}  // namespace

FAKE_EXPORT int ZDMessageBox(DeskAideApi::OwnerWindow owner, const char* text, const char* caption,
                             DWORD style) {
  ++gCalls.boxCalls;
  gCalls.boxOwner = owner;
  CopyText(gCalls.boxText, text);
  CopyText(gCalls.boxCaption, caption);
  gCalls.boxStyle = style;
  return gBoxAnswer;
}
FAKE_EXPORT DWORD ZDOfflineLogic(DWORD action, DeskAideApi::OwnerWindow owner, DWORD reserved1,
                                 DWORD reserved2) {
  ++gCalls.offlineCalls;
  gCalls.offlineArgs[0] = action;
  // Zero here proves that both reserved words were zero.
  gCalls.offlineArgs[1] = reserved1 | reserved2;
  gCalls.offlineOwner = owner;
  return gOnlineAnswer;
}
FAKE_EXPORT void ZDDoPreInstallAnimation(DWORD appId, const char* iconPath, LONG left, LONG top, LONG right,
                                         LONG bottom) {
  ++gCalls.animationCalls;
  gCalls.animationApp = appId;
  CopyText(gCalls.animationIcon, iconPath);
  const LONG rect[4] = {left, top, right, bottom};
  std::memcpy(gCalls.animationRect, rect, sizeof rect);
}
FAKE_EXPORT void FakeDeskAideAnswer(int boxAnswer, DWORD onlineAnswer) {
  gBoxAnswer = boxAnswer;
  gOnlineAnswer = onlineAnswer;
}
// Points at the live record, not a copy: later calls show through it, and it is valid only while
// the library stays loaded.
FAKE_EXPORT const FakeDeskAideCalls* FakeDeskAideLastCalls() {
  return &gCalls;
}

static_assert(std::is_same_v<decltype(&ZDMessageBox), DeskAideApi::ZDMessageBoxFn>);
static_assert(std::is_same_v<decltype(&ZDOfflineLogic), DeskAideApi::ZDOfflineLogicFn>);
static_assert(std::is_same_v<decltype(&ZDDoPreInstallAnimation), DeskAideApi::ZDDoPreInstallAnimationFn>);
#endif
