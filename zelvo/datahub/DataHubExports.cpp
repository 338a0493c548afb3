// "ZelvoDataCenter": fills the entries the app calls; every other entry stays
// null. Notices: when the world's friends change, every registered notice
// function is called with (1, the friend's id; 0 for several) on a later turn
// of the UI loop, never inside the change.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/libs/PlatformBlocks.h>

#include "FriendDetailsRecord.h"
#include "ZelvoState.h"

namespace {

using ZelvoState::PlatformJournal;

constexpr DWORD kFriendsChangedNotice = 1;

// The mutex guards the list and the observer id together: the observer is added with the first
// function and removed with the last. An id of 0 means none is registered.
struct Notices {
  std::mutex mutex;
  std::vector<DataCenterNoticeFunction> functions;
  ZelvoState::ObserverId observer = 0;
};

Notices& TheNotices() {
  static Notices notices;
  return notices;
}

// Calls the functions on a copy taken under the lock, because a notice function may itself add or
// remove callbacks and would otherwise lock the same mutex twice. The list is read at delivery, so
// a function added after the change but before this turn is called too.
void Deliver(DWORD friendId) {
  std::vector<DataCenterNoticeFunction> functions;
  {
    Notices& notices = TheNotices();
    std::lock_guard lock(notices.mutex);
    functions = notices.functions;
  }
  for (DataCenterNoticeFunction notice : functions) notice(kFriendsChangedNotice, friendId);
}

void AddNoticeCallback(DataCenterNoticeFunction notice, DWORD zero) {
  PlatformJournal::Instance().Record("AddNoticeCallback");
  if (!notice) return;
  Notices& notices = TheNotices();
  std::lock_guard lock(notices.mutex);
  // A function is listed once however often it is added, so one change calls it once and one
  // removal is enough.
  if (std::find(notices.functions.begin(), notices.functions.end(), notice) != notices.functions.end())
    return;
  notices.functions.push_back(notice);
  if (notices.observer == 0) {
    notices.observer = ZelvoState::AddChangeObserver([](ZelvoState::Change change, std::uint32_t friendId, std::uint32_t) {
      if (change != ZelvoState::Change::Friends) return;
      // The id is captured by value because the task runs after this observer has returned.
      KVRunLoop::Instance().Post([friendId] { Deliver(friendId); });
    });
  }
}

void RemoveNoticeCallback(DataCenterNoticeFunction notice) {
  PlatformJournal::Instance().Record("RemoveNoticeCallback");
  Notices& notices = TheNotices();
  std::lock_guard lock(notices.mutex);
  // Erasing a function that was not added does nothing, so a repeated removal is harmless to the
  // list.
  std::erase(notices.functions, notice);
  if (notices.functions.empty() && notices.observer != 0) {
    ZelvoState::RemoveChangeObserver(notices.observer);
    notices.observer = 0;
  }
}

// A journal answer replaces only the result. The record is filled whenever the friend is found,
// even if the answer then turns the result to false; without an answer the result says whether the
// friend was found.
bool FriendDetails(DWORD friendId, BYTE* details) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  std::optional<ZelvoState::FriendInfo> person;
  if (world && details) person = world->Friend(friendId);
  const bool found = person.has_value();
  if (found) FriendDetailsRecord::Fill(*person, details);
  const std::string line = "FriendDetails friend=" + std::to_string(friendId);
  return PlatformJournal::Instance().Ask("FriendDetails", line).value_or(found ? 1 : 0) != 0;
}

// Having no world gives the same result as an unknown key, so the picture functions need only one
// check.
std::optional<ZelvoState::FriendInfo> FriendByKey(DWORD friendKey) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  return world ? world->FriendByKey(friendKey) : std::nullopt;
}

bool FriendHasPicture(DWORD friendKey, DWORD twelve) {
  std::optional<ZelvoState::FriendInfo> person = FriendByKey(friendKey);
  const bool has = person && !person->picture.empty();
  const std::string line =
      "FriendHasPicture key=" + std::to_string(friendKey) + " size=" + std::to_string(twelve);
  return PlatformJournal::Instance().Ask("FriendHasPicture", line).value_or(has ? 1 : 0) != 0;
}

// The caller frees the block with free().
void FriendPicture(DWORD friendKey, BYTE** block, DWORD* length) {
  PlatformJournal::Instance().Record("FriendPicture key=" + std::to_string(friendKey));
  // Both outputs are cleared before anything can fail, so each early return below leaves null and
  // 0 in whichever of them the caller passed.
  if (block) *block = nullptr;
  if (length) *length = 0;
  if (!block || !length) return;
  std::optional<ZelvoState::FriendInfo> person = FriendByKey(friendKey);
  if (!person || person->picture.empty()) return;
  // The block must come from malloc, not new, to match the caller's free(). The outputs are set
  // only after the copy, so a failed allocation leaves them cleared.
  auto* bytes = static_cast<BYTE*>(std::malloc(person->picture.size()));
  if (!bytes) return;
  std::memcpy(bytes, person->picture.data(), person->picture.size());
  *block = bytes;
  *length = static_cast<DWORD>(person->picture.size());
}

// The block stores plain void pointers, and the casts in ZelvoDataCenter would accept a function
// of any signature. These checks make a mismatch with the declared types a compile error.
static_assert(std::is_same_v<decltype(&AddNoticeCallback), AddNoticeCallbackFunction>);
static_assert(std::is_same_v<decltype(&RemoveNoticeCallback), RemoveNoticeCallbackFunction>);
static_assert(std::is_same_v<decltype(&FriendDetails), FriendDetailsFunction>);
static_assert(std::is_same_v<decltype(&FriendHasPicture), FriendHasPictureFunction>);
static_assert(std::is_same_v<decltype(&FriendPicture), FriendPictureFunction>);

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZelvoDataCenter(DataCenterBlock* block) {
  if (!block) return;
  // The clearing has to come before the assignments, or it would wipe the entries they set.
  std::memset(block, 0, sizeof *block);
  block->entries[DataCenterEntry::kAddNoticeCallback] = reinterpret_cast<void*>(&AddNoticeCallback);
  block->entries[DataCenterEntry::kRemoveNoticeCallback] = reinterpret_cast<void*>(&RemoveNoticeCallback);
  block->entries[DataCenterEntry::kFriendDetails] = reinterpret_cast<void*>(&FriendDetails);
  block->entries[DataCenterEntry::kFriendHasPicture] = reinterpret_cast<void*>(&FriendHasPicture);
  block->entries[DataCenterEntry::kFriendPicture] = reinterpret_cast<void*>(&FriendPicture);
}

static_assert(std::is_same_v<decltype(&ZelvoDataCenter), ZelvoDataCenterFunction>);
