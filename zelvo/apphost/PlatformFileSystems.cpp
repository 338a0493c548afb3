/*
 * Gives an app's resource folders a second path under Data/Platform through symbolic links, then
 * registers each kind's folder under a prefix of its own. Linking and registering are tried
 * independently, and both must succeed.
 */
#include "apphost/PlatformFileSystems.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace {

namespace fs = std::filesystem;

// <root>/Data/Platform/<kind>/apps/<app> -> <root>/SysApps/<app>/Bundle/<bundleFolder>
bool LinkAppFolder(const fs::path& root, const std::string& kind, const std::string& app,
                   const std::string& bundleFolder) {
  std::error_code error;
  const fs::path apps = root / "Data" / "Platform" / kind / "apps";
  fs::create_directories(apps, error);
  if (error) return false;
  const fs::path link = apps / app;
  // The target is absolute because a relative link would be resolved from the apps folder, not
  // from the working directory.
  const fs::path target = fs::absolute(root / "SysApps" / app / "Bundle" / bundleFolder, error);
  if (fs::is_symlink(fs::symlink_status(link)) && fs::read_symlink(link, error) == target) return true;
  // Several hosts may start on one root at once: the link is made beside its
  // place and renamed over it, which replaces it in one step.
  const fs::path fresh = apps / ("." + app + "." + std::to_string(getpid()));
  // A link left by an earlier process with the same id would make the creation below fail.
  fs::remove(fresh, error);
  fs::create_directory_symlink(target, fresh, error);
  if (error) return false;
  fs::rename(fresh, link, error);
  if (error) fs::remove(fresh, error);
  // Success is judged by what the link now points to, so a rename lost to another host still
  // counts when that host made the same link.
  return fs::is_symlink(fs::symlink_status(link)) && fs::read_symlink(link, error) == target;
}

bool Register(const fs::path& root, const std::string& kind, const char16_t* name) {
  const std::u16string folder = Util::Convert::Utf8ToUtf16(fs::absolute(root / "Data" / "Platform" / kind).string());
  // Any earlier registration of the name is dropped first, so the new root replaces it.
  FS::RemoveFileSystem(name);
  return SUCCEEDED(FS::AddFileSystem(0, (u"OSRoot:" + folder).c_str(), name, 1, 0, 1));
}

}  // namespace

bool RegisterPlatformFileSystems(const std::string& root, const std::string& appFolder) {
  const fs::path base(root);
  const bool linked = LinkAppFolder(base, "res", appFolder, "Res") && LinkAppFolder(base, "xtml", appFolder, "Xtml");
  const bool registered = Register(base, "res", u"platformres:") && Register(base, "xtml", u"platformxtml:");
  return linked && registered;
}
