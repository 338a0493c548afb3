#include "PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gf {
namespace {

struct Image {
  const unsigned char* data;
  int width, height, stride;
  bool rgb24;
};

bool Opaque(const Image& image) {
  if (image.rgb24) return true;
  for (int y = 0; y < image.height; ++y) {
    const auto* px = reinterpret_cast<const uint32_t*>(image.data + static_cast<std::size_t>(y) * image.stride);
    for (int x = 0; x < image.width; ++x)
      if ((px[x] >> 24) != 0xFF) return false;
  }
  return true;
}

// One row of the surface (native-endian premultiplied 0xAARRGGBB words) as
// the file's bytes: R G B, or R G B A with the colour divided by its alpha,
// rounded as Cairo's writer rounds, so that a file read back gives the same
// pixels whichever writer made it.
void ConvertRow(const uint32_t* px, int width, bool withAlpha, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    const uint32_t p = px[x];
    const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (!withAlpha) {
      *out++ = static_cast<unsigned char>(r);
      *out++ = static_cast<unsigned char>(g);
      *out++ = static_cast<unsigned char>(b);
      continue;
    }
    const unsigned a = p >> 24;
    if (a == 0) {
      std::memset(out, 0, 4);
    } else {
      out[0] = static_cast<unsigned char>((r * 255 + a / 2) / a);
      out[1] = static_cast<unsigned char>((g * 255 + a / 2) / a);
      out[2] = static_cast<unsigned char>((b * 255 + a / 2) / a);
      out[3] = static_cast<unsigned char>(a);
    }
    out += 4;
  }
}

// libpng reports errors by a long jump back here, so this frame holds nothing
// that needs destroying: the row buffer and the file belong to the caller.
bool WriteImage(const Image& image, bool withAlpha, std::FILE* file, unsigned char* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color_16 white{};
  white.red = white.green = white.blue = white.gray = 0xFF;
  png_set_bKGD(png, info, &white);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    ConvertRow(reinterpret_cast<const uint32_t*>(image.data + static_cast<std::size_t>(y) * image.stride),
               image.width, withAlpha, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePngFile(cairo_surface_t* surface, const char* path) {
  if (!surface || !path) return false;
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 &&
       cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24))
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_flush(surface);
  const Image image{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                    cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24};
  if (!image.data || image.width <= 0 || image.height <= 0) return false;
  const bool withAlpha = !Opaque(image);
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * (withAlpha ? 4 : 3));
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  // A failed file is left as it is, as Cairo's writer leaves it: the path may
  // name something that is not this writer's to remove.
  const bool written = WriteImage(image, withAlpha, file, row.data());
  return std::fclose(file) == 0 && written;
}

}  // namespace gf
