// Where the platform root is: the parent of the bin folder that ZelvoBinPath
// names, or of a fallback bin folder (the one the running code lives in).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace ZelvoCommon {

// The root a bin path names. Backslashes count as separators, runs of them as
// one, and a trailing one is ignored; an empty path names nothing.
std::optional<std::filesystem::path> RootFromBinPath(std::string_view binPath);

// ZelvoBinPath's root, else fallbackBin's parent.
std::optional<std::filesystem::path> PlatformRoot(const std::filesystem::path& fallbackBin);

inline std::filesystem::path DataDirOf(const std::filesystem::path& root) {
  return root / "Data";
}

}  // namespace ZelvoCommon
