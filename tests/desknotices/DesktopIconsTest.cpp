// Pictures a program names are read only from the icon folders; the
// image-data hint only when its fields fit its bytes.
#include <gtest/gtest.h>

#include <fstream>

#include "DesktopIcons.h"
#include "../support/TempDir.h"

namespace {

using namespace DeskNotices;

TEST(DesktopIcons, ImageDataMustFitItsSizeFields) {
  struct Case {
    ImageData image;
    bool fits;
  };
  // A 2 by 2 picture with four 8-bit channels takes 8 bytes a row, so rowstride 8 with 16 bytes
  // fits and 15 bytes do not. The last case needs 2^22 * 2^20 = 2^42 bytes; a 32-bit product would
  // wrap to 0 and seem to fit in 16, so the check must not multiply in 32 bits.
  const Case cases[] = {
      {{2, 2, 8, true, 8, 4, std::string(16, 'x')}, true},
      {{2, 2, 8, true, 8, 4, std::string(15, 'x')}, false},
      {{2, 2, 6, false, 8, 3, std::string(12, 'x')}, true},
      {{2, 2, 4, true, 8, 4, std::string(16, 'x')}, false},   // rowstride shorter than a row
      {{2, 2, 8, false, 8, 4, std::string(16, 'x')}, false},  // four channels without alpha
      {{2, 2, 8, true, 16, 4, std::string(64, 'x')}, false},
      {{0, 2, 8, true, 8, 4, std::string(16, 'x')}, false},
      {{1 << 20, 1 << 20, 1 << 22, true, 8, 4, std::string(16, 'x')}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ImageDataProblem(c.image).empty(), c.fits) << ImageDataProblem(c.image);
}

TEST(DesktopIcons, FindsThemeIconsAndRefusesPathsOutsideTheIconFolders) {
  TempDir dir;
  const std::filesystem::path data = std::filesystem::path(dir.Path()) / "share";
  const std::filesystem::path icon = data / "icons/hicolor/48x48/apps/builder.png";
  std::filesystem::create_directories(icon.parent_path());
  std::ofstream(icon) << "png";
  const std::filesystem::path secret = std::filesystem::path(dir.Path()) / "secret.png";
  std::ofstream(secret) << "secret";
  // The link lies inside an icon folder but its target does not, so "leak" is refused only if
  // links are resolved before the folder is compared.
  std::filesystem::create_symlink(secret, data / "icons/hicolor/48x48/apps/leak.png");
  DesktopIcons icons({data});

  EXPECT_EQ(icons.Find("builder"), std::filesystem::canonical(icon));
  EXPECT_EQ(icons.Find(icon.string()), std::filesystem::canonical(icon));
  EXPECT_EQ(icons.Find("file://" + icon.string()), std::filesystem::canonical(icon));
  // secret.png exists, so its refusals cannot come from a missing file. The path with ".." begins
  // with the icon folder's own text and still ends at secret.png, which a plain prefix comparison
  // would let through.
  for (const std::string& refused : {secret.string(), std::string("leak"), std::string("https://icons.example/a.png"),
                                    (data / "icons/../../secret.png").string(), std::string("../secret"),
                                    std::string("/etc/passwd"), std::string("missing")})
    EXPECT_FALSE(icons.Find(refused)) << refused;
}

TEST(DesktopIcons, ReadsTheDesktopEntrysNameAndIcon) {
  TempDir dir;
  const std::filesystem::path data = std::filesystem::path(dir.Path()) / "share";
  std::filesystem::create_directories(data / "applications");
  std::ofstream(data / "applications/org.example.Mail.desktop")
      << "[Desktop Entry]\nType=Application\nName=Example Mail\nIcon=mail-client\n";
  DesktopIcons icons({data});
  std::optional<DesktopEntry> entry = icons.Entry("org.example.Mail");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Example Mail");
  // The icon comes back as the entry writes it, though no such picture exists here.
  EXPECT_EQ(entry->icon, "mail-client");
  // This name leads back to the very file read above, so only a check of the name itself can
  // refuse it.
  EXPECT_FALSE(icons.Entry("../applications/org.example.Mail"));
}

}  // namespace
