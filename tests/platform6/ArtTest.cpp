// The built-in pictures: every file written where the platform looks for it,
// decodable, of its size; the GIF and BMP encodings read back pixel for pixel.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <random>

#include "ArtPictures.h"
#include "support/TestRoot.h"
#include "tools/DemoWorld.h"

namespace {

// Pixels run row by row from the top, without padding or alpha, so they compare directly with
// Art::Picture's.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
};

// Feeds all bytes to the loader at once and copies the result out as packed colours. Bytes that
// cannot be decoded add a test failure with the decoder's message and give nullopt.
std::optional<Decoded> Decode(const std::vector<std::uint8_t>& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  // Closing tells the loader that no more data comes, so a file cut short is reported here. It is
  // skipped when the write has already failed, as error must not be set twice.
  const bool fed = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
                   gdk_pixbuf_loader_close(loader, &error);
  std::optional<Decoded> decoded;
  // The loader owns the pixbuf, so it is not released here and has to be read before the loader is
  // let go.
  if (GdkPixbuf* pixbuf = fed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
    decoded.emplace();
    decoded->width = gdk_pixbuf_get_width(pixbuf);
    decoded->height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    // A row may be padded beyond width times channels, and there may be an alpha channel, so each
    // pixel is found through the stride and its fourth byte is ignored.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < decoded->height; ++y) {
      for (int x = 0; x < decoded->width; ++x) {
        const guchar* p = pixels + y * stride + x * channels;
        decoded->rgb.push_back(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
      }
    }
  }
  if (error) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  g_object_unref(loader);
  return decoded;
}

std::optional<Decoded> DecodeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A missing file reads as no bytes, the same as an empty one. Neither adds a failure here, so
  // callers must check the result.
  return bytes.empty() ? std::nullopt : Decode(bytes);
}

// A picture of random colours drawn from `colours` distinct ones.
Art::Picture Noise(int width, int height, int colours, unsigned seed) {
  // The standard fixes this generator's sequence, so a seed gives the same picture on every
  // machine and a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<std::uint32_t> palette;
  // Two draws may turn out equal, so `colours` is an upper limit.
  for (int i = 0; i < colours; ++i) palette.push_back(random() & 0xFFFFFF);
  Art::Picture picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) picture.rgb.push_back(palette[random() % palette.size()]);
  return picture;
}

TEST(ArtTest, EveryPictureIsWrittenWhereThePlatformLooksAndDecodes) {
  TestRoot root;
  std::string error;
  ASSERT_TRUE(Art::WriteBuiltInPictures(root.Path(), error)) << error;
  const std::filesystem::path head = root.Path() / "Data" / "Head";
  for (int n = 1; n <= Art::kHeadPictureCount; ++n) {
    // For n = 5 the files are 5.png, 5_16.bmp and 5_100.gif.
    const struct {
      std::string name;
      int side;
    } files[] = {{std::to_string(n) + ".png", 100},
                 {std::to_string(n) + "_16.bmp", 16},
                 {std::to_string(n) + "_100.gif", 100}};
    for (const auto& f : files) {
      SCOPED_TRACE(f.name);
      const auto decoded = DecodeFile(head / f.name);
      // An assertion ends the whole test at the first file that is missing or broken, because the
      // lines after it use the decoded picture.
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, f.side);
      EXPECT_EQ(decoded->height, f.side);
    }
  }
  for (const DemoWorld::App& app : DemoWorld::kApps) {
    for (int side : {16, 48}) {
      const std::string name = std::to_string(app.id) + "_" + std::to_string(side) + ".png";
      SCOPED_TRACE(name);
      const auto decoded = DecodeFile(root.Path() / "Data" / "AppIcons" / name);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->width, side);
    }
  }
  // The pictures the demo's shares and system messages name, at the size their rows show them twice over.
  const struct {
    std::string_view name;
    int width, height;
  } pictures[] = {{DemoWorld::kSharePictures[0], 120, 160}, {DemoWorld::kSharePictures[1], 120, 160},
                  {DemoWorld::kSharePictures[2], 120, 160}, {DemoWorld::kSystemPictures[0], 250, 150},
                  {DemoWorld::kSystemPictures[1], 250, 150}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name);
    const auto decoded = DecodeFile(root.Path() / "Data" / "DemoWeb" / "pictures" / std::string(picture.name));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, picture.width);
    EXPECT_EQ(decoded->height, picture.height);
  }
}

TEST(ArtTest, PicturesTellFriendsAndAppsApart) {
  // Neighbouring head pictures and app icons never come out alike.
  for (int n = 1; n < Art::kHeadPictureCount; ++n)
    EXPECT_NE(Art::DrawHeadPicture(n, 16).rgb, Art::DrawHeadPicture(n + 1, 16).rgb) << n;
  // Written as i + 1 < size, since size - 1 would wrap round for an empty list. 16 is the smaller
  // of the icon sizes written, where details are easiest to lose.
  for (std::size_t i = 0; i + 1 < DemoWorld::kApps.size(); ++i)
    EXPECT_NE(Art::DrawAppIcon(i, 16).rgb, Art::DrawAppIcon(i + 1, 16).rgb) << i;
}

TEST(ArtTest, GifKeepsEveryPixelOfAPictureOfAtMost256Colours) {
  // Noise makes the coder's table fill and restart many times over; the sizes
  // cross every code width.
  const struct {
    int width, height, colours;
  } cases[] = {{1, 1, 1}, {3, 2, 2}, {100, 100, 256}, {200, 150, 256}, {64, 64, 7}, {257, 3, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colours);
    // The seed comes from the case's own numbers, such as 100 * 31 + 256 = 3356, so each case has
    // its own noise and keeps it when others are added.
    const Art::Picture picture =
        Noise(c.width, c.height, c.colours, static_cast<unsigned>(c.width * 31 + c.colours));
    const auto decoded = Decode(Art::EncodeGif(picture));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    // With at most 256 colours each one fits in the GIF's table, so nothing may be rounded.
    EXPECT_EQ(decoded->rgb, picture.rgb);
  }
}

TEST(ArtTest, GifOfManyColoursStaysClose) {
  const Art::Picture picture = Art::DrawHeadPicture(5, 100);
  const auto decoded = Decode(Art::EncodeGif(picture));
  ASSERT_TRUE(decoded);
  // Checked first, because the loop below uses one index for both pictures.
  ASSERT_EQ(decoded->rgb.size(), picture.rgb.size());
  for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
    // Blue, green and red are compared apart, each allowed to be off by 24 of 255. They are made
    // signed so that the difference may go below zero.
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((picture.rgb[i] >> shift) & 0xFF);
      const int b = static_cast<int>((decoded->rgb[i] >> shift) & 0xFF);
      ASSERT_LE(std::abs(a - b), 24) << "pixel " << i;
    }
  }
}

TEST(ArtTest, BmpKeepsEveryPixelWhateverTheRowPadding) {
  // BMP rows are filled up to a multiple of four bytes. At three bytes a pixel, widths 1, 2, 3 and
  // 4 need 1, 2, 3 and 0 bytes more, so these widths meet every case.
  for (int width : {1, 2, 3, 4, 5, 16}) {
    SCOPED_TRACE(width);
    const Art::Picture picture = Noise(width, 3, 50, static_cast<unsigned>(width));
    const auto decoded = Decode(Art::EncodeBmp(picture));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, width);
    EXPECT_EQ(decoded->height, 3);
    EXPECT_EQ(decoded->rgb, picture.rgb);  // rows come back top first
  }
}

TEST(ArtTest, AFolderThatCannotBeMadeIsNamed) {
  TestRoot root;
  // A plain file takes the folder's name, so the folder cannot be made. The stream is a temporary,
  // closed at the end of this statement, so the file is in place before the call.
  std::ofstream(root.Path() / "Data" / "Head") << "a file where the folder goes";
  std::string error;
  EXPECT_FALSE(Art::WriteBuiltInPictures(root.Path(), error));
  EXPECT_NE(error.find("Head"), std::string::npos);
}

}  // namespace
