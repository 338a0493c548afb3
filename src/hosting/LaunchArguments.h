// Launch strings: "key=value" pairs joined by "&", given to Run as wide text.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <zelvo/groundwork/KVTypes.h>
#include <zelvo/pushrelay/MsgKind.h>

// Keys compare byte by byte, so they are case-sensitive.
using LaunchArgumentMap = std::map<std::string, std::string>;

// The launch text is read as UTF-8 through a buffer of this many bytes, terminator included.
inline constexpr std::size_t kLaunchBufferBytes = 260;

// UTF-8 form of a launch string; a null string gives the empty string.
std::string LaunchTextToUtf8(const WCHAR* text);

// Splits the text at every "&" and reads each piece as a pair. A piece shorter
// than two bytes ends the parse; the pairs before it stay. Text beyond the
// buffer is dropped at the last whole character that fits.
LaunchArgumentMap ParseLaunchArguments(const WCHAR* text);

// A missing key reads as the empty string.
std::string LaunchValue(const LaunchArgumentMap& args, const std::string& key);

enum class LaunchWindow { None, MainWindow, Widget };

// "mode" is "app" or "widget" in any case; anything else opens nothing.
LaunchWindow ChooseLaunchWindow(const LaunchArgumentMap& args);

// Where the kind comes from when the launch names none: the store's counts, in
// this order of urgency. Each is asked only when the ones before it are 0.
struct UnreadCounts {
  virtual ~UnreadCounts() = default;
  virtual DWORD UnreadDynamic() = 0;
  virtual DWORD UnreadShares() = 0;
  virtual DWORD NewSystem() = 0;
};

// The number of the kind the main window is asked to show: "msgType", else
// "msgtype" (the first non-empty one, read as a decimal number), else the most
// urgent kind with unread messages. Nothing when none applies. The number may be
// out of range; the hub ignores such numbers.
std::optional<long long> ChooseLaunchKind(const LaunchArgumentMap& args, UnreadCounts& counts);
