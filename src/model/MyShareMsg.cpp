#include "model/MyShareMsg.h"

#include <algorithm>

#include "model/AppInfo.h"
#include "model/RelativeTimeText.h"

bool MyShareMsg::Build(const MsgGroupRecord* group) {
  return BuildFromGroup<MyShareItemRecord>(group);
}

// A share with a picture of its own keeps that picture as its icon once the
// row has fetched it: the app's logo stands in only while there is none.
// A share of an app shows its logo but reads it for nothing else, so the logo
// of a row out of view is left for later.
void MyShareMsg::CompleteAppDetails() {
  if (shareKind_ != kShareOfApp && !IconMissing()) return;
  if (shareKind_ != kShareOfApp || !LooksLater()) AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &appIconPath_);
  if (shareKind_ == kShareOfApp) CompleteSharedAppTexts(AppInfo::DetailLineKind::MyShare);
}

void MyShareMsg::CompleteLaterLooks() {
  if (shareKind_ == kShareOfApp) AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &appIconPath_);
}

void MyShareMsg::AddEntry(std::unique_ptr<FriendEntry> entry) {
  if (!entry) return;
  entries_.push_back(std::move(entry));
  if (entries_.size() > entryLimit_) entries_.pop_back();
}

bool MyShareMsg::RefreshTimeTexts(DWORD now) {
  const bool entries = ShareMsgBase::RefreshTimeTexts(now);
  return RemakeTimeText(latestTime_, now, &latestShareTimeText_) || entries;
}

// Share kind 2 reaches this only without a picture of its own.
bool MyShareMsg::WantsDetailRefresh() const {
  return shareKind_ != kShareOfApp || appName_.empty();
}

// The first items of the group: later entries would be dropped at once.
void MyShareMsg::KeptItems(DWORD count, DWORD* first, DWORD* end) const {
  *first = 0;
  *end = std::min(count, entryLimit_);
}

void MyShareMsg::SawItemTime(DWORD time) {
  latestTime_ = std::max(latestTime_, time);
}

void MyShareMsg::FinishBuild() {
  latestShareTimeText_ = RelativeTimeText(latestTime_);
}
