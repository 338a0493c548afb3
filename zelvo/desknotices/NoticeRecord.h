// The step from a desktop notice, as a program sends it over
// org.freedesktop.Notifications (version 1.2), to what the server keeps and the
// push store shows: bounded, valid UTF-8, plain text. Everything here is outside
// input and nothing here trusts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DeskNotices {

// Notify's arguments, with the hints the server reads taken out of their
// variants (a hint of the wrong type arrives here as absent).
struct NoticeRequest {
  std::string appName;
  std::uint32_t replacesId = 0;
  std::string appIcon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;  // key, label, key, label...
  std::optional<std::uint8_t> urgency;
  std::string desktopEntry;
  std::string imagePath;
  bool resident = false;
  std::int32_t expireTimeout = -1;
};

struct NoticeAction {
  std::string key;
  std::string label;
};

enum class Urgency { Low = 0, Normal = 1, Critical = 2 };

struct NoticeRecord {
  std::string appKey;   // what the program is known by in the world
  std::string appName;  // its display name, until its desktop entry names it better
  std::string summary;  // one line
  std::string body;     // plain text, line breaks kept
  std::string text;     // the store's one line: summary and body
  std::vector<NoticeAction> actions;
  bool hasDefault = false;
  Urgency urgency = Urgency::Normal;
  bool resident = false;
  // How long the bubble shows, in milliseconds; nothing: until closed.
  std::optional<std::uint32_t> showMs;
};

inline constexpr std::uint32_t kDefaultShowMs = 5000;
// Longer texts are cut (at a character) before any other work on them.
inline constexpr std::size_t kSummaryLimit = 512;
inline constexpr std::size_t kBodyLimit = 4096;
inline constexpr std::size_t kActionLimit = 16;

NoticeRecord MakeNoticeRecord(const NoticeRequest& request);

// The body with the markup a program may send (b, i, u, a, img and the XML
// character references) reduced to plain text: a link becomes its label, with an
// http or https target after it in angle brackets; a picture its alt text. Any
// other '<' stays as written. Control characters go, except line breaks.
std::string PlainBodyText(std::string_view body);

// Valid UTF-8 of at most `limit` characters.
std::string BoundedText(std::string_view text, std::size_t limit);

// A desktop entry's name as a program gives it ("org.example.Mail" or
// "org.example.Mail.desktop"): the plain name, or nothing when it is not one
// (a path, "..", empty).
std::optional<std::string> DesktopEntryName(std::string_view hint);

}  // namespace DeskNotices
