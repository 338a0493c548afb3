/*
 * Turns a store group into one app's record: its id, unread count and newest entries. The app's
 * name and icons are either read during Build or marked unread and fetched by the const getters on
 * first ask, which is why that state is mutable. CompleteAppDetails reads them again and clears
 * the unread marks.
 */
#include "model/DynamicMsg.h"

#include "model/AppInfo.h"
#include "model/FileLooks.h"
#include "model/StoreText.h"

DynamicMsg::DynamicMsg() : MsgBase(RecordKind::Dynamic) {}

bool DynamicMsg::Build(const MsgGroupRecord* group, AppDetails details) {
  if (!group || group->itemCount == 0 || !group->items) return false;
  appId_ = DynamicGroupAppId(*group);
  unreadCount_ = DynamicGroupUnreadCount(*group);
  if (details == AppDetails::AtBuild) {
    CompleteAppDetails();
  } else {
    nameAndIconUnread_ = true;
    smallIconUnread_ = true;
  }
  // Only the last items stay; the ones before them would be dropped again.
  const DynamicItemRecord* items = DynamicItems(*group);
  // With 5 items and a limit of 3 this starts at index 2; AddEntry puts each in front, so the
  // entries end up as items 4, 3, 2. The comparison also keeps the unsigned subtraction from
  // wrapping.
  const DWORD first = group->itemCount > kEntryLimit ? group->itemCount - kEntryLimit : 0;
  for (DWORD i = first; i < group->itemCount; ++i) {
    const DynamicItemRecord& item = items[i];
    AddEntry(std::make_unique<DynamicEntry>(WithoutLineBreaks(StoreText(item.text)),
                                            item.time, StoreText(item.pushParam),
                                            item.state));
  }
  return true;
}

void DynamicMsg::CompleteAppDetails() {
  // Must come before TakeIcon, which leaves the path alone on failure. The default is set only
  // once, so a later failed read keeps the icon found earlier.
  TakeDefaultLargeIcon();
  nameAndIconUnread_ = false;
  smallIconUnread_ = false;
  if (auto name = AppInfo::Answer(appId_, AppInfo::kName)) appName_ = std::move(*name);
  smallIconNamed_ = AppInfo::Answer(appId_, AppInfo::kLogo16);
  AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &largeIconPath_);
}

void DynamicMsg::TakeDefaultLargeIcon() const {
  if (largeDefaultTaken_) return;
  largeDefaultTaken_ = true;
  largeIconPath_ = AppInfo::DefaultLargeIcon();
}

void DynamicMsg::TakeDefaultSmallIcon() const {
  if (smallDefaultTaken_) return;
  smallDefaultTaken_ = true;
  smallIconPath_ = AppInfo::DefaultSmallIcon();
}

void DynamicMsg::ReadAskedDetails() const {
  TakeDefaultLargeIcon();
  if (!nameAndIconUnread_) return;
  // Cleared before reading, so an app without an answer is not asked again at each call.
  nameAndIconUnread_ = false;
  if (auto name = AppInfo::Answer(appId_, AppInfo::kName)) appName_ = std::move(*name);
  AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &largeIconPath_);
}

const std::u16string& DynamicMsg::SmallIconPath() const {
  TakeDefaultSmallIcon();
  if (smallIconUnread_) {
    smallIconUnread_ = false;
    smallIconNamed_ = AppInfo::Answer(appId_, AppInfo::kLogo16);
  }
  if (smallIconNamed_) {
    if (FileThereThisTurn(*smallIconNamed_)) smallIconPath_ = std::move(*smallIconNamed_);
    // A moved-from optional still holds a value; the reset makes this a single look per reading.
    smallIconNamed_.reset();
  }
  return smallIconPath_;
}

bool DynamicMsg::RefreshTimeTexts(DWORD now) {
  bool changed = false;
  // The refresh stands left of the "||" so that it runs for every entry, even after one has
  // changed.
  for (const auto& entry : entries_) changed = entry->RefreshTimeText(now) || changed;
  return changed;
}

void DynamicMsg::AddEntry(std::unique_ptr<DynamicEntry> entry) {
  if (!entry) return;
  // One place beyond the limit, because the insert below briefly holds four entries before the
  // last is dropped.
  if (entries_.capacity() == 0) entries_.reserve(kEntryLimit + 1);
  entries_.insert(entries_.begin(), std::move(entry));
  if (entries_.size() > kEntryLimit) entries_.pop_back();
}
