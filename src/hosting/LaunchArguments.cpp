/*
 * Turns a launch string into decisions about which window opens and which message kind it shows.
 * ParseLaunchArguments converts the wide text to UTF-8, cuts it to the buffer size and fills a
 * map. ChooseLaunchWindow and ChooseLaunchKind then read that map through LaunchValue, so a
 * missing key and an empty value look the same to them. Nothing is kept between calls.
 */
#include "hosting/LaunchArguments.h"

#include <zelvo/groundwork/UtilConvert.h>

#include <cctype>
#include <climits>

namespace {

// Drops the end of `text` beyond `maxBytes`, never splitting a character.
void CutAtCharacter(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  // text[end] is the first byte dropped. While it is a continuation byte, the cut would split a
  // character, so it moves back to the lead byte: a three-byte character at 258 to 260 with a
  // limit of 259 leaves 258 bytes.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return i == a.size() && !b[i];
}

// Leading blanks and a sign, then digits up to the first non-digit; no digits
// read as 0. Saturates instead of overflowing.
long long DecimalPrefix(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. A negative number saturates
    // at -LLONG_MAX.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

std::string LaunchTextToUtf8(const WCHAR* text) { return text ? Util::Convert::Utf16ToUtf8(text) : std::string(); }

LaunchArgumentMap ParseLaunchArguments(const WCHAR* text) {
  LaunchArgumentMap args;
  std::string buffer = LaunchTextToUtf8(text);
  CutAtCharacter(buffer, kLaunchBufferBytes - 1);

  std::size_t start = 0;
  while (start < buffer.size()) {
    std::size_t end = buffer.find('&', start);
    if (end == std::string::npos) end = buffer.size();
    if (end == start) {  // runs of "&" make no empty pieces
      ++start;
      continue;
    }
    const std::string piece = buffer.substr(start, end - start);
    if (piece.size() < 2) break;
    const std::size_t equals = piece.find('=');
    if (equals == std::string::npos) {
      args[piece] = std::string();
    } else {
      // Only the first "=" splits, so "a=b=c" stores "b=c" under "a". A repeated key keeps its
      // last value.
      args[piece.substr(0, equals)] = piece.substr(equals + 1);
    }
    start = end + 1;
  }
  return args;
}

std::string LaunchValue(const LaunchArgumentMap& args, const std::string& key) {
  auto it = args.find(key);
  return it == args.end() ? std::string() : it->second;
}

LaunchWindow ChooseLaunchWindow(const LaunchArgumentMap& args) {
  const std::string mode = LaunchValue(args, "mode");
  if (EqualsIgnoringCase(mode, "app")) return LaunchWindow::MainWindow;
  if (EqualsIgnoringCase(mode, "widget")) return LaunchWindow::Widget;
  return LaunchWindow::None;
}

std::optional<long long> ChooseLaunchKind(const LaunchArgumentMap& args, UnreadCounts& counts) {
  for (const char* key : {"msgType", "msgtype"}) {
    const std::string value = LaunchValue(args, key);
    // Any non-empty value settles the kind, so "abc" gives 0 and the counts are not asked.
    if (!value.empty()) return DecimalPrefix(value);
  }
  if (counts.UnreadDynamic() > 0) return ToNumber(MsgKind::Dynamic);
  if (counts.UnreadShares() > 0) return ToNumber(MsgKind::Share);
  if (counts.NewSystem() > 0) return ToNumber(MsgKind::System);
  return std::nullopt;
}
