// What the platform tells a person about an app it starts, in words: the app by
// its name from the world, never the launch text (which is the app's own and
// may carry anything).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace LaunchWords {

// The platform's own app that shows another app's details; its launch text
// names that app as "zelvo_appid=N".
inline constexpr std::uint32_t kAppDetailsApp = 200000006;

struct Notice {
  std::string title;  // "Starting Sky Racer", "Opening the details of Sky Racer"
  std::string line;   // where the start came from, or empty
};

// An app's name from the world, or nothing when the world does not know it.
using AppName = std::function<std::optional<std::string>(std::uint32_t appId)>;

Notice ForLaunch(std::uint32_t appId, const std::u16string& launchText, const AppName& nameOf);

}  // namespace LaunchWords
