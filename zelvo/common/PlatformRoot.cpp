/*
 * Works out the platform root from the environment or a fallback folder by path text alone,
 * without checking that it exists.
 */
#include "common/PlatformRoot.h"

#include <cstdlib>
#include <string>

namespace ZelvoCommon {

std::optional<std::filesystem::path> RootFromBinPath(std::string_view binPath) {
  std::string path;
  for (char c : binPath) {
    char separator = c == '\\' ? '/' : c;
    if (separator == '/' && !path.empty() && path.back() == '/') continue;
    path.push_back(separator);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  std::filesystem::path bin(path);
  if (bin == bin.root_path()) return bin;
  // A bare name such as "bin" has no parent part, so its root is the current directory.
  if (!bin.has_parent_path()) return std::filesystem::path(".");
  return bin.parent_path();
}

std::optional<std::filesystem::path> PlatformRoot(const std::filesystem::path& fallbackBin) {
  if (const char* binPath = std::getenv("ZelvoBinPath")) {
    // A variable that is set but empty yields nothing here, and the fallback decides.
    if (auto root = RootFromBinPath(binPath)) return root;
  }
  if (fallbackBin.empty()) return std::nullopt;
  return fallbackBin.parent_path();
}

}  // namespace ZelvoCommon
