/*
 * Holds the steps both kinds of share records have in common. BuildFromGroup reads the app and
 * share kind, completes the app's details where needed, then turns the kept items into entries;
 * the derived class decides through its virtual methods which items stay, where an entry goes and
 * what is completed. With the looks left for later, friends get only their names until
 * CompleteLooks runs.
 */
#include "model/ShareMsgBase.h"

#include <zelvo/groundwork/KVFileSystem.h>

#include "model/AppInfo.h"
#include "model/RelativeTimeText.h"
#include "model/StoreText.h"

ShareMsgBase::ShareMsgBase(DWORD entryLimit, FriendAvatar::NameFallback nameFallback)
    : MsgBase(RecordKind::Share),
      entryLimit_(entryLimit),
      appIconPath_(AppInfo::DefaultLargeIcon()),
      nameFallback_(nameFallback) {}

bool ShareMsgBase::HasDefaultIcon() const {
  return appIconPath_ == AppInfo::DefaultLargeIcon();
}

bool ShareMsgBase::IconMissing() const {
  return HasDefaultIcon() || !FS::IsFileExist(appIconPath_.c_str());
}

bool ShareMsgBase::RefreshTimeTexts(DWORD now) {
  bool changed = false;
  // The refresh stands left of the ||, so an earlier change can't short-circuit it and leave later
  // entries with old texts.
  for (const auto& entry : entries_) changed = entry->RefreshTimeText(now) || changed;
  return changed;
}

void ShareMsgBase::CompleteFriendsAgain() {
  for (const std::unique_ptr<FriendEntry>& entry : entries_) CompleteFriend(*entry);
}

void ShareMsgBase::CompleteLooks() {
  if (!looksLater_) return;
  // From here on CompleteFriend makes avatars at once again, and a second call returns early.
  looksLater_ = false;
  for (const std::unique_ptr<FriendEntry>& entry : entries_) FriendAvatar::CompleteFriendAvatar(*entry);
  CompleteLaterLooks();
}

void ShareMsgBase::CompleteFriend(FriendEntry& entry) const {
  if (looksLater_) {
    FriendAvatar::CompleteFriendName(entry, nameFallback_);
  } else {
    FriendAvatar::CompleteFriendEntry(entry, nameFallback_);
  }
}

void ShareMsgBase::CompleteSharedAppTexts(AppInfo::DetailLineKind lineKind) {
  // Without an answer the name keeps its former text, while the detail line is replaced each time.
  if (auto name = AppInfo::Answer(appId_, AppInfo::kName)) appName_ = std::move(*name);
  appDetailLine_ = AppInfo::DetailLine(appId_, lineKind);
  if (auto desc = AppInfo::Answer(appId_, AppInfo::kDesc)) description_ = std::move(*desc);
}

template <class Item>
bool ShareMsgBase::BuildFromGroup(const MsgGroupRecord* group) {
  if (!group || group->itemCount == 0 || !group->items) return false;
  const Item* items = static_cast<const Item*>(group->items);
  appId_ = ShareGroupAppId(*group);
  shareKind_ = ShareGroupShareKind(*group);

  bool complete = shareKind_ == kShareOfApp;
  if (shareKind_ == kShareWithOwnPicture) {
    // The picture, name and description come from the first item alone and stand for the whole
    // group.
    pictureUrl_ = StoreText(items[0].pictureUrl);
    appName_ = StoreText(items[0].appName);
    description_ = StoreText(items[0].description);
    // Only without a picture of its own does such a share need the app's icon.
    complete = pictureUrl_.empty();
  }
  if (complete) {
    CompleteAppDetails();
    if (WantsDetailRefresh()) AppInfo::RequestAppDetailRefresh(appId_);
  }

  DWORD first = 0, end = 0;
  KeptItems(group->itemCount, &first, &end);
  // Runs over the whole group because SawItemTime must see each time, even of items that get no
  // entry.
  for (DWORD i = 0; i < group->itemCount; ++i) {
    const Item& item = items[i];
    SawItemTime(item.time);
    if (i < first || i >= end) continue;
    auto entry = std::make_unique<FriendEntry>(item.friendId, StoreText(item.words), item.time,
                                               RelativeTimeText(item.time), StoreText(item.shareParam));
    // Completed before AddEntry, which takes over the pointer and may drop an entry at once.
    CompleteFriend(*entry);
    AddEntry(std::move(entry));
  }
  FinishBuild();
  return true;
}

// The template's body is visible only in this source file, so both item layouts are instantiated
// here for the derived classes to link against.
template bool ShareMsgBase::BuildFromGroup<ShareItemRecord>(const MsgGroupRecord*);
template bool ShareMsgBase::BuildFromGroup<MyShareItemRecord>(const MsgGroupRecord*);
