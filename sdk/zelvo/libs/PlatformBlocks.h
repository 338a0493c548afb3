// The function tables that the platform's data center ("ZelvoDataCenter" of
// datahub.dll) and engine ("GetZelvoEngine" of svcengine.dll) fill, and the
// platform core's "ZCRunApp" (zelvocore.dll). The entry numbers are the
// product's; on 64-bit Linux each entry is pointer-sized, so the data-center
// block is 31 pointers and the engine block 44.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

// Called by the data center when apps change.
using DataCenterNoticeFunction = void (*)(DWORD first, DWORD second);

namespace DataCenterEntry {
inline constexpr int kAddNoticeCallback = 3;     // void (DataCenterNoticeFunction, DWORD zero)
inline constexpr int kRemoveNoticeCallback = 4;  // void (DataCenterNoticeFunction)
inline constexpr int kFriendDetails = 13;        // bool (DWORD friend id, BYTE details[2028])
inline constexpr int kFriendHasPicture = 17;     // bool (DWORD friend key, DWORD 12)
inline constexpr int kFriendPicture = 26;        // void (DWORD friend key, BYTE** block, DWORD* length)
inline constexpr int kCount = 31;
}  // namespace DataCenterEntry

using AddNoticeCallbackFunction = void (*)(DataCenterNoticeFunction notice, DWORD zero);
using RemoveNoticeCallbackFunction = void (*)(DataCenterNoticeFunction notice);
using FriendDetailsFunction = bool (*)(DWORD friendId, BYTE* details);
using FriendHasPictureFunction = bool (*)(DWORD friendKey, DWORD twelve);
// The block is allocated with malloc; the caller frees it.
using FriendPictureFunction = void (*)(DWORD friendKey, BYTE** block, DWORD* length);

// The friend details record the data center fills.
inline constexpr DWORD kFriendDetailsSize = 2028;

namespace EngineEntry {
inline constexpr int kAccountNumber = 6;  // DWORD ()
inline constexpr int kWebSignInKey = 16;  // DWORD (BYTE* buffer, DWORD size): the key's size
inline constexpr int kCurrentTime = 19;   // DWORD (): seconds since 1970-01-01 UTC
// This platform's own: the platform's web hosts, which alone may see the
// signed-in account in a link (char* buffer, DWORD size): the size the list
// needs, its terminator included; the list is UTF-8, one host a line.
inline constexpr int kWebHosts = 40;
inline constexpr int kCount = 44;
}  // namespace EngineEntry

using AccountNumberFunction = DWORD (*)();
using WebSignInKeyFunction = DWORD (*)(BYTE* buffer, DWORD size);
using CurrentTimeFunction = DWORD (*)();
using WebHostsFunction = DWORD (*)(char* buffer, DWORD size);

struct DataCenterBlock {
  void* entries[DataCenterEntry::kCount];
};
struct EngineBlock {
  void* entries[EngineEntry::kCount];
};

// The exports that fill the blocks, and the platform core's launch.
using ZelvoDataCenterFunction = void (*)(DataCenterBlock* block);
using GetZelvoEngineFunction = void (*)(EngineBlock* block);
using ZCRunAppFunction = DWORD (*)(DWORD appId, const WCHAR* launchText);

namespace PlatformExportNames {
inline constexpr char kZelvoDataCenter[] = "ZelvoDataCenter";
inline constexpr char kGetZelvoEngine[] = "GetZelvoEngine";
inline constexpr char kZCRunApp[] = "ZCRunApp";
}  // namespace PlatformExportNames
