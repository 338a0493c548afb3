// Pictures drawn by their pieces: what a piece's pixels allow is found once,
// and every cheaper way of drawing it puts on the canvas exactly what
// stretching each piece on its own with the picture's filter puts there.
#include <cstring>
#include <functional>

#include "GFKitTestSupport.h"
#include "Image.h"
#include "SlicePiece.h"

using namespace gftest;

namespace {

using PixelOf = std::function<std::uint32_t(int x, int y)>;

// Premultiplied 0xAARRGGBB of a colour.
std::uint32_t Premultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r * a / 255 << 16) | (g * a / 255 << 8) | (b * a / 255);
}

cairo_surface_t* SurfaceOf(int w, int h, const PixelOf& pixel) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = pixel(x, y);
      std::memcpy(data + y * cairo_image_surface_get_stride(s) + x * 4, &v, 4);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

// A little noise that no two neighbours share.
std::uint32_t Mixed(int x, int y) {
  const unsigned k = static_cast<unsigned>(x * 73 + y * 151 + x * y * 17);
  return Premultiplied(0x30 + k % 0xC0, k * 7 % 256, k * 13 % 256, k * 29 % 256);
}

TEST(GFKitPicture, APieceKnowsWhatItsPixelsAllow) {
  using Kind = gf::SlicePiece::Kind;
  struct Case {
    const char* what;
    PixelOf pixel;
    Kind kind;
  } cases[] = {
      {"opaque, one colour", [](int, int) { return 0xFF336699u; }, Kind::kOneColour},
      {"translucent, one colour", [](int, int) { return Premultiplied(0x80, 0x33, 0x66, 0x99); }, Kind::kOneColour},
      {"fully transparent", [](int, int) { return 0u; }, Kind::kOneColour},
      {"each row its colour", [](int, int y) { return Premultiplied(0x20 + y * 0x10, 0xE0, 0xE0, 0xE0); },
       Kind::kRowsOfOneColour},
      {"each column its colour", [](int x, int) { return Premultiplied(0xFF, x * 20, 0, 0); },
       Kind::kColumnsOfOneColour},
      {"one pixel off in a corner", [](int x, int y) { return x == 6 && y == 4 ? 0xFF000000u : 0xFFFFFFFFu; },
       Kind::kMixed},
      {"noise", Mixed, Kind::kMixed},
  };
  for (const Case& c : cases) {
    cairo_surface_t* s = SurfaceOf(7, 5, c.pixel);
    EXPECT_EQ(gf::SlicePiece(s, 0, 0, 7, 5).kind(), c.kind) << c.what;
    cairo_surface_destroy(s);
  }
  // A piece inside a bigger picture looks at its own pixels only.
  cairo_surface_t* framed =
      SurfaceOf(9, 9, [](int x, int y) { return y == 8 ? Mixed(x, y) : x == 0 ? 0xFF800000u : 0xFF102030u; });
  EXPECT_EQ(gf::SlicePiece(framed, 1, 0, 8, 8).kind(), Kind::kOneColour);
  EXPECT_EQ(gf::SlicePiece(framed, 0, 0, 9, 8).kind(), Kind::kColumnsOfOneColour);
  cairo_surface_destroy(framed);
}

// How pictures were drawn before pieces knew anything of their pixels: each
// piece a surface of its own, clipped to its place and stretched there.
void DrawEachPieceStretched(cairo_t* cr, cairo_surface_t* s, const int* slice, const RECT& rect, DWORD mode,
                            cairo_filter_t filter) {
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_save(cr);
  if (slice || (mode != GF_IMAGE_STRETCH && (w > rect.Width() || h > rect.Height()))) {
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
  }
  auto piece = [&](double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh) {
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    const bool whole = sx == 0 && sy == 0 && sw == w && sh == h;
    cairo_surface_t* sub = whole ? cairo_surface_reference(s) : cairo_surface_create_for_rectangle(s, sx, sy, sw, sh);
    cairo_set_source_surface(cr, sub, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_surface_destroy(sub);
    cairo_restore(cr);
  };
  if (slice) {
    const double xs[4] = {0, double(slice[0]), double(w - slice[2]), double(w)};
    const double ys[4] = {0, double(slice[1]), double(h - slice[3]), double(h)};
    const double dxs[4] = {double(rect.left), double(rect.left + slice[0]), double(rect.right - slice[2]),
                           double(rect.right)};
    const double dys[4] = {double(rect.top), double(rect.top + slice[1]), double(rect.bottom - slice[3]),
                           double(rect.bottom)};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        piece(xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r], dxs[c], dys[r], dxs[c + 1] - dxs[c],
              dys[r + 1] - dys[r]);
  } else if (mode == GF_IMAGE_STRETCH) {
    piece(0, 0, w, h, rect.left, rect.top, rect.Width(), rect.Height());
  } else if (mode == GF_IMAGE_CENTER) {
    piece(0, 0, w, h, rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2, w, h);
  } else {
    piece(0, 0, w, h, rect.left, rect.top, w, h);
  }
  cairo_restore(cr);
}

// The canvas a picture is drawn on, and where its first pixel that differs
// from another's is.
struct Canvas {
  explicit Canvas(bool opaque)
      : surface(SurfaceOf(48, 40, [opaque](int x, int y) {
          return opaque ? Premultiplied(0xFF, x * 5, y * 6, 0x80) : (x + y) % 3 ? 0u : Mixed(x, y);
        })),
        cr(cairo_create(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  std::string FirstDifference(const Canvas& other) {
    cairo_surface_flush(surface);
    cairo_surface_flush(other.surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* a = cairo_image_surface_get_data(surface);
    const unsigned char* b = cairo_image_surface_get_data(other.surface);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) {
        std::uint32_t pa, pb;
        std::memcpy(&pa, a + y * stride + x * 4, 4);
        std::memcpy(&pb, b + y * stride + x * 4, 4);
        if (pa != pb) return std::to_string(x) + "," + std::to_string(y);
      }
    return "";
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

class GFKitPictureDraw : public GFKitTest {
 protected:
  // A picture file made of those pixels; a ".gft" beside it when slice is set.
  std::shared_ptr<gf::Image> Picture(const std::string& name, int w, int h, const PixelOf& pixel,
                                     const int* slice) {
    cairo_surface_t* s = SurfaceOf(w, h, pixel);
    const std::string png = dir.path() + "/" + name + ".png";
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    if (!slice) return gf::Image::LoadFile(png, false);
    return gf::Image::LoadFile(dir.File(name + ".gft", "GFT 1\nimage " + name + ".png\nslice " +
                                                           std::to_string(slice[0]) + " " + std::to_string(slice[1]) +
                                                           " " + std::to_string(slice[2]) + " " +
                                                           std::to_string(slice[3]) + "\n"),
                               false);
  }
  TempDir dir;
};

TEST_F(GFKitPictureDraw, EveryPieceDrawsThePixelsItsStretchGives) {
  // 14 x 12, slices 5 3 4 2: corners of noise, edges whose rows (top and
  // bottom) or columns (left and right) are each of one colour, translucent,
  // and a middle as each case has it.
  const int slice[4] = {5, 3, 4, 2};
  auto frame = [](std::function<std::uint32_t(int, int)> middle) -> PixelOf {
    return [middle](int x, int y) -> std::uint32_t {
      const bool left = x < 5, right = x >= 10, top = y < 3, bottom = y >= 10;
      if ((left || right) && (top || bottom)) return Mixed(x, y);
      if (top || bottom) return Premultiplied(0x40 + y * 0x14, 0xE3, 0xE3, 0xE3);
      if (left || right) return Premultiplied(0xFF - x * 9, 0x20 + x * 11, 0x90, 0x40);
      return middle(x, y);
    };
  };
  struct Look {
    const char* what;
    PixelOf pixel;
    const int* slice;
  } looks[] = {
      {"a frame with an opaque middle", frame([](int, int) { return 0xFFF7F7F7u; }), slice},
      {"a frame with a translucent middle", frame([](int, int) { return Premultiplied(0x7F, 0x10, 0x80, 0xF0); }),
       slice},
      {"a frame with a clear middle", frame([](int, int) { return 0u; }), slice},
      {"a frame with a middle of noise", frame(Mixed), slice},
      {"a frame of noise", Mixed, slice},
      {"a picture of one translucent colour", [](int, int) { return Premultiplied(0xA0, 0x40, 0x80, 0xC0); },
       nullptr},
      {"a picture whose rows are each of one colour",
       [](int, int y) { return Premultiplied(0xFF - y * 20, y * 20, 0x55, 0xAA); }, nullptr},
      {"a picture of noise", Mixed, nullptr},
  };
  const RECT rooms[] = {
      {3, 2, 17, 14},   // the picture's own size
      {3, 2, 18, 15},   // one pixel more each way
      {1, 1, 38, 30},   // stretched to odd sizes
      {4, 3, 13, 15},   // just as wide as the side slices
      {5, 5, 12, 9},    // smaller than the slices
      {2, 0, 16, 37},   // taller only
      {0, 6, 45, 18},   // wider only
  };
  const struct {
    DWORD mode;
    cairo_filter_t filter;
    DWORD quality;
  } ways[] = {{GF_IMAGE_STRETCH, CAIRO_FILTER_GOOD, GF_QUALITY_GOOD},
              {GF_IMAGE_STRETCH, CAIRO_FILTER_FAST, GF_QUALITY_FAST},
              {GF_IMAGE_STRETCH, CAIRO_FILTER_BEST, GF_QUALITY_BEST},
              {GF_IMAGE_ORIGINAL, CAIRO_FILTER_GOOD, GF_QUALITY_GOOD},
              {GF_IMAGE_CENTER, CAIRO_FILTER_GOOD, GF_QUALITY_GOOD}};
  // Where the element is: on whole pixels, or moved or scaled off them.
  const struct {
    const char* what;
    double dx, dy, scale;
  } places[] = {{"on whole pixels", 2, 1, 1}, {"half a pixel off", 0.5, 0, 1}, {"scaled", 0, 0, 1.25}};
  int n = 0;
  for (const Look& look : looks) {
    auto image = Picture("p" + std::to_string(n++), 14, 12, look.pixel, look.slice);
    ASSERT_TRUE(image) << look.what;
    for (const RECT& room : rooms)
      for (const auto& way : ways)
        for (const auto& place : places)
          for (bool opaque : {true, false}) {
            if (look.slice && way.mode != GF_IMAGE_STRETCH) continue;  // a frame always fills its room
            Canvas drawn(opaque), expected(opaque);
            for (cairo_t* cr : {drawn.cr, expected.cr}) {
              cairo_translate(cr, place.dx, place.dy);
              cairo_scale(cr, place.scale, place.scale);
            }
            image->Draw(drawn.cr, room, way.mode, way.quality);
            DrawEachPieceStretched(expected.cr, image->FrameAt(0).surface, look.slice, room, way.mode, way.filter);
            EXPECT_EQ(drawn.FirstDifference(expected), "")
                << look.what << ", " << place.what << (opaque ? " on an opaque canvas" : " on a clear one")
                << ", mode " << way.mode << ", filter " << way.filter << ", room " << room.Width() << "x"
                << room.Height();
          }
  }
}

// The source the caller had set is the one it has after the picture.
TEST_F(GFKitPictureDraw, TheCallersSourceStays) {
  const int slice[4] = {1, 1, 1, 1};
  auto image = Picture("f", 4, 4, [](int x, int) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; }, slice);
  ASSERT_TRUE(image);
  Canvas canvas(true);
  cairo_set_source_rgb(canvas.cr, 1, 0, 0);
  cairo_pattern_t* before = cairo_get_source(canvas.cr);
  image->Draw(canvas.cr, RECT{0, 0, 20, 20}, GF_IMAGE_STRETCH, GF_QUALITY_GOOD);
  EXPECT_EQ(cairo_get_source(canvas.cr), before);
}

}  // namespace
