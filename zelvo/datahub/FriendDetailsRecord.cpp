/*
 * Packs a friend's fields into a byte record at fixed offsets, writing the integers byte by byte
 * so that the layout does not depend on the host's byte order or alignment.
 */
#include "FriendDetailsRecord.h"

#include <zelvo/libs/PlatformBlocks.h>

#include "RecordText.h"

namespace FriendDetailsRecord {

static_assert(kSize == kFriendDetailsSize);

void Fill(const ZelvoState::FriendInfo& person, BYTE* record) {
  // Lowest byte first: a key of 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) record[kKeyOffset + i] = static_cast<BYTE>(person.key >> (8 * i));
  PushRelay::CopyText(reinterpret_cast<char*>(record + kNicknameOffset), kNicknameSize, person.nickname);
  record[kHeadPictureOffset] = static_cast<BYTE>(person.headPicture);
  record[kHeadPictureOffset + 1] = static_cast<BYTE>(person.headPicture >> 8);
  PushRelay::CopyText(reinterpret_cast<char*>(record + kGivenNameOffset), kGivenNameSize, person.givenName);
}

}  // namespace FriendDetailsRecord
