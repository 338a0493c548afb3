// The pictures and names a desktop program brings, found where the desktop keeps
// them: icon themes and pixmaps under the data folders, desktop entries under
// their applications folders. A path a program names is read only when it lies
// inside one of the icon folders; a URL never is. Pictures are copied, scaled,
// into the platform root, so the app reads only files of its own root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DeskNotices {

// The "image-data" hint, (iiibiiay): its fields as sent.
struct ImageData {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t rowstride = 0;
  bool hasAlpha = false;
  std::int32_t bitsPerSample = 0;
  std::int32_t channels = 0;
  std::string bytes;
};

// Why the picture cannot be what its fields say; empty when it can.
std::string ImageDataProblem(const ImageData& image);

struct DesktopEntry {
  std::string name;
  std::string icon;
};

class DesktopIcons {
 public:
  // The folders pictures may come from: each data folder's icons and pixmaps,
  // and ~/.icons. From the environment (XDG_DATA_HOME, XDG_DATA_DIRS, HOME).
  DesktopIcons();
  explicit DesktopIcons(std::vector<std::filesystem::path> dataFolders);

  const std::vector<std::filesystem::path>& IconFolders() const { return iconFolders_; }

  // The file an app_icon or image-path value names: a theme icon name, an
  // absolute path or a file:// URI inside an icon folder. Nothing otherwise.
  std::optional<std::filesystem::path> Find(const std::string& icon) const;
  // Name and icon of the desktop entry of that plain name.
  std::optional<DesktopEntry> Entry(const std::string& name) const;

  // Writes the picture, scaled to fit size x size, as PNG at `to`.
  static bool WritePng(const std::filesystem::path& from, const std::filesystem::path& to, int size);
  static bool WritePng(const ImageData& image, const std::filesystem::path& to, int size);

 private:
  std::optional<std::filesystem::path> Checked(const std::filesystem::path& path) const;
  std::optional<std::filesystem::path> ThemeIcon(const std::string& name) const;

  std::vector<std::filesystem::path> dataFolders_;
  std::vector<std::filesystem::path> iconFolders_;
};

}  // namespace DeskNotices
