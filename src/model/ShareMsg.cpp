/*
 * Builds the record of a friend's share through BuildFromGroup, which calls back into the
 * overrides here for the app's details, the range of items to keep and the placing of entries.
 */
#include "model/ShareMsg.h"

#include <zelvo/groundwork/KVFileSystem.h>

#include "model/AppInfo.h"

bool ShareMsg::Build(const MsgGroupRecord* group) {
  return BuildFromGroup<ShareItemRecord>(group);
}

void ShareMsg::CompleteAppDetails() {
  if (shareKind_ != kShareOfApp) {
    if (IconMissing()) AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &appIconPath_);
    return;
  }
  AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &appIconPath_);
  CompleteSharedAppTexts(AppInfo::DetailLineKind::SystemOrShare);
}

void ShareMsg::AddEntry(std::unique_ptr<FriendEntry> entry) {
  if (!entry) return;
  entries_.push_front(std::move(entry));
  // With 11 entries held, a twelfth put in front pushes out the one at the back, which was added
  // first.
  if (entries_.size() > entryLimit_) entries_.pop_back();
}

bool ShareMsg::WantsDetailRefresh() const {
  if (shareKind_ == kShareOfApp) return appName_.empty() || HasDefaultIcon();
  return HasDefaultIcon();
}

// The last items of the group: entries go in at the front, so those are kept.
void ShareMsg::KeptItems(DWORD count, DWORD* first, DWORD* end) const {
  *first = count > entryLimit_ ? count - entryLimit_ : 0;
  *end = count;
}
