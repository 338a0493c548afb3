// Programs of the Linux desktop that post notices are apps of the world too: each
// gets an id of its own from a range that no platform app uses, so that its
// messages group, shield and open like any app's.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZelvoState {

inline constexpr std::uint32_t kFirstDesktopAppId = 0xD0000000u;
inline constexpr std::uint32_t kLastDesktopAppId = 0xDFFFFFFFu;

constexpr bool IsDesktopAppId(std::uint32_t appId) {
  return appId >= kFirstDesktopAppId && appId <= kLastDesktopAppId;
}

// A desktop program's message carries the id its notice was answered with as
// its push parameter, so that opening or deleting the message reaches the
// notice (zelvo-notifyd, zelvocore).
inline constexpr std::string_view kNoticeParamPrefix = "desknotice:";

inline std::string NoticePushParam(std::uint32_t noticeId) {
  return std::string(kNoticeParamPrefix) + std::to_string(noticeId);
}

inline std::optional<std::uint32_t> NoticeIdOfPushParam(std::string_view param) {
  if (!param.starts_with(kNoticeParamPrefix)) return std::nullopt;
  param.remove_prefix(kNoticeParamPrefix.size());
  std::uint32_t id = 0;
  auto [end, error] = std::from_chars(param.data(), param.data() + param.size(), id);
  if (error != std::errc() || end != param.data() + param.size() || id == 0) return std::nullopt;
  return id;
}

// Where zelvo-notifyd hears that a notice's message was opened: a method of its
// own beside the notification interface, on the same bus name.
inline constexpr char kNoticeOpenPath[] = "/org/zelvo/DeskNotices";
inline constexpr char kNoticeOpenInterface[] = "org.zelvo.DeskNotices";

}  // namespace ZelvoState
