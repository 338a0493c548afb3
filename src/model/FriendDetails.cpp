/*
 * Asks the data center for one friend's record and copies its fields into a FriendDetails. Lookup
 * has the record written to a zeroed buffer on its own stack, and FromRecord takes the fields out
 * by offset, so the result keeps no pointer into that buffer.
 */
#include "model/FriendDetails.h"

#include <array>

#include "host/PlatformAccess.h"
#include "model/StoreText.h"

static_assert(FriendDetails::kNicknameOffset + FriendDetails::kNicknameSize ==
              FriendDetails::kHeadNumberOffset);
// 2028 - 132: the given name takes up the rest of the record.
static_assert(FriendDetails::kGivenNameSize == 1896);

std::optional<FriendDetails> FriendDetails::Lookup(DWORD friendId) {
  auto lookup =
      zelvo_datacenter_wrapper::Instance()->Entry<FriendDetailsFunction>(DataCenterEntry::kFriendDetails);
  if (!lookup) return std::nullopt;
  std::array<BYTE, kFriendDetailsSize> record{};
  if (!lookup(friendId, record.data())) return std::nullopt;
  return FromRecord(record.data());
}

FriendDetails FriendDetails::FromRecord(const BYTE* record) {
  FriendDetails d;
  // Put together from single bytes, lowest first, so neither alignment nor the machine's byte
  // order matters: 01 02 00 00 gives 0x0201.
  d.friendKey_ = static_cast<DWORD>(record[0]) | static_cast<DWORD>(record[1]) << 8 |
                 static_cast<DWORD>(record[2]) << 16 | static_cast<DWORD>(record[3]) << 24;
  d.nickname_ = StoreText(reinterpret_cast<const char*>(record + kNicknameOffset), kNicknameSize);
  d.headNumber_ = static_cast<WORD>(record[kHeadNumberOffset] | record[kHeadNumberOffset + 1] << 8);
  d.givenName_ = StoreText(reinterpret_cast<const char*>(record + kGivenNameOffset), kGivenNameSize);
  return d;
}
