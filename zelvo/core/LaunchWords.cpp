/*
 * Turns the start of an app into a title and a line for a person to read. ForLaunch converts the
 * launch text to UTF-8, chooses the title by app id and looks the start source up in a fixed
 * table, so the launch text only selects words and is not copied into them. Missing or malformed
 * parts lead to a general title or an empty line, not to a failure.
 */
#include "core/LaunchWords.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include <zelvo/groundwork/UtilConvert.h>

namespace LaunchWords {
namespace {

// The value of `key` in a launch text of key=value pairs joined by "&".
std::optional<std::string> Value(const std::string& text, const std::string& key) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string piece = text.substr(start, end - start);
    // Matching at position 0 and with the "=" keeps a longer key that merely contains this one
    // from matching. The first of several equal keys wins, and "key=" yields an empty string, not
    // nothing.
    if (piece.rfind(key + "=", 0) == 0) return piece.substr(key.size() + 1);
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> AppId(const std::string& text) {
  // strtoull would accept signs and leading spaces, so only digits pass. Ten digits cannot
  // overflow it, which leaves values such as 4294967296 to the range check below.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long long id = std::strtoull(text.c_str(), nullptr, 10);
  if (id > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

// An empty nameOf is not called; an unknown app and an empty name end in the same words.
std::string Named(std::uint32_t appId, const AppName& nameOf) {
  std::optional<std::string> name = nameOf ? nameOf(appId) : std::nullopt;
  return name && !name->empty() ? *name : "an app";
}

// The start sources a person would recognise, by their names in a launch text.
std::string FromWhere(const std::string& text) {
  static const std::map<std::string, std::string> kSources = {
      {"msg_center_dynamic", "From the message center's app news"},
      {"msg_center_share", "From a friend's share in the message center"},
      {"msg_center_myshare", "From your shares in the message center"},
      {"msg_center_system", "From a system message in the message center"},
  };
  const std::optional<std::string> source = Value(text, "startSource");
  if (!source) return {};
  auto it = kSources.find(*source);
  return it == kSources.end() ? std::string() : it->second;
}

}  // namespace

Notice ForLaunch(std::uint32_t appId, const std::u16string& launchText, const AppName& nameOf) {
  const std::string text = Util::Convert::Utf16ToUtf8(launchText);
  if (appId == kAppDetailsApp) {
    const std::optional<std::string> subject = Value(text, "zelvo_appid");
    const std::optional<std::uint32_t> id = subject ? AppId(*subject) : std::nullopt;
    const std::string title = id ? "Opening the details of " + Named(*id, nameOf) : "Opening an app's details";
    return {title, FromWhere(text)};
  }
  return {"Starting " + Named(appId, nameOf), FromWhere(text)};
}

}  // namespace LaunchWords
