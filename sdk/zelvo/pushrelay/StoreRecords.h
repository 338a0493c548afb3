// The push store's records, byte for byte as the store hands them out and the app
// reads them. Integers are 32-bit little-endian unless marked; texts are UTF-8 in
// fixed byte fields, always zero-terminated by the store.
//
// Every size and offset is the product's, except one: the item address of
// MsgGroupRecord is a pointer, 8 bytes on 64-bit Linux, so that record is 24 bytes
// with the address at offset 16 (20 bytes with a 4-byte address elsewhere).
//
// Fields the app never reads carry the store's own bookkeeping; they are named for
// what the store puts there, and the app must not depend on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zelvo/groundwork/KVTypes.h>

// The kind numbering of the records (the `kind` of the app's message records):
// my shares are filed as shares.
enum class RecordKind : DWORD {
  Dynamic = 1,
  Share = 2,
  System = 3,
};

struct SystemMsgRecord {
  DWORD msgId;
  DWORD recordKind;  // not read by the app: RecordKind::System
  DWORD unread;      // not read by the app: 1 while the message is unread
  DWORD time;        // seconds since 1970-01-01 UTC
  char title[240];
  char body[600];
  char pictureUrl[600];
  char linkUrl[672];
  DWORD appId;
  char launchParam[600];
  DWORD subKind;     // 1 text only, 2 with an app, 3 with an app and a picture
  DWORD actionKind;  // 1 open, 2 play, 3 peruse
};

static_assert(sizeof(SystemMsgRecord) == 2740);
static_assert(offsetof(SystemMsgRecord, msgId) == 0);
static_assert(offsetof(SystemMsgRecord, recordKind) == 4);
static_assert(offsetof(SystemMsgRecord, unread) == 8);
static_assert(offsetof(SystemMsgRecord, time) == 12);
static_assert(offsetof(SystemMsgRecord, title) == 16);
static_assert(offsetof(SystemMsgRecord, body) == 256);
static_assert(offsetof(SystemMsgRecord, pictureUrl) == 856);
static_assert(offsetof(SystemMsgRecord, linkUrl) == 1456);
static_assert(offsetof(SystemMsgRecord, appId) == 2128);
static_assert(offsetof(SystemMsgRecord, launchParam) == 2132);
static_assert(offsetof(SystemMsgRecord, subKind) == 2732);
static_assert(offsetof(SystemMsgRecord, actionKind) == 2736);

// One group per app (and share kind). The second and third words mean different
// things by kind; the accessors below name them.
struct MsgGroupRecord {
  DWORD recordKind;  // not read by the app: RecordKind of the items
  DWORD word1;       // dynamic: app id; share and my share: share kind
  DWORD word2;       // dynamic: unread messages of the app; share and my share: app id
  DWORD itemCount;
  void* items;  // the first item; the items follow each other without gaps
};

static_assert(sizeof(void*) == 8, "the 64-bit layout below is the one this platform builds");
static_assert(sizeof(MsgGroupRecord) == 24);
static_assert(offsetof(MsgGroupRecord, recordKind) == 0);
static_assert(offsetof(MsgGroupRecord, word1) == 4);
static_assert(offsetof(MsgGroupRecord, word2) == 8);
static_assert(offsetof(MsgGroupRecord, itemCount) == 12);
static_assert(offsetof(MsgGroupRecord, items) == 16);

struct DynamicItemRecord {
  DWORD itemId;     // not read by the app: the store's number of the message
  DWORD appId;      // not read by the app
  DWORD time;       // seconds since 1970 UTC
  char title[240];  // not read by the app: the title the poster gave
  char text[676];
  char pushParam[600];
  WORD state;     // 1 unread, 0 read
  WORD reserved;  // not read by the app: zero
};

static_assert(sizeof(DynamicItemRecord) == 1532);
static_assert(offsetof(DynamicItemRecord, itemId) == 0);
static_assert(offsetof(DynamicItemRecord, appId) == 4);
static_assert(offsetof(DynamicItemRecord, time) == 8);
static_assert(offsetof(DynamicItemRecord, title) == 12);
static_assert(offsetof(DynamicItemRecord, text) == 252);
static_assert(offsetof(DynamicItemRecord, pushParam) == 928);
static_assert(offsetof(DynamicItemRecord, state) == 1528);
static_assert(offsetof(DynamicItemRecord, reserved) == 1530);

// One friend's share.
struct ShareItemRecord {
  DWORD itemId;  // not read by the app: the store's number of the share
  DWORD appId;   // not read by the app
  DWORD time;    // seconds since 1970 UTC
  DWORD friendId;
  DWORD unread;  // not read by the app: 1 while the share is unread
  char words[600];
  char shareParam[600];
  char pictureUrl[600];   // share kind 2
  char appName[240];      // share kind 2
  char description[600];  // share kind 2
};

static_assert(sizeof(ShareItemRecord) == 2660);
static_assert(offsetof(ShareItemRecord, itemId) == 0);
static_assert(offsetof(ShareItemRecord, appId) == 4);
static_assert(offsetof(ShareItemRecord, time) == 8);
static_assert(offsetof(ShareItemRecord, friendId) == 12);
static_assert(offsetof(ShareItemRecord, unread) == 16);
static_assert(offsetof(ShareItemRecord, words) == 20);
static_assert(offsetof(ShareItemRecord, shareParam) == 620);
static_assert(offsetof(ShareItemRecord, pictureUrl) == 1220);
static_assert(offsetof(ShareItemRecord, appName) == 1820);
static_assert(offsetof(ShareItemRecord, description) == 2060);

// One friend the user shared with: the share item without its first 8 bytes and
// without the word after the friend id.
struct MyShareItemRecord {
  DWORD time;  // seconds since 1970 UTC
  DWORD friendId;
  char words[600];
  char shareParam[600];
  char pictureUrl[600];
  char appName[240];
  char description[600];
};

static_assert(sizeof(MyShareItemRecord) == 2648);
static_assert(offsetof(MyShareItemRecord, time) == 0);
static_assert(offsetof(MyShareItemRecord, friendId) == 4);
static_assert(offsetof(MyShareItemRecord, words) == 8);
static_assert(offsetof(MyShareItemRecord, shareParam) == 608);
static_assert(offsetof(MyShareItemRecord, pictureUrl) == 1208);
static_assert(offsetof(MyShareItemRecord, appName) == 1808);
static_assert(offsetof(MyShareItemRecord, description) == 2048);

// The group words under their meanings.
constexpr DWORD DynamicGroupAppId(const MsgGroupRecord& g) {
  return g.word1;
}
constexpr DWORD DynamicGroupUnreadCount(const MsgGroupRecord& g) {
  return g.word2;
}
constexpr DWORD ShareGroupShareKind(const MsgGroupRecord& g) {
  return g.word1;
}
constexpr DWORD ShareGroupAppId(const MsgGroupRecord& g) {
  return g.word2;
}

inline const DynamicItemRecord* DynamicItems(const MsgGroupRecord& g) {
  return static_cast<const DynamicItemRecord*>(g.items);
}
inline const ShareItemRecord* ShareItems(const MsgGroupRecord& g) {
  return static_cast<const ShareItemRecord*>(g.items);
}
inline const MyShareItemRecord* MyShareItems(const MsgGroupRecord& g) {
  return static_cast<const MyShareItemRecord*>(g.items);
}
