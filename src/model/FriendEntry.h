// One friend of a share: who shared the app (or whom the user shared it with),
// with the words, the time and the launch parameter of that share. The name and
// the avatar come from the platform's friend list (FriendAvatar).
#pragma once

#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVTypes.h>

#include "model/RelativeTimeText.h"

class FriendEntry {
 public:
  static constexpr DWORD kUnknownFriend = 0xFFFFFFFFu;

  FriendEntry() = default;
  FriendEntry(DWORD friendId, std::u16string words, DWORD time, std::u16string timeText,
              std::u16string shareParam)
      : friendId_(friendId),
        words_(std::move(words)),
        time_(time),
        timeText_(std::move(timeText)),
        shareParam_(std::move(shareParam)) {}
  FriendEntry(const FriendEntry&) = delete;
  FriendEntry& operator=(const FriendEntry&) = delete;

  // The first word of the platform's friend details (the friend key); 0 until
  // they were read.
  DWORD FriendDetailWord() const { return friendDetailWord_; }
  DWORD FriendId() const { return friendId_; }
  const std::u16string& DisplayName() const { return displayName_; }
  // The image element showing the friend's picture; empty until completed, and
  // for friend id 0.
  IGFElement* Avatar() const { return avatar_.Get(); }
  // The head picture file the avatar shows; empty when it shows the friend's
  // own picture, or there is no avatar.
  const std::u16string& AvatarFile() const { return avatarFile_; }
  const std::u16string& ShareWords() const { return words_; }
  DWORD Time() const { return time_; }
  const std::u16string& TimeText() const { return timeText_; }
  // Whether the time text changed.
  bool RefreshTimeText(DWORD now) { return RemakeTimeText(time_, now, &timeText_); }
  // URL-encoded; handed to the app when the share is opened.
  const std::u16string& ShareParam() const { return shareParam_; }

  void SetFriendDetailWord(DWORD word) { friendDetailWord_ = word; }
  void SetDisplayName(std::u16string name) { displayName_ = std::move(name); }
  void SetAvatar(ComPtr<IGFElement> avatar, std::u16string file = {}) {
    avatar_ = std::move(avatar);
    avatarFile_ = avatar_ ? std::move(file) : std::u16string();
  }

 private:
  DWORD friendDetailWord_ = 0;
  DWORD friendId_ = kUnknownFriend;
  std::u16string displayName_;
  ComPtr<IGFElement> avatar_;
  std::u16string avatarFile_;
  std::u16string words_;
  DWORD time_ = 0;
  std::u16string timeText_;
  std::u16string shareParam_;
};
