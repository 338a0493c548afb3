#include "model/AppInfo.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <span>

#include "host/HostApi.h"
#include "hosting/AppPackage.h"
#include "model/FileLooks.h"

namespace AppInfo {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

void AppendDecimal(std::u16string& text, int value) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (const char* c = digits; c != end; ++c) text += static_cast<char16_t>(*c);
}

std::u16string CategoryText(std::u16string category) {
  std::erase(category, u'"');
  for (char16_t& c : category)
    if (c == u',') c = u' ';
  return category;
}

}  // namespace

HRESULT ReadAppDetail(DWORD appId, const WCHAR* key, std::u16string* value, DWORD caller) {
  return HostApi::QueryAppInfo(appId, key, value, caller);
}

std::optional<std::u16string> Answer(DWORD appId, const WCHAR* key) {
  std::u16string value;
  if (FAILED(ReadAppDetail(appId, key, &value)) || value.empty()) return std::nullopt;
  return value;
}

bool TakeIcon(DWORD appId, const WCHAR* key, std::u16string* iconPath) {
  std::optional<std::u16string> path = Answer(appId, key);
  if (!path || !FileThereThisTurn(*path)) return false;
  *iconPath = std::move(*path);
  return true;
}

bool RequestAppDetailRefresh(DWORD appId) {
  return HostApi::UpdateAppInfo(appId);
}

// The resource root ends in a backslash and the names begin with one; they are
// joined as they stand, and the file system reads the double separator as one.
std::u16string DefaultLargeIcon() {
  return ResourceRoot() + u"\\icon_default_48X48.png";
}
std::u16string DefaultSmallIcon() {
  return ResourceRoot() + u"\\icon_default_16X16.png";
}

DWORD ParseOnlineDate(const std::u16string& answer) {
  // In code page 936 ASCII stays itself, and any other character starts with
  // a byte past ASCII (or becomes '?'), where the number would stop short of
  // the end and give 0: so the text is read as it stands, with no converter.
  std::string text;
  text.reserve(answer.size());
  for (char16_t c : answer) {
    if (c >= 0x80) return 0;
    text += static_cast<char>(c);
  }
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  int base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const std::size_t firstDigit = i;
  std::uint64_t value = 0;
  for (int d; i < text.size() && (d = DigitValue(text[i], base)) >= 0; ++i) {
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (i == firstDigit) return 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (i != text.size()) return 0;
  return static_cast<DWORD>(value);
}

std::u16string FormatPublishDate(DWORD seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm date{};
  localtime_r(&t, &date);
  // Every row of a page writes one; the numbers are small and never negative
  // (a 32-bit count of seconds ends in 2106), so no format string is read.
  std::u16string text;
  AppendDecimal(text, date.tm_year + 1900);
  text += u'-';
  AppendDecimal(text, date.tm_mon + 1);
  text += u'-';
  AppendDecimal(text, date.tm_mday);
  return text;
}

std::u16string DetailLine(DWORD appId, DetailLineKind kind) {
  std::u16string line;
  if (auto category = Answer(appId, kClassName)) line = CategoryText(std::move(*category));

  const bool myShare = kind == DetailLineKind::MyShare;
  const char16_t* separator = myShare ? u" " : u"  ";
  static const WCHAR* const systemKeys[] = {kCompanyName, kVersion, kOnlineDate};
  static const WCHAR* const myShareKeys[] = {kVersion, kOnlineDate};
  const std::span<const WCHAR* const> keys =
      myShare ? std::span<const WCHAR* const>(myShareKeys) : std::span<const WCHAR* const>(systemKeys);
  for (const WCHAR* key : keys) {
    std::optional<std::u16string> value = Answer(appId, key);
    if (!value) continue;
    line += separator;
    line += key == kOnlineDate ? FormatPublishDate(ParseOnlineDate(*value)) : *value;
  }
  return line;
}

}  // namespace AppInfo
