// An app's details as the platform holds them, read one key at a time from the
// host ("QueryAppInfo"), and the request to fetch them when the platform lacks
// them ("UpdateAppInfo"). Nothing is cached here: every completion asks again.
// Icons are local files; an icon answer is taken only when its file exists.
//
// The completion of each record kind lives with the record
// (SystemMsg::CompleteAppDetails and the others) and is built from these steps.
#pragma once

#include <optional>
#include <string>

#include <zelvo/groundwork/KVTypes.h>

#include "host/HostCall.h"

namespace AppInfo {

// The keys the records read.
inline constexpr char16_t kName[] = u"name";
inline constexpr char16_t kLogo16[] = u"logo_16_url";
inline constexpr char16_t kLogo48[] = u"logo_48_url";
inline constexpr char16_t kClassName[] = u"class_name";
inline constexpr char16_t kCompanyName[] = u"company_name";
inline constexpr char16_t kVersion[] = u"version";
inline constexpr char16_t kOnlineDate[] = u"online_date";
inline constexpr char16_t kDesc[] = u"desc";

// One detail through the host, waiting at most the call time-out. S_OK when an
// answer came back (its text in *value, possibly empty); E_FAIL otherwise, also
// when there is no host.
HRESULT ReadAppDetail(DWORD appId, const WCHAR* key, std::u16string* value, DWORD caller = kSelfCaller);

// The answer for key when the host gave one and it is not empty.
std::optional<std::u16string> Answer(DWORD appId, const WCHAR* key);

// Sets *iconPath to the answer for key when that names an existing file; true
// when it did.
bool TakeIcon(DWORD appId, const WCHAR* key, std::u16string* iconPath);

// Asks the platform to fetch the app's details; it reports them later as an
// app-info event. True when the host took the request.
bool RequestAppDetailRefresh(DWORD appId);

// The message center's own icons, for apps whose icons are not known yet.
std::u16string DefaultLargeIcon();
std::u16string DefaultSmallIcon();

// The "online_date" answer as seconds: the text in code page 936, an unsigned
// 32-bit number, decimal or "0x" hexadecimal, with white space around it and
// one leading "+" allowed. Anything else, or a value past 32 bits, gives 0.
DWORD ParseOnlineDate(const std::u16string& answer);

// The local calendar date of seconds since 1970 as year-month-day, unpadded:
// "1970-1-2".
std::u16string FormatPublishDate(DWORD seconds);

// Which details a detail line holds, and what separates them.
enum class DetailLineKind {
  SystemOrShare,  // category, maker, version, publish date; two spaces between
  MyShare,        // category, version, publish date; one space between
};

// The category (its double quotes removed, its commas turned into spaces), then
// each further detail the platform answers, each after its separator; the
// separator is written even when the line is still empty.
std::u16string DetailLine(DWORD appId, DetailLineKind kind);

}  // namespace AppInfo
