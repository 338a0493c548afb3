#include "PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace gf {
namespace {

struct Image {
  const unsigned char* data;
  int width, height, stride;
  bool rgb24;

  const uint32_t* Row(int y) const {
    return reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(y) * stride);
  }
};

bool Opaque(const Image& image) {
  if (image.rgb24) return true;
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* px = image.Row(y);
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

// A band of rows compressed on its own: a piece of one deflate stream that
// ends on a byte boundary (the last piece ends the stream), with the Adler-32
// of what it holds, so that the pieces are simply put one after another.
struct Piece {
  int firstRow = 0, rows = 0;
  bool last = false;
  std::string deflated;
  uLong adler = 0;
  std::size_t size = 0;  // bytes before compression
  bool ok = false;
};

void Compress(const Image& image, bool withAlpha, Piece& piece) {
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.width) * (withAlpha ? 4 : 3);
  std::vector<unsigned char> raw(rowBytes * piece.rows);
  for (int i = 0; i < piece.rows; ++i) {
    unsigned char* out = raw.data() + rowBytes * i;
    out[0] = 0;  // no filter
    ConvertRow(image.Row(piece.firstRow + i), image.width, withAlpha, out + 1);
  }
  piece.size = raw.size();
  piece.adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(raw.size()));
  z_stream z{};
  // The fastest level: flat interface pictures lose little by it.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  piece.deflated.resize(deflateBound(&z, raw.size()) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(piece.deflated.data());
  z.avail_out = static_cast<uInt>(piece.deflated.size());
  const int status = deflate(&z, piece.last ? Z_FINISH : Z_SYNC_FLUSH);
  piece.ok = (piece.last ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0;
  piece.deflated.resize(piece.deflated.size() - z.avail_out);
  deflateEnd(&z);
}

void PutBigEndian(std::string& out, uint32_t v) {
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  out.append(bytes, 4);
}

void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  const auto* from = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  PutBigEndian(out, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), from, static_cast<uInt>(4 + data.size()))));
}

// The whole file in memory (a window's picture is a few hundred kilobytes at
// most); empty when the compression failed.
std::string Encode(const Image& image, bool withAlpha) {
  // Bands of at least 64 rows, one a thread, up to four threads: deflate is
  // most of the time, and the bands compress side by side.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const int bands = std::clamp(image.height / 64, 1, static_cast<int>(threads));
  std::vector<Piece> pieces(bands);
  for (int i = 0; i < bands; ++i) {
    pieces[i].firstRow = image.height * i / bands;
    pieces[i].rows = image.height * (i + 1) / bands - pieces[i].firstRow;
    pieces[i].last = i == bands - 1;
  }
  std::vector<std::thread> helpers;
  for (int i = 1; i < bands; ++i) {
    try {
      helpers.emplace_back(Compress, std::cref(image), withAlpha, std::ref(pieces[i]));
    } catch (const std::system_error&) {
      Compress(image, withAlpha, pieces[i]);  // no thread to be had: here, in turn
    }
  }
  Compress(image, withAlpha, pieces[0]);
  for (std::thread& t : helpers) t.join();

  std::string stream = "\x78\x01";  // zlib: deflate, 32 KiB window, fastest level
  uLong adler = adler32(0, nullptr, 0);
  for (const Piece& p : pieces) {
    if (!p.ok) return {};
    stream += p.deflated;
    adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.size));
  }
  PutBigEndian(stream, static_cast<uint32_t>(adler));

  std::string header;
  PutBigEndian(header, static_cast<uint32_t>(image.width));
  PutBigEndian(header, static_cast<uint32_t>(image.height));
  header += '\x08';                        // bits a channel
  header += withAlpha ? '\x06' : '\x02';   // RGBA, or RGB
  header.append("\x00\x00\x00", 3);        // deflate, adaptive filters, not interlaced
  // A white background for viewers that show transparency on one, as the
  // usual writer gives.
  const std::string white("\x00\xFF\x00\xFF\x00\xFF", 6);

  std::string file("\x89PNG\r\n\x1A\n", 8);
  PutChunk(file, "IHDR", header);
  PutChunk(file, "bKGD", white);
  PutChunk(file, "IDAT", stream);
  PutChunk(file, "IEND", std::string());
  return file;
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
  const std::string png = Encode(image, !Opaque(image));
  if (png.empty()) return false;
  // A failed file is left as it is, as Cairo's writer leaves it: the path may
  // name something that is not this writer's to remove.
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace gf
