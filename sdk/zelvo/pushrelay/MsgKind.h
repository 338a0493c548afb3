// The app's numbering of message kinds: the tabs, the current kind, the store's
// "ByType" functions and the launch key "msgType" use it. Push commands and the
// message records number kinds otherwise; each numbering has its own type.
#pragma once

#include <optional>

#include <zelvo/groundwork/KVTypes.h>

enum class MsgKind : DWORD {
  Dynamic = 1,
  Share = 2,
  System = 3,
  MyShare = 4,
};

// The kind a number names, or nothing outside 1..4.
constexpr std::optional<MsgKind> MsgKindFromNumber(long long number) {
  if (number < 1 || number > 4) return std::nullopt;
  return static_cast<MsgKind>(number);
}

constexpr DWORD ToNumber(MsgKind kind) { return static_cast<DWORD>(kind); }
