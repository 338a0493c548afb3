// Snapshots: the fast PNG writer's files read back as the same pixels as
// Cairo's own writer's, for opaque, translucent and other surfaces, and a
// file that cannot be written is reported.
#include <cstdint>
#include <filesystem>

#include "GFKitTestSupport.h"
#include "PngWriter.h"

using namespace gftest;

namespace {

// The defaults double as the answer for a file that could not be read: an invalid format, no size
// and no pixels.
struct Read {
  cairo_format_t format = CAIRO_FORMAT_INVALID;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Read ReadBack(const std::string& png) {
  Read r;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  // Cairo reports a failed load through the surface's status and not by a null pointer, so the
  // surface is destroyed below in either case.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    r.format = cairo_image_surface_get_format(s);
    r.width = cairo_image_surface_get_width(s);
    r.height = cairo_image_surface_get_height(s);
    for (int y = 0; y < r.height; ++y) {
      // Rows are copied one at a time because the stride may be wider than the pixels; padding
      // would otherwise get into the comparison.
      const auto* row =
          reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
      r.pixels.insert(r.pixels.end(), row, row + r.width);
    }
  }
  cairo_surface_destroy(s);
  return r;
}

// Every alpha across, and down each a spread of the colours that alpha allows
// (premultiplied: no channel above its alpha).
void FillEveryAlpha(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < w; ++x) {
      // Each channel stays within 0..a: r is capped by a, b is what r leaves of it, and g is a
      // remainder modulo a + 1, which also keeps a = 0 from dividing by zero. At x = 100, y = 30:
      // a = 100, r = 30, g = 210 % 101 = 8, b = 70.
      const uint32_t a = x % 256, r = std::min<uint32_t>(y, a), g = (y * 7) % (a + 1), b = a - r;
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  cairo_surface_mark_dirty(s);
}

void FillOpaque(cairo_surface_t* s) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    // The remainder keeps the colour within 24 bits, so it never spills into the alpha byte. At x
    // = 299, y = 39 the sum is 27436968, which wraps to 10659752.
    for (int x = 0; x < w; ++x) row[x] = 0xFF000000u | static_cast<uint32_t>(x * 0x010203 + y * 0x030201) % 0x1000000;
  }
  cairo_surface_mark_dirty(s);
}

// Drawn through Cairo because A8 holds one byte a pixel, where the other fills write 32-bit words.
void FillA8(cairo_surface_t* s) {
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
  cairo_rectangle(cr, 3, 2, 20, 9);
  cairo_fill(cr);
  cairo_destroy(cr);
}

TEST(GFKitPngWriter, FilesReadBackAsCairosOwnWriterGivesThem) {
  struct {
    const char* name;
    cairo_format_t format;
    int width, height;
    void (*fill)(cairo_surface_t*);
  } cases[] = {
      {"opaque ARGB32, written as RGB", CAIRO_FORMAT_ARGB32, 300, 40, FillOpaque},
      {"translucent ARGB32, every alpha", CAIRO_FORMAT_ARGB32, 256, 256, FillEveryAlpha},
      {"RGB24", CAIRO_FORMAT_RGB24, 300, 40, FillOpaque},
      {"A8, through Cairo's writer", CAIRO_FORMAT_A8, 40, 30, FillA8},
      {"one pixel", CAIRO_FORMAT_ARGB32, 1, 1, FillEveryAlpha},
      {"tall opaque, compressed in bands", CAIRO_FORMAT_ARGB32, 200, 1001, FillOpaque},
      {"tall translucent, compressed in bands", CAIRO_FORMAT_ARGB32, 256, 517, FillEveryAlpha},
  };
  TempDir dir;
  for (const auto& c : cases) {
    cairo_surface_t* s = cairo_image_surface_create(c.format, c.width, c.height);
    c.fill(s);
    const std::string fast = dir.path() + "/fast.png", usual = dir.path() + "/usual.png";
    EXPECT_TRUE(gf::WritePngFile(s, fast.c_str())) << c.name;
    // Without the reference file there is nothing to compare with, so this ends the test where a
    // failure above only marks it.
    ASSERT_EQ(cairo_surface_write_to_png(s, usual.c_str()), CAIRO_STATUS_SUCCESS) << c.name;
    cairo_surface_destroy(s);
    // The reference is Cairo's file and not the filled pixels: PNG stores colours unpremultiplied,
    // so low alphas may come back rounded.
    const Read got = ReadBack(fast), want = ReadBack(usual);
    EXPECT_EQ(got.format, want.format) << c.name;
    // Sizes are held against the case itself, so two failed reads, equal to each other, cannot
    // pass.
    EXPECT_EQ(got.width, c.width) << c.name;
    EXPECT_EQ(got.height, c.height) << c.name;
    EXPECT_TRUE(got.pixels == want.pixels) << c.name;
  }
}

TEST(GFKitPngWriter, AFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  const std::string inMissingFolder = dir.path() + "/missing/shot.png";
  EXPECT_FALSE(gf::WritePngFile(s, inMissingFolder.c_str()));
  EXPECT_FALSE(gf::WritePngFile(s, nullptr));
  EXPECT_FALSE(gf::WritePngFile(nullptr, (dir.path() + "/none.png").c_str()));
  // On Linux this device opens normally and refuses the data, so the failure shows only once bytes
  // are written out. Systems without it skip the check.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(gf::WritePngFile(s, "/dev/full")) << "a full disk is a failure, not a short file";
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "what the path named is left alone";
  }
  cairo_surface_destroy(s);
}

}  // namespace
