// What the data center knows of one friend: the 2028-byte record its friend
// lookup fills, read field by field without ever passing a field's end (a given
// name without a terminator ends where the record ends).
#pragma once

#include <optional>
#include <string>

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/libs/PlatformBlocks.h>

class FriendDetails {
 public:
  // Field offsets in the record.
  static constexpr std::size_t kFriendKeyOffset = 0;
  static constexpr std::size_t kNicknameOffset = 6;
  static constexpr std::size_t kNicknameSize = 100;
  static constexpr std::size_t kHeadNumberOffset = 106;
  static constexpr std::size_t kGivenNameOffset = 132;
  static constexpr std::size_t kGivenNameSize = kFriendDetailsSize - kGivenNameOffset;

  // Asks the data center; nothing when it has no such friend, or when the data
  // center or its friend lookup cannot be had.
  static std::optional<FriendDetails> Lookup(DWORD friendId);
  // Reads a record of kFriendDetailsSize bytes.
  static FriendDetails FromRecord(const BYTE* record);

  // Identifies the friend's own picture in the data center.
  DWORD FriendKey() const { return friendKey_; }
  const std::u16string& Nickname() const { return nickname_; }
  // The built-in head picture, 0 for the first.
  WORD HeadNumber() const { return headNumber_; }
  // The name the user gave the friend; may be empty.
  const std::u16string& GivenName() const { return givenName_; }

 private:
  DWORD friendKey_ = 0;
  std::u16string nickname_;
  WORD headNumber_ = 0;
  std::u16string givenName_;
};
