// The friend details record the data center fills: 2028 bytes, texts UTF-8 and
// zero-terminated, integers little-endian.
#pragma once

#include <cstddef>

#include <zelvo/groundwork/KVTypes.h>

#include "ZelvoState.h"

namespace FriendDetailsRecord {

inline constexpr std::size_t kKeyOffset = 0;
inline constexpr std::size_t kNicknameOffset = 6;
inline constexpr std::size_t kNicknameSize = 100;
inline constexpr std::size_t kHeadPictureOffset = 106;
inline constexpr std::size_t kGivenNameOffset = 132;
inline constexpr std::size_t kGivenNameSize = 1896;
inline constexpr std::size_t kSize = 2028;
static_assert(kGivenNameOffset + kGivenNameSize == kSize);

// Writes the friend's fields; bytes the record does not define are left as the
// caller gave them (the app zeroes the record first).
void Fill(const ZelvoState::FriendInfo& person, BYTE* record);

}  // namespace FriendDetailsRecord
