// The request a share row hands to the platform's share manager
// ("ZDShowWBlogShareWindowEx" of sharedesk.dll) to share its app again: 820
// bytes, passed by value. Text fields are UTF-8, zero-filled, and always end
// with a zero byte; every cut falls on a character boundary.
#pragma once

#include <cstddef>
#include <string>

#include "platform/KVTypes.h"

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

// The text as UTF-8 in a field of `size` bytes: at most size - 1 bytes, cut
// before a character that would not fit whole, the rest zero.
void SetRequestText(char* field, std::size_t size, const std::u16string& text);

// The bytes a URL-encoded parameter stands for: "+" a space, "%XX" the byte it
// spells, a lone "%" itself, any other character its UTF-8 bytes.
std::string DecodeShareParameter(const std::u16string& parameter);

// Sets the parameter bytes: the decoded parameter, at most 240 bytes, not
// ending inside a UTF-8 character.
void SetRequestParameter(ShareWindowRequest& request, const std::u16string& parameter);

// Hands the request to the share manager, loaded from the bin folder on first
// use; dropped when the library or its export is missing.
void ShowShareWindow(const ShareWindowRequest& request, void* owner);
