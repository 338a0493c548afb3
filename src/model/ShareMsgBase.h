// What a friend's share (ShareMsg) and the user's own share (MyShareMsg) have in
// common: one app, shared with its details or with a picture, name and
// description of its own, and the friends of the share.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "model/AppInfo.h"
#include "model/FriendAvatar.h"
#include "model/FriendEntry.h"
#include "model/MsgBase.h"

class ShareMsgBase : public MsgBase {
 public:
  // The group's share kinds.
  static constexpr DWORD kShareOfApp = 1;
  static constexpr DWORD kShareWithOwnPicture = 2;

  // False when given no group, or a group without items.
  virtual bool Build(const MsgGroupRecord* group) = 0;
  // Reads the app's details again, as the record's kind wants them.
  virtual void CompleteAppDetails() = 0;
  // Puts a built entry into the record, keeping at most the entry limit.
  virtual void AddEntry(std::unique_ptr<FriendEntry> entry) = 0;
  // Makes the entries' time texts again; whether any changed.
  virtual bool RefreshTimeTexts(DWORD now);

  DWORD EntryLimit() const { return entryLimit_; }
  DWORD ShareKind() const { return shareKind_; }
  DWORD AppId() const { return appId_; }
  // Share kind 2: the picture that stands for the app icon.
  const std::u16string& PictureUrl() const { return pictureUrl_; }
  const std::u16string& AppName() const { return appName_; }
  // The default large icon until the platform names an existing file.
  const std::u16string& AppIconPath() const { return appIconPath_; }
  const std::u16string& AppDetailLine() const { return appDetailLine_; }
  const std::u16string& Description() const { return description_; }
  const std::deque<std::unique_ptr<FriendEntry>>& FriendEntries() const { return entries_; }
  // Set by the row when the platform reports a new icon for the app.
  bool IconRefreshed() const { return iconRefreshed_; }
  void SetIconRefreshed(bool refreshed) { iconRefreshed_ = refreshed; }

  // The row's picture of a kind-2 share once it has been fetched.
  void SetIconPath(std::u16string path) { appIconPath_ = std::move(path); }
  // Reads every friend's name and avatar again (the platform's friend list
  // changed), with the record's own fallback for a friend without a name.
  void CompleteFriendsAgain();
  // Called before Build: what only a seen row draws and no height depends on
  // (the friends' avatars, and what CompleteLaterLooks names) is made only by
  // CompleteLooks, which the row calls once it is seen; until then neither the
  // build nor a completion again makes it.
  void LeaveLooksForLater() { looksLater_ = true; }
  void CompleteLooks();

  bool HasDefaultIcon() const;
  // The default icon, or a file that is gone.
  bool IconMissing() const;

 protected:
  ShareMsgBase(DWORD entryLimit, FriendAvatar::NameFallback nameFallback);

  // Item: the group's item layout; both layouts carry the same named fields.
  template <class Item>
  bool BuildFromGroup(const MsgGroupRecord* group);

  // After the completion while building: whether the platform should be asked
  // to fetch the app's details.
  virtual bool WantsDetailRefresh() const = 0;
  // The items whose entries stay, given the group's item count.
  virtual void KeptItems(DWORD count, DWORD* first, DWORD* end) const = 0;
  // Sees the time of every item of the group.
  virtual void SawItemTime(DWORD time) {}
  virtual void FinishBuild() {}
  // What the record's kind leaves for CompleteLooks besides the avatars.
  virtual void CompleteLaterLooks() {}
  bool LooksLater() const { return looksLater_; }

  // A share of an app: its name, its detail line and its description.
  void CompleteSharedAppTexts(AppInfo::DetailLineKind lineKind);

  DWORD entryLimit_;
  DWORD shareKind_ = 0;
  DWORD appId_ = 0;
  std::u16string pictureUrl_;
  std::u16string appName_;
  std::u16string appIconPath_;
  std::u16string appDetailLine_;
  std::u16string description_;
  std::deque<std::unique_ptr<FriendEntry>> entries_;
  bool iconRefreshed_ = false;

 private:
  // The friend's name, and its avatar unless the looks are left for later.
  void CompleteFriend(FriendEntry& entry) const;

  FriendAvatar::NameFallback nameFallback_;
  bool looksLater_ = false;
};
