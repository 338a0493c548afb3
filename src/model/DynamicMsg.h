// The messages one app posted to the user: the app, its unread count and its
// last three messages, the last first.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/DynamicEntry.h"
#include "model/MsgBase.h"

class DynamicMsg : public MsgBase {
 public:
  static constexpr DWORD kEntryLimit = 3;

  // When the app's name and icons are read from the platform: all at once, or
  // each when first asked for (a row that may never be shown): the name and the
  // large icon together, the small icon, which only the widget shows, alone.
  enum class AppDetails { AtBuild, WhenAsked };

  DynamicMsg();

  // False when given no group, or a group without items.
  bool Build(const MsgGroupRecord* group, AppDetails details = AppDetails::AtBuild);
  // Reads the app's name and icons again.
  void CompleteAppDetails();
  // Puts the entry first; the last one goes when the limit is passed.
  void AddEntry(std::unique_ptr<DynamicEntry> entry);
  // Makes the entries' time texts again; whether any changed.
  bool RefreshTimeTexts(DWORD now);

  DWORD EntryLimit() const { return kEntryLimit; }
  DWORD AppId() const { return appId_; }
  const std::u16string& AppName() const {
    ReadAskedDetails();
    return appName_;
  }
  // The message center's default icons until the platform names existing files.
  // Only the widget shows the small icon: the file the platform named is
  // looked at when the icon is first asked for after the app's details were read.
  const std::u16string& SmallIconPath() const;
  const std::u16string& LargeIconPath() const {
    ReadAskedDetails();
    return largeIconPath_;
  }
  DWORD UnreadCount() const { return unreadCount_; }
  void SetUnreadCount(DWORD count) { unreadCount_ = count; }
  const std::vector<std::unique_ptr<DynamicEntry>>& Entries() const { return entries_; }

 private:
  // The defaults are made at the first ask too: most records of a long list
  // are never asked, and only the widget asks for the small icon.
  void TakeDefaultLargeIcon() const;
  void TakeDefaultSmallIcon() const;
  void ReadAskedDetails() const;

  DWORD appId_ = 0;
  // What is read at its first ask, as AppDetails::WhenAsked has it: hence mutable.
  mutable bool largeDefaultTaken_ = false;
  mutable bool smallDefaultTaken_ = false;
  mutable bool nameAndIconUnread_ = false;
  mutable bool smallIconUnread_ = false;
  mutable std::u16string appName_;
  mutable std::u16string smallIconPath_;
  mutable std::optional<std::u16string> smallIconNamed_;  // not looked at yet
  mutable std::u16string largeIconPath_;
  DWORD unreadCount_ = 0;
  // At most kEntryLimit: a vector costs one allocation where a deque costs two.
  std::vector<std::unique_ptr<DynamicEntry>> entries_;
};
