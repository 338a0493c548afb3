// The share manager's call ("ZDShowWBlogShareWindowEx" of sharedesk.dll) and
// the request it takes to share an app again: 820 bytes, passed by value. Text
// fields are UTF-8, zero-filled, and always end with a zero byte; every cut
// falls on a character boundary.
#pragma once

#include <cstddef>

#include <zelvo/groundwork/KVTypes.h>

#pragma pack(push, 1)
struct ShareWindowRequest {
  DWORD appId = 0xFFFFFFFFu;
  BYTE shareKind = 0;  // 1 a plain app share, 2 one with its own picture, name and description
  char words[151] = {};
  BYTE parameter[240] = {};  // the share parameter, URL-decoded; not zero-terminated
  DWORD parameterLength = 0;
  char pictureUrl[201] = {};
  char appName[61] = {};
  char description[121] = {};
  BYTE unused[37] = {};
};
#pragma pack(pop)

static_assert(sizeof(ShareWindowRequest) == 820);
static_assert(offsetof(ShareWindowRequest, appId) == 0);
static_assert(offsetof(ShareWindowRequest, shareKind) == 4);
static_assert(offsetof(ShareWindowRequest, words) == 5);
static_assert(offsetof(ShareWindowRequest, parameter) == 156);
static_assert(offsetof(ShareWindowRequest, parameterLength) == 396);
static_assert(offsetof(ShareWindowRequest, pictureUrl) == 400);
static_assert(offsetof(ShareWindowRequest, appName) == 601);
static_assert(offsetof(ShareWindowRequest, description) == 662);
static_assert(offsetof(ShareWindowRequest, unused) == 783);

using ZDShowWBlogShareWindowExFunction = void (*)(ShareWindowRequest request, void* owner, DWORD, DWORD);
inline constexpr char kShowShareWindowExport[] = "ZDShowWBlogShareWindowEx";
