// Draws the message center's pictures with Cairo into a folder (the package's
// Bundle/Res): one palette, one stroke weight, rounded shapes throughout.
//
//   g++ -std=c++20 MakeArt.cpp $(pkg-config --cflags --libs cairo) -o make-art
//   ./make-art ../messagecenter/Bundle/Res
//
// PNG through Cairo; the ICO (an uncompressed 32-bit image with its mask) and
// the animated GIF are written by hand, since Cairo writes neither.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1, as Cairo takes them, and are not premultiplied. Three values give an
// opaque colour; DeleteFace and WidgetFace take an alpha of 0 to mean that no background is drawn.
struct Colour {
  double r, g, b, a = 1.0;
};

constexpr Colour kBlue{0x04 / 255.0, 0x74 / 255.0, 0xCB / 255.0};
constexpr Colour kBlueLight{0xE8 / 255.0, 0xF2 / 255.0, 0xFB / 255.0};
constexpr Colour kBlueMid{0x5A / 255.0, 0xA5 / 255.0, 0xE0 / 255.0};
constexpr Colour kGreyLine{0xE3 / 255.0, 0xE3 / 255.0, 0xE3 / 255.0};
constexpr Colour kGreyBorder{0xC8 / 255.0, 0xC8 / 255.0, 0xC8 / 255.0};
constexpr Colour kGreyFace{0xF7 / 255.0, 0xF7 / 255.0, 0xF7 / 255.0};
constexpr Colour kGreyDark{0x80 / 255.0, 0x80 / 255.0, 0x80 / 255.0};
constexpr Colour kGreyIcon{0xB5 / 255.0, 0xBC / 255.0, 0xC4 / 255.0};
constexpr Colour kRed{0xE8 / 255.0, 0x4C / 255.0, 0x3D / 255.0};
constexpr Colour kWhite{1, 1, 1};

using Painter = std::function<void(cairo_t*, int w, int h)>;

void Set(cairo_t* cr, Colour c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Adds a closed outline to the current path without painting it. The new sub-path keeps Cairo from
// drawing a line from the current point to the first arc, so the shape can be combined with
// others, as AvatarFrame does. The arcs go clockwise from the top right, and Cairo joins them with
// the straight sides. The radius should be at most half the shorter side.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The caller owns the returned surface and must destroy it. The flush matters to WriteIco and
// AddFrame, which read the pixels straight from memory.
cairo_surface_t* Draw(int w, int h, const Painter& paint) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  paint(cr, w, h);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

bool WritePng(const std::string& path, int w, int h, const Painter& paint) {
  cairo_surface_t* surface = Draw(w, h, paint);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

// The app's mark: a blue rounded square holding a white speech bubble.
void AppMark(cairo_t* cr, int w, int h) {
  // The mark is laid out on a grid of 16 units: at 16 pixels s is 1, at 48 it is 3 and the
  // half-unit margin becomes 1.5 pixels. The scale comes from the width alone, so the picture has
  // to be square.
  const double s = w / 16.0;
  RoundedRect(cr, 0.5 * s, 0.5 * s, 15 * s, 15 * s, 3.5 * s);
  Set(cr, kBlue);
  cairo_fill(cr);
  RoundedRect(cr, 3 * s, 3.5 * s, 10 * s, 7 * s, 2 * s);
  cairo_move_to(cr, 5.5 * s, 10 * s);
  cairo_line_to(cr, 4.5 * s, 13 * s);
  cairo_line_to(cr, 8 * s, 10 * s);
  cairo_close_path(cr);
  Set(cr, kWhite);
  cairo_fill(cr);
  Set(cr, kBlue);
  for (int i = 0; i < 3; ++i) {
    // The dots stand at 5.5, 8 and 10.5, even about the middle. Filling inside the loop empties
    // the path, so no line joins one dot to the next.
    cairo_arc(cr, (5.5 + 2.5 * i) * s, 7 * s, 0.9 * s, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  (void)h;
}

// The default app icon: a grey rounded square with a plain tile pattern.
void DefaultAppIcon(cairo_t* cr, int w, int h) {
  const double s = w / 16.0;
  RoundedRect(cr, 0.5 * s, 0.5 * s, 15 * s, 15 * s, 3.5 * s);
  Set(cr, kGreyIcon);
  cairo_fill(cr);
  Set(cr, kWhite);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 2; ++col) {
      // Tiles of 4 units start at 3.5 and 8.5, which leaves a gap of 1 and centres the pattern,
      // from 3.5 to 12.5, on the grid.
      RoundedRect(cr, (3.5 + 5 * col) * s, (3.5 + 5 * row) * s, 4 * s, 4 * s, 1 * s);
      cairo_fill(cr);
    }
  }
  (void)h;
}

// A button face: a rounded rectangle with a one-pixel border.
Painter ButtonFace(Colour face, Colour border) {
  // The colours are captured by value, because the painter is used after ButtonFace has returned.
  return [face, border](cairo_t* cr, int w, int h) {
    // A one-pixel line centred on the half pixel covers exactly one row or column; on whole
    // coordinates it would blur over two.
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    Set(cr, face);
    // The path is kept for the stroke, and the border goes on last so that it covers the face's
    // edge.
    cairo_fill_preserve(cr);
    Set(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  };
}

// The delete cross, in a circle that shows on hover.
Painter DeleteFace(Colour cross, Colour circle) {
  return [cross, circle](cairo_t* cr, int w, int h) {
    if (circle.a > 0) {
      // On the 17-pixel picture the circle has its centre at 8.5 and a radius of 8, half a pixel
      // clear of the edge.
      cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 0.5, 0, 2 * M_PI);
      Set(cr, circle);
      cairo_fill(cr);
    }
    Set(cr, cross);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The ends are a fixed 5.5 pixels from the edges, so at 17 pixels the cross runs from 5.5 to
    // 11.5; a larger picture gets a larger cross with the same line width.
    cairo_move_to(cr, 5.5, 5.5);
    cairo_line_to(cr, w - 5.5, h - 5.5);
    cairo_move_to(cr, w - 5.5, 5.5);
    cairo_line_to(cr, 5.5, h - 5.5);
    cairo_stroke(cr);
  };
}

// The switch-to-widget glyph: a small window with a panel on its right.
Painter WidgetFace(Colour glyph, Colour back) {
  return [glyph, back](cairo_t* cr, int w, int h) {
    if (back.a > 0) {
      RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
      Set(cr, back);
      cairo_fill(cr);
    }
    Set(cr, glyph);
    cairo_set_line_width(cr, 1.5);
    // The quarter pixels make up for half the line's width: at 28 by 24 the outer edge of the
    // frame falls on 4 and 24 across, 6 and 18 down, all whole pixels.
    RoundedRect(cr, 4.75, 6.75, w - 9.5, h - 13.5, 1.5);
    cairo_stroke(cr);
    // At 28 by 24 the panel covers 18 to 21 across and 9 to 15 down, 1.5 pixels from the frame's
    // inner edge at the top, right and bottom.
    cairo_rectangle(cr, w - 10, 9, 3, h - 18);
    cairo_fill(cr);
  };
}

// The low byte goes first whatever the machine's byte order, and bits above the sixteenth are
// dropped: 30 becomes 1E 00.
void PutLe16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

// Straight (not premultiplied) BGRA of a pixel of an ARGB32 surface.
void StraightBgra(uint32_t argb, uint8_t out[4]) {
  const uint8_t a = argb >> 24;
  // Cairo stores channels multiplied by alpha, so this divides them back: 64 at alpha 128 gives 64
  // * 255 / 128 = 127. A clear pixel gives 0 instead of dividing by zero, and the cap keeps the
  // result within a byte.
  auto un = [a](uint8_t c) { return a ? static_cast<uint8_t>(std::min(255, c * 255 / a)) : uint8_t{0}; };
  out[0] = un(argb & 0xFF);
  out[1] = un((argb >> 8) & 0xFF);
  out[2] = un((argb >> 16) & 0xFF);
  out[3] = a;
}

// Writes a file header, one directory entry, a bitmap header, the colour rows and the mask rows,
// in that order. The entry's size and offset are worked out beforehand, so a change to any part
// has to be carried into them.
bool WriteIco(const std::string& path, int size, const Painter& paint) {
  cairo_surface_t* surface = Draw(size, size, paint);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // A mask row has one bit per pixel and is padded to a multiple of four bytes: 48 pixels need 6
  // bytes and take 8.
  const int maskStride = ((size + 31) / 32) * 4;
  // For size 48: 40 for the header, 9216 for the pixels and 384 for the mask, 9640 in all.
  const uint32_t imageBytes = 40 + size * size * 4 + maskStride * size;

  std::vector<uint8_t> out;
  PutLe16(out, 0);
  PutLe16(out, 1);  // an icon
  PutLe16(out, 1);  // one image
  // Width and height have one byte each, so size may be at most 256, which wraps to 0 and is read
  // as 256 by the format.
  out.push_back(static_cast<uint8_t>(size));
  out.push_back(static_cast<uint8_t>(size));
  out.push_back(0);
  out.push_back(0);
  PutLe16(out, 1);
  PutLe16(out, 32);
  PutLe32(out, imageBytes);
  // The image starts right after the 6-byte file header and the single 16-byte entry; a second
  // entry would move it.
  PutLe32(out, 6 + 16);
  // The bitmap header: twice the height, for the image and its mask.
  PutLe32(out, 40);
  PutLe32(out, size);
  PutLe32(out, size * 2);
  PutLe16(out, 1);
  PutLe16(out, 32);
  for (int i = 0; i < 6; ++i) PutLe32(out, 0);
  // A bitmap with a positive height is stored from the bottom row up, while Cairo's first row is
  // the top one.
  for (int y = size - 1; y >= 0; --y) {
    // Rows are found by the surface's own stride, which need not be the width times four.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < size; ++x) {
      uint8_t bgra[4];
      StraightBgra(row[x], bgra);
      out.insert(out.end(), bgra, bgra + 4);
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    std::vector<uint8_t> mask(maskStride, 0);
    for (int x = 0; x < size; ++x) {
      // A set bit marks a wholly clear pixel, the leftmost pixel in the highest bit: pixel 10 sets
      // 0x20 in byte 1. Partly clear pixels stay unset and rely on their alpha.
      if ((row[x] >> 24) == 0) mask[x / 8] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), mask.begin(), mask.end());
  }
  // The pixel pointer belongs to the surface, so the surface is released after both passes.
  cairo_surface_destroy(surface);
  return WriteFile(path, out);
}

// GIF: a 16-colour palette (index 0 transparent) and LZW data that restarts
// its table before the codes grow past five bits, which every decoder reads.
class GifWriter {
 public:
  // Writes the header, the palette and the loop block at once; AddFrame and then Finish append to
  // the same buffer. The palette may have at most 16 entries, since the codes from 16 up are not
  // colours. Entry 0 stands for clear pixels, and missing entries are filled with white to keep
  // the table at its declared length.
  GifWriter(int w, int h, std::vector<Colour> palette) : w_(w), h_(h), palette_(std::move(palette)) {
    const char head[] = "GIF89a";
    // Six bytes, without the string's ending null.
    out_.insert(out_.end(), head, head + 6);
    PutLe16(out_, w);
    PutLe16(out_, h);
    out_.push_back(0xF3);  // global palette of 16 entries
    out_.push_back(0);
    out_.push_back(0);
    for (int i = 0; i < 16; ++i) {
      const Colour c = i < static_cast<int>(palette_.size()) ? palette_[i] : kWhite;
      out_.push_back(static_cast<uint8_t>(c.r * 255));
      out_.push_back(static_cast<uint8_t>(c.g * 255));
      out_.push_back(static_cast<uint8_t>(c.b * 255));
    }
    // The application block that browsers read as a loop count; the count of 0 means repeat
    // without end.
    const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P',
                            'E',  '2',  '.',  '0', 3,   1,   0,   0,   0};
    out_.insert(out_.end(), loop, loop + sizeof loop);
  }

  // Each pixel takes the nearest palette entry; clear pixels take entry 0.
  void AddFrame(cairo_surface_t* surface, int delayCs) {
    // Each frame is cleared before the next, so that old dots do not show through its clear
    // pixels, and index 0 is marked transparent. The delay has just its low byte filled, so it
    // must stay at or below 255 hundredths of a second.
    const uint8_t control[] = {0x21, 0xF9, 4, 0x09, static_cast<uint8_t>(delayCs), 0, 0, 0};
    out_.insert(out_.end(), control, control + sizeof control);
    out_.push_back(0x2C);
    PutLe16(out_, 0);
    PutLe16(out_, 0);
    PutLe16(out_, w_);
    PutLe16(out_, h_);
    out_.push_back(0);
    out_.push_back(4);  // minimum code size

    // The surface must be at least w_ by h_ pixels; its size is not looked at here.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> codes;
    BitPacker bits(codes);
    int sinceClear = 0;
    // With a minimum code size of 4, colours take codes 0 to 15, 16 clears the table and 17 ends
    // the data. Codes start out five bits wide, and the stream opens with a clear.
    bits.Put(16);
    for (int y = 0; y < h_; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < w_; ++x) {
        // A decoder adds a table entry for each code after the first, from 18 on. Twelve pixels
        // make entries 18 to 28, short of the 32 at which codes would become six bits wide.
        // BitPacker writes five bits at all times, so a longer run would put the decoder out of
        // step.
        if (sinceClear == 12) {
          bits.Put(16);
          sinceClear = 0;
        }
        // Each pixel goes out as its own colour code and table entries are not used, so the data
        // is valid LZW but not made smaller.
        bits.Put(Nearest(row[x]));
        ++sinceClear;
      }
    }
    bits.Put(17);
    bits.Flush();
    // GIF data is cut into blocks of at most 255 bytes, each led by its length. A frame of 30 by
    // 30 has 900 pixel codes, 75 clears and one end, 4880 bits or 610 bytes, and so blocks of 255,
    // 255 and 100.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
      out_.push_back(static_cast<uint8_t>(n));
      out_.insert(out_.end(), codes.begin() + at, codes.begin() + at + n);
    }
    // A block of length zero ends the frame's data.
    out_.push_back(0);
  }

  // To be called once, after the last frame: it adds the byte that ends a GIF, and a frame added
  // later would come after that end.
  bool Finish(const std::string& path) {
    out_.push_back(0x3B);
    return WriteFile(path, out_);
  }

 private:
  struct BitPacker {
    explicit BitPacker(std::vector<uint8_t>& out) : out(out) {}
    // Codes fill bytes from the lowest bit up. At most 7 bits wait between calls, so the
    // accumulator holds 12 at the most. Putting 16 and then 1 gives 16 + 32 = 48, which sends out
    // 0x30 and leaves two zero bits.
    void Put(unsigned code) {
      acc |= code << count;
      count += 5;
      while (count >= 8) {
        out.push_back(acc & 0xFF);
        acc >>= 8;
        count -= 8;
      }
    }
    // Sends the last partial byte, its upper bits zero. The state is not reset, so a packer serves
    // one frame and is flushed once.
    void Flush() {
      if (count > 0) out.push_back(acc & 0xFF);
    }
    std::vector<uint8_t>& out;
    unsigned acc = 0;
    int count = 0;
  };

  unsigned Nearest(uint32_t argb) const {
    uint8_t bgra[4];
    StraightBgra(argb, bgra);
    // GIF pixels are either clear or opaque, so a pixel under alpha 96 becomes the transparent
    // index and the others take a full colour.
    if (bgra[3] < 96) return 0;
    // The search starts at 1, so a white pixel is not matched to the white in entry 0, which would
    // make it transparent.
    unsigned best = 1;
    double bestDistance = 1e9;
    for (unsigned i = 1; i < palette_.size(); ++i) {
      const double dr = palette_[i].r * 255 - bgra[2], dg = palette_[i].g * 255 - bgra[1],
                   db = palette_[i].b * 255 - bgra[0];
      const double d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    return best;
  }

  int w_, h_;
  std::vector<Colour> palette_;
  std::vector<uint8_t> out_;
};

// Eight dots in a ring, the brightest one a step further each frame.
bool WriteLoadingGif(const std::string& path) {
  // kFrames is also the number of dots and of blue shades, which lets a dot's age pick its shade
  // directly.
  constexpr int kSize = 30, kFrames = 8;
  std::vector<Colour> palette = {kWhite};
  for (int i = 0; i < kFrames; ++i) {
    // Runs from 0 to 1, so entry 1 is the full blue and entry 8 the lightest.
    const double t = i / double(kFrames - 1);
    palette.push_back({kBlue.r + (kBlueLight.r - kBlue.r) * t, kBlue.g + (kBlueLight.g - kBlue.g) * t,
                       kBlue.b + (kBlueLight.b - kBlue.b) * t});
  }
  GifWriter gif(kSize, kSize, palette);
  for (int frame = 0; frame < kFrames; ++frame) {
    cairo_surface_t* surface = Draw(kSize, kSize, [&](cairo_t* cr, int w, int h) {
      // Without smoothing a pixel is either a palette colour or clear, so Nearest has no blended
      // edges to round off.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      for (int dot = 0; dot < kFrames; ++dot) {
        // Dot 0 stands at the top, and the rest follow clockwise, since y grows downwards.
        const double angle = 2 * M_PI * dot / kFrames - M_PI / 2;
        // How many frames ago the bright spot was on this dot. In frame 2, dot 2 has age 0, dot 0
        // has age 2 and dot 3 has (2 - 3 + 8) % 8 = 7, the palest; adding kFrames keeps the
        // remainder from going negative.
        const int age = (frame - dot + kFrames) % kFrames;
        Set(cr, palette[1 + age]);
        cairo_arc(cr, w / 2.0 + 10 * std::cos(angle), h / 2.0 + 10 * std::sin(angle), 2.6, 0, 2 * M_PI);
        cairo_fill(cr);
      }
    });
    // Eight frames of ten hundredths make one turn in 0.8 seconds.
    gif.AddFrame(surface, 10);
    cairo_surface_destroy(surface);
  }
  return gif.Finish(path);
}

}  // namespace

// A nine-slice frame: the picture beside it and the insets that keep its
// corners (the format of docs/gfkit/gft.md).
struct Insets {
  int left, top, right, bottom;
};

bool WriteGft(const std::string& folder, const std::string& name, int w, int h, Insets slice, const Painter& paint) {
  // The picture goes first, so when it fails no frame file is written that names it.
  if (!WritePng(folder + name + ".png", w, h, paint)) return false;
  std::ofstream out(folder + name + ".gft", std::ios::trunc);
  // The picture is named without its folder, so the two files have to stay side by side.
  out << "GFT 1\nimage " << name << ".png\nslice " << slice.left << " " << slice.top << " " << slice.right << " "
      << slice.bottom << "\n";
  return static_cast<bool>(out);
}

// The frame over a friend's avatar: the corners in the page's white, so the
// avatar shows rounded, and a thin ring around it.
Painter AvatarFrame(Colour ring, double width) {
  return [ring, width](cairo_t* cr, int w, int h) {
    // With the even-odd rule the rounded shape cuts a hole in the rectangle: the fill reaches the
    // corners and a one-pixel rim, and the middle stays clear for the avatar.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, w, h);
    RoundedRect(cr, 1, 1, w - 2, h - 2, 5);
    Set(cr, kWhite);
    cairo_fill(cr);
    // The inset follows the line width so that the ring's outer edge stays half a pixel inside the
    // picture: width 1 starts at 1 and width 2 at 1.5.
    RoundedRect(cr, width / 2 + 0.5, width / 2 + 0.5, w - width - 1, h - width - 1, 5);
    Set(cr, ring);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  };
}

// The bubble around the shared app, its tail pointing up at the sharer.
void ShareBubble(cairo_t* cr, int w, int h) {
  // The body's upper edge; the 7 pixels above it belong to the tail, which stands between 12 and
  // 24 with its tip at 18.
  const double top = 7.5;
  cairo_new_path(cr);
  cairo_move_to(cr, 0.5 + 5, top);
  cairo_line_to(cr, 12, top);
  cairo_line_to(cr, 18, 0.5);
  cairo_line_to(cr, 24, top);
  cairo_line_to(cr, w - 5.5, top);
  cairo_arc(cr, w - 5.5, top + 5, 5, -M_PI / 2, 0);
  cairo_arc(cr, w - 5.5, h - 5.5, 5, 0, M_PI / 2);
  cairo_arc(cr, 5.5, h - 5.5, 5, M_PI / 2, M_PI);
  // Ends at (5.5, 7.5), the point where the path began, so closing it adds no visible line.
  cairo_arc(cr, 5.5, top + 5, 5, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  Set(cr, kGreyFace);
  // Body and tail are one path, so the border runs around both without a line across the tail's
  // foot.
  cairo_fill_preserve(cr);
  Set(cr, kGreyLine);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// Each picture is tried even when an earlier one failed, since &= does not stop early; the exit
// status is 1 when at least one could not be written. The output folder has to exist already.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  bool ok = true;
  ok &= WritePng(out + "msgcenter.png", 16, 16, AppMark);
  ok &= WriteIco(out + "msgcenter_big_icon.ico", 48, AppMark);
  ok &= WritePng(out + "icon_default_48X48.png", 48, 48, DefaultAppIcon);
  ok &= WritePng(out + "icon_default_16X16.png", 16, 16, DefaultAppIcon);
  // A red dot of radius 3.5 on a white one of 4.5 leaves a white ring one pixel wide, which sets
  // it off from what lies beneath.
  ok &= WritePng(out + "RecvMsg.png", 20, 17, [](cairo_t* cr, int w, int h) {
    cairo_arc(cr, w - 7.5, 7.5, 4.5, 0, 2 * M_PI);
    Set(cr, kWhite);
    cairo_fill(cr);
    cairo_arc(cr, w - 7.5, 7.5, 3.5, 0, 2 * M_PI);
    Set(cr, kRed);
    cairo_fill(cr);
    (void)h;
  });
  ok &= WritePng(out + "line_1.png", 8, 1, [](cairo_t* cr, int w, int h) {
    Set(cr, kGreyLine);
    cairo_paint(cr);
    (void)w;
    (void)h;
  });
  ok &= WritePng(out + "system_msg_icon.png", 16, 16, [](cairo_t* cr, int w, int h) {
    cairo_arc(cr, w / 2.0, h / 2.0, 7.5, 0, 2 * M_PI);
    Set(cr, kBlue);
    cairo_fill(cr);
    Set(cr, kWhite);
    // The letter's dot and stem have fixed coordinates for 16 pixels, while the disc follows the
    // size, so a resize means moving them as well.
    cairo_arc(cr, 8, 4.6, 1.2, 0, 2 * M_PI);
    cairo_fill(cr);
    RoundedRect(cr, 6.9, 6.8, 2.2, 5.8, 0.8);
    cairo_fill(cr);
  });
  ok &= WriteLoadingGif(out + "loading.gif");
  // Insets of 8 take in the rounded corners, which end 6 pixels in, so these keep their shape when
  // the frame is stretched.
  ok &= WriteGft(out, "headcover_normal", 28, 28, {8, 8, 8, 8}, AvatarFrame(kGreyBorder, 1));
  ok &= WriteGft(out, "headcover_mouseover", 34, 34, {8, 8, 8, 8}, AvatarFrame(kBlueMid, 2));
  // The left inset of 26 reaches past the tail's end at 24 and the top one of 14 past the upper
  // corners at 12.5, so stretching alters neither.
  ok &= WriteGft(out, "bg_tanchukuang_small", 48, 36, {26, 14, 8, 8}, ShareBubble);

  struct Face {
    const char* name;
    Painter paint;
  };
  const Colour hoverBlue{0xD4 / 255.0, 0xE7 / 255.0, 0xF8 / 255.0};
  const Colour pressedBlue{0xBF / 255.0, 0xDB / 255.0, 0xF4 / 255.0};
  const Colour hoverGrey{0xEE / 255.0, 0xEE / 255.0, 0xEE / 255.0};
  const Colour pressedGrey{0xE2 / 255.0, 0xE2 / 255.0, 0xE2 / 255.0};
  const Face faces[] = {
      {"btn_install_normal.png", ButtonFace(kBlueLight, kBlue)},
      {"btn_install_hover.png", ButtonFace(hoverBlue, kBlue)},
      {"btn_install_pressed.png", ButtonFace(pressedBlue, kBlue)},
      {"btn_open_normal.png", ButtonFace(kGreyFace, kGreyBorder)},
      {"btn_open_hover.png", ButtonFace(hoverGrey, kBlueMid)},
      {"btn_open_pressed.png", ButtonFace(pressedGrey, kBlue)},
      {"btn_clear_normal.png", ButtonFace(kWhite, kGreyBorder)},
      {"btn_clear_hover.png", ButtonFace(hoverGrey, kBlueMid)},
      {"btn_clear_pressed.png", ButtonFace(pressedGrey, kBlue)},
  };
  for (const Face& face : faces) ok &= WritePng(out + face.name, 68, 22, face.paint);
  // A circle with alpha 0 is skipped, which leaves the grey cross on a clear ground.
  ok &= WritePng(out + "btn_del_normal.png", 17, 17, DeleteFace(kGreyDark, {0, 0, 0, 0}));
  ok &= WritePng(out + "btn_del_hover.png", 17, 17, DeleteFace(kWhite, kRed));
  ok &= WritePng(out + "btn_del_pressed.png", 17, 17,
                 DeleteFace(kWhite, {0xC0 / 255.0, 0x39 / 255.0, 0x2B / 255.0}));
  ok &= WritePng(out + "btn_widget_normal.png", 28, 24, WidgetFace(kGreyDark, {0, 0, 0, 0}));
  ok &= WritePng(out + "btn_widget_hover.png", 28, 24, WidgetFace(kBlue, hoverBlue));
  ok &= WritePng(out + "btn_widget_pressed.png", 28, 24, WidgetFace(kBlue, pressedBlue));
  return ok ? 0 : 1;
}
