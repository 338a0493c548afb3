/*
 * Turns the icon or program name a notice carries into a file on disk, and writes pictures out as
 * scaled PNG files. The constructors fix two ordered lists of folders, one for desktop entries and
 * one, with its links resolved, for pictures; lookups walk them in order and the first usable hit
 * wins. Whatever icon path a lookup is given or puts together goes through one check before it is
 * returned. Both ways of writing a picture end in one shared step that scales, saves and renames.
 */
#include "DesktopIcons.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace DeskNotices {

namespace {

// A picture file larger than this is not a program's icon.
constexpr std::uintmax_t kIconFileLimit = 8u << 20;
constexpr std::int32_t kImageSideLimit = 4096;

// An unset or empty list counts as the fallback. Empty and relative entries are dropped, so
// "/a::b:/c" gives /a and /c.
std::vector<std::filesystem::path> SplitFolders(const char* list, const char* fallback) {
  std::vector<std::filesystem::path> folders;
  std::string_view text = list && *list ? list : fallback;
  while (!text.empty()) {
    const std::size_t colon = text.find(':');
    const std::string_view one = text.substr(0, colon);
    if (!one.empty() && one.front() == '/') folders.emplace_back(one);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  return folders;
}

// The user's own folder comes first, so its icons and entries win over the system's. A relative
// XDG_DATA_HOME is passed over in favour of HOME.
std::vector<std::filesystem::path> DataFoldersOfEnvironment() {
  std::vector<std::filesystem::path> folders;
  const char* home = std::getenv("HOME");
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
    folders.emplace_back(dataHome);
  else if (home && *home == '/')
    folders.push_back(std::filesystem::path(home) / ".local/share");
  for (auto& folder : SplitFolders(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
    folders.push_back(std::move(folder));
  return folders;
}

// Compares component by component, not as text: /usr/share/icons-old is not inside
// /usr/share/icons. The folder itself does not count as inside. Neither path is resolved here, so
// both must come in canonical form.
bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (p == path.end() || *p != *f) return false;
  }
  return p != path.end();
}

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

bool SaveScaled(GdkPixbuf* source, const std::filesystem::path& to, int size) {
  const int w = gdk_pixbuf_get_width(source), h = gdk_pixbuf_get_height(source);
  if (w <= 0 || h <= 0) return false;
  // The cap of 1.0 means a picture shrinks but is not enlarged: 96x32 into 48 gives min(0.5, 1.5)
  // = 0.5, so 48x16. A very flat one, 500x1, would round to height 0, hence the lower bound of 1
  // below.
  const double scale = std::min(1.0, std::min(double(size) / w, double(size) / h));
  Pixbuf scaled(gdk_pixbuf_scale_simple(source, std::max(1, int(w * scale)), std::max(1, int(h * scale)),
                                        GDK_INTERP_BILINEAR));
  if (!scaled) return false;
  std::error_code ec;
  // The result is not looked at here: if the folder is missing, the save below fails.
  std::filesystem::create_directories(to.parent_path(), ec);
  // Written beside the target and then renamed over it, so a reader of `to` finds the former
  // picture or the complete new one, not half a file.
  const std::filesystem::path partial = to.string() + ".partial";
  GError* error = nullptr;
  if (!gdk_pixbuf_save(scaled.get(), partial.c_str(), "png", &error, nullptr)) {
    g_clear_error(&error);
    return false;
  }
  std::filesystem::rename(partial, to, ec);
  return !ec;
}

}  // namespace

std::string ImageDataProblem(const ImageData& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > kImageSideLimit || image.height > kImageSideLimit)
    return "image-data: width and height must lie in 1.." + std::to_string(kImageSideLimit);
  if (image.bitsPerSample != 8) return "image-data: only 8 bits per sample are read";
  if (image.channels != (image.hasAlpha ? 4 : 3)) return "image-data: channels must be 3, or 4 with alpha";
  const std::int64_t row = std::int64_t(image.width) * image.channels;
  if (image.rowstride < row) return "image-data: the rowstride is shorter than a row";
  // The last row needs no padding: two rows of 6 bytes at a rowstride of 8 need 8 + 6 = 14 bytes,
  // not 16. The sum is 64-bit because a rowstride near the 32-bit limit times the height would
  // overflow.
  const std::int64_t needed = std::int64_t(image.rowstride) * (image.height - 1) + row;
  if (std::int64_t(image.bytes.size()) < needed)
    return "image-data: " + std::to_string(image.bytes.size()) + " bytes, the size fields need " +
           std::to_string(needed);
  return {};
}

DesktopIcons::DesktopIcons() : DesktopIcons(DataFoldersOfEnvironment()) {
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    std::error_code ec;
    // Added after the delegated constructor has run, so ~/.icons is searched last. It joins the
    // picture folders alone; no desktop entries are looked up there.
    std::filesystem::path icons = std::filesystem::weakly_canonical(std::filesystem::path(home) / ".icons", ec);
    if (!ec) iconFolders_.push_back(icons);
  }
}

DesktopIcons::DesktopIcons(std::vector<std::filesystem::path> dataFolders) : dataFolders_(std::move(dataFolders)) {
  for (const auto& folder : dataFolders_) {
    for (const char* sub : {"icons", "pixmaps"}) {
      std::error_code ec;
      // Checked compares against fully resolved paths, so the folders must be resolved too, or
      // nothing below a linked folder would match. The weak form also accepts a folder that does
      // not exist yet.
      std::filesystem::path path = std::filesystem::weakly_canonical(folder / sub, ec);
      if (!ec) iconFolders_.push_back(path);
    }
  }
}

std::optional<std::filesystem::path> DesktopIcons::Checked(const std::filesystem::path& path) const {
  std::error_code ec;
  // Links are followed first, so that a link inside an icon folder cannot lead out.
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
  if (std::filesystem::file_size(real, ec) > kIconFileLimit || ec) return std::nullopt;
  for (const auto& folder : iconFolders_)
    if (Inside(real, folder)) return real;
  return std::nullopt;
}

// The order is folder, then extension, then theme, then size: within one folder a PNG of any theme
// beats an SVG in hicolor. The name must be a single path component because it is joined into
// paths.
std::optional<std::filesystem::path> DesktopIcons::ThemeIcon(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  static constexpr const char* kSizes[] = {"48x48", "64x64", "128x128", "256x256", "32x32", "scalable"};
  for (const auto& folder : iconFolders_) {
    const bool pixmaps = folder.filename() == "pixmaps";
    for (const char* ext : {".png", ".svg", ".xpm"}) {
      if (pixmaps) {
        if (auto found = Checked(folder / (name + ext))) return found;
        continue;
      }
      // hicolor is every theme's fallback; look there before the other themes.
      std::vector<std::filesystem::path> themes{folder / "hicolor"};
      // With the error code a missing folder yields an empty range instead of an exception.
      std::error_code ec;
      for (const auto& theme : std::filesystem::directory_iterator(folder, ec))
        if (theme.path().filename() != "hicolor") themes.push_back(theme.path());
      for (const auto& theme : themes)
        for (const char* size : kSizes)
          if (auto found = Checked(theme / size / "apps" / (name + ext))) return found;
    }
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> DesktopIcons::Find(const std::string& icon) const {
  if (icon.empty()) return std::nullopt;
  if (icon.rfind("file://", 0) == 0) {
    gchar* file = g_filename_from_uri(icon.c_str(), nullptr, nullptr);
    if (!file) return std::nullopt;
    std::filesystem::path path(file);
    g_free(file);
    return Checked(path);
  }
  if (icon.find("://") != std::string::npos) return std::nullopt;  // nothing is fetched
  if (icon.front() == '/') return Checked(icon);
  return ThemeIcon(icon);
}

std::optional<DesktopEntry> DesktopIcons::Entry(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  for (const auto& folder : dataFolders_) {
    const std::filesystem::path path = folder / "applications" / (name + ".desktop");
    std::error_code ec;
    // A missing or oversized file, or below one that does not parse, moves the search on to the
    // next data folder. A file that loads ends it, even when it lacks a name or an icon; those
    // fields then stay empty.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > (1u << 20))
      continue;
    GKeyFile* keys = g_key_file_new();
    DesktopEntry entry;
    bool loaded = g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr);
    if (loaded) {
      if (gchar* n = g_key_file_get_locale_string(keys, "Desktop Entry", "Name", nullptr, nullptr)) {
        entry.name = n;
        g_free(n);
      }
      if (gchar* i = g_key_file_get_string(keys, "Desktop Entry", "Icon", nullptr)) {
        entry.icon = i;
        g_free(i);
      }
    }
    g_key_file_free(keys);
    if (loaded) return entry;
  }
  return std::nullopt;
}

bool DesktopIcons::WritePng(const std::filesystem::path& from, const std::filesystem::path& to, int size) {
  GError* error = nullptr;
  // The loader already fits the file into the square and keeps its proportions, so SaveScaled
  // normally has nothing left to shrink.
  Pixbuf source(gdk_pixbuf_new_from_file_at_scale(from.c_str(), size, size, TRUE, &error));
  g_clear_error(&error);
  return source && SaveScaled(source.get(), to, size);
}

bool DesktopIcons::WritePng(const ImageData& image, const std::filesystem::path& to, int size) {
  // Must come first: GdkPixbuf takes the size fields at their word and would read past the end of
  // a short buffer.
  if (!ImageDataProblem(image).empty()) return false;
  // The pixbuf only borrows the bytes, which outlive it here.
  Pixbuf source(gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(image.bytes.data()), GDK_COLORSPACE_RGB,
                                         image.hasAlpha, 8, image.width, image.height, image.rowstride, nullptr,
                                         nullptr));
  return source && SaveScaled(source.get(), to, size);
}

}  // namespace DeskNotices
