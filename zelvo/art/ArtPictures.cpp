/*
 * Draws the built-in pictures with cairo and writes them out as PNG, BMP and GIF files. A drawing
 * function picks hue and motif from a number or index alone, so the same index gives the same
 * design at different sizes. Draw runs its paint code on a surface and copies the result into a
 * plain Picture of 0xRRGGBB pixels, which the encoders take as input. GIF output also passes
 * through a palette reduction and an LZW packer. WriteBuiltInPictures drives it all and stops at
 * the first file that cannot be written.
 */
#include "ArtPictures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <unordered_map>

#include "tools/DemoWorld.h"

namespace Art {

namespace {

struct Colour {
  double r, g, b;
};

// A soft colour of the given hue (degrees): light and a little saturated.
Colour Soft(double hue, double lightness, double saturation = 0.45) {
  // The usual HSL to RGB conversion: c is the spread between the strongest and weakest channel, x
  // the middle channel, m the amount added to all three to reach the lightness. Soft(30, 0.5, 0.3)
  // has c 0.3, x 0.15 and m 0.35, which gives 0.65, 0.5, 0.35.
  const double c = (1 - std::fabs(2 * lightness - 1)) * saturation;
  // Callers add offsets to a hue already near 360, so it is wrapped here; h then names one of six
  // 60 degree sectors. A negative hue would not be wrapped into range.
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1)
    r = c, g = x;
  else if (h < 2)
    r = x, g = c;
  else if (h < 3)
    g = c, b = x;
  else if (h < 4)
    g = x, b = c;
  else if (h < 5)
    r = x, b = c;
  else
    r = c, b = x;
  const double m = lightness - c / 2;
  return {r + m, g + m, b + m};
}

void SetColour(cairo_t* cr, const Colour& colour, double alpha = 1.0) {
  cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
}

// A vertical wash from one colour at y0 to another at y1, filling the current
// path (or, with none, the whole picture).
void Wash(cairo_t* cr, const Colour& top, const Colour& bottom, double y0, double y1, bool path) {
  cairo_pattern_t* wash = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgb(wash, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(wash, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, wash);
  // cairo_fill uses up the current path, so the next shape starts with an empty one; cairo_paint
  // ignores the path and leaves it in place.
  path ? cairo_fill(cr) : cairo_paint(cr);
  // The context holds its own reference to the pattern, so this gives up only ours.
  cairo_pattern_destroy(wash);
}

// Needs an empty path: the first cairo_line_to then acts as a move. With a current point left
// over, a stray edge would run from there to the first corner.
void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  for (const auto& [x, y] : points) cairo_line_to(cr, x, y);
  cairo_close_path(cr);
}

// Draws with `paint` on a white RGB surface of width x height, scaled so that
// `paint` always works 100 units wide, and hands back the pixels.
template <class Paint>
Picture Draw(int width, int height, Paint paint) {
  // Starts out white, so a surface that cairo could not create yields a blank picture of the right
  // size rather than an error.
  Picture picture{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xFFFFFF)};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Both axes are scaled by the width, which keeps circles round. The height in units follows from
  // the proportions: 133 for a picture of 3 to 4, 60 for one of 5 to 3.
  cairo_scale(cr, width / 100.0, width / 100.0);
  paint(cr);
  cairo_destroy(cr);
  // Drawing must have reached the memory of the surface before its pixels are read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && data) {
    for (int y = 0; y < height; ++y) {
      // Rows lie stride bytes apart, which need not be four times the width. The top byte of an
      // RGB24 pixel is unused by cairo, and masking it keeps equal colours equal when they are
      // counted later.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < width; ++x) picture.rgb[static_cast<std::size_t>(y) * width + x] = row[x] & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

template <class Paint>
Picture Draw(int side, Paint paint) {
  return Draw(side, side, paint);
}

// A five-pointed star, for the app icons.
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
  // Ten corners 36 degrees apart, alternating between the outer and inner radius. The start at -90
  // degrees points up because y grows downwards: centre 50, 52 with outer radius 28 puts the first
  // tip at 50, 24.
  for (int i = 0; i < 10; ++i) {
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double radius = i % 2 ? inner : outer;
    const double x = cx + radius * std::cos(angle), y = cy + radius * std::sin(angle);
    i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
  }
  cairo_close_path(cr);
}

// Traces the corners clockwise from the top right; cairo joins the end of one arc to the start of
// the next with a straight line, which makes the sides. The new sub-path keeps a line from an
// earlier point out of the shape. Inset 4 gives a square from 4 to 96.
void RoundedSquare(cairo_t* cr, double inset, double radius) {
  const double a = inset, b = 100 - inset;
  cairo_new_sub_path(cr);
  cairo_arc(cr, b - radius, a + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, b - radius, b - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, a + radius, b - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, a + radius, a + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Lowest byte first, so 0x1234 in two bytes becomes 34 12. Bits above the given byte count are
// dropped silently.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The palette of a GIF and each pixel's index into it.
struct IndexedPicture {
  // At most 256 colours, so that an index fits a byte; indexes run row by row from the top, as in
  // Picture.
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> indexes;
};

// A weighted squared distance in which green counts most and blue least: a step of 10 costs 400 in
// green, 300 in red and 200 in blue. The largest value, 9 * 255 * 255, fits an int. Only
// comparisons use it, so no root is taken.
int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

// With up to 256 distinct colours the result is exact, and the palette is in ascending colour
// order because it is filled from a map. Beyond that it is an approximation built from the most
// used colours.
IndexedPicture Index(const Picture& picture) {
  IndexedPicture indexed;
  std::map<std::uint32_t, std::size_t> counts;
  for (std::uint32_t pixel : picture.rgb) ++counts[pixel];
  if (counts.size() <= 256) {
    std::map<std::uint32_t, std::uint8_t> slot;
    for (const auto& [colour, count] : counts) {
      slot[colour] = static_cast<std::uint8_t>(indexed.palette.size());
      indexed.palette.push_back(colour);
    }
    for (std::uint32_t pixel : picture.rgb) indexed.indexes.push_back(slot[pixel]);
    return indexed;
  }
  // Too many colours: group them by their top five bits a channel, keep the
  // 256 most used groups (each as the mean of its colours), map to the nearest.
  struct Group {
    std::uint64_t r = 0, g = 0, b = 0, n = 0;
  };
  std::map<std::uint32_t, Group> groups;
  for (std::uint32_t pixel : picture.rgb) {
    // The mask only selects the group; the sums below take the full channel values, so the mean
    // keeps more than five bits of precision. A group exists only once a pixel falls into it, so n
    // is never 0 in the divisions further down.
    Group& group = groups[pixel & 0xF8F8F8];
    group.r += (pixel >> 16) & 0xFF;
    group.g += (pixel >> 8) & 0xFF;
    group.b += pixel & 0xFF;
    ++group.n;
  }
  std::vector<Group> ordered;
  for (const auto& [key, group] : groups) ordered.push_back(group);
  // Groups of equal size keep the map's key order, so the same picture gives the same palette on
  // each run.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Group& a, const Group& b) { return a.n > b.n; });
  ordered.resize(std::min<std::size_t>(ordered.size(), 256));
  for (const Group& group : ordered) {
    indexed.palette.push_back(static_cast<std::uint32_t>(group.r / group.n) << 16 |
                              static_cast<std::uint32_t>(group.g / group.n) << 8 |
                              static_cast<std::uint32_t>(group.b / group.n));
  }
  // Remembers the answer for each distinct colour; otherwise every pixel would be measured against
  // the whole palette. On a tie the strict comparison keeps the lower index.
  std::unordered_map<std::uint32_t, std::uint8_t> nearest;
  for (std::uint32_t pixel : picture.rgb) {
    auto found = nearest.find(pixel);
    if (found == nearest.end()) {
      std::size_t best = 0;
      for (std::size_t i = 1; i < indexed.palette.size(); ++i) {
        if (Distance(pixel, indexed.palette[i]) < Distance(pixel, indexed.palette[best])) best = i;
      }
      found = nearest.emplace(pixel, static_cast<std::uint8_t>(best)).first;
    }
    indexed.indexes.push_back(found->second);
  }
  return indexed;
}

// GIF's variable-width LZW codes, least significant bit first, in sub-blocks
// of at most 255 bytes.
class CodeWriter {
 public:
  // New bits go above those still waiting, and full bytes leave from the bottom. Fewer than 8 bits
  // remain after a call. Code 256 at 9 bits writes a 0 byte and leaves a single 1 bit behind.
  void Put(std::uint32_t code, int width) {
    bits_ |= static_cast<std::uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Pads the last byte with zero bits, then puts a length byte before each run of data and a zero
  // length at the end. 300 bytes become blocks of 255 and 45, 303 bytes in all. Meant as the last
  // call, since the pending bits are not reset.
  std::vector<std::uint8_t> Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<std::uint8_t>(bits_));
    std::vector<std::uint8_t> blocks;
    for (std::size_t at = 0; at < bytes_.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
      blocks.push_back(static_cast<std::uint8_t>(n));
      blocks.insert(blocks.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    blocks.push_back(0);
    return blocks;
  }

 private:
  std::uint64_t bits_ = 0;
  int count_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Extends the current run while the table knows it; at the first unknown extension it emits the
// run's code, gives the extended run the next free code and starts again from the new index.
// Indexes 5 5 5 5 give 256, 5, 258, 5, 257, where 258 stands for the pair 5 5.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& indexes) {
  constexpr std::uint32_t kClear = 256, kEnd = 257, kMaxCode = 4095;
  CodeWriter out;
  std::unordered_map<std::uint32_t, std::uint32_t> table;  // prefix code << 8 | index -> code
  int width = 9;
  std::uint32_t next = kEnd + 1;
  out.Put(kClear, width);
  // The loop below starts from the first index, so an empty picture has to end here with just the
  // two control codes.
  if (indexes.empty()) {
    out.Put(kEnd, width);
    return out.Finish();
  }
  std::uint32_t prefix = indexes[0];
  for (std::size_t i = 1; i < indexes.size(); ++i) {
    // A code has at most 12 bits and an index 8, so the pair packs into one key without
    // collisions.
    const std::uint32_t key = prefix << 8 | indexes[i];
    if (auto found = table.find(key); found != table.end()) {
      prefix = found->second;
      continue;
    }
    out.Put(prefix, width);
    table.emplace(key, next);
    // The reader widens its codes once the table has outgrown the width.
    if (next >= (1u << width) && width < 12) ++width;
    ++next;
    // Codes cannot exceed 12 bits. Once 4095 has been assigned, the clear code goes out at the old
    // width, and only then do table, width and next code return to their starting values, as the
    // reader does on meeting it.
    if (next > kMaxCode) {
      out.Put(kClear, width);
      table.clear();
      width = 9;
      next = kEnd + 1;
    }
    prefix = indexes[i];
  }
  out.Put(prefix, width);
  out.Put(kEnd, width);
  return out.Finish();
}

}  // namespace

// Numbers start at 1: number 1 gets hue 137.5 and style 0, number 3 gets hue 52.5 (412.5 less 360)
// and style 2. Style 0 has no hair shape.
Picture DrawHeadPicture(int number, int side) {
  // Neighbouring numbers differ in hue by a wide step, so that a row of friends
  // reads as different people; four hair styles cycle through them.
  const double hue = std::fmod(number * 137.5, 360.0);
  const int style = (number - 1) % 4;
  return Draw(side, [&](cairo_t* cr) {
    Wash(cr, Soft(hue, 0.86), Soft(hue, 0.74), 0, 100, false);
    const Colour figure = Soft(hue, 0.97, 0.3);
    const Colour hair = Soft(hue + 20, 0.42, 0.35);
    SetColour(cr, figure);
    // The shoulders are a unit circle stretched to 72 by 60 units, with the lower part below the
    // picture's edge. The path keeps its stretched form after the restore, while later circles and
    // line widths go back to even scaling.
    cairo_save(cr);
    cairo_translate(cr, 50, 104);
    cairo_scale(cr, 36, 30);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    cairo_arc(cr, 50, 44, 20, 0, 2 * M_PI);
    cairo_fill(cr);
    SetColour(cr, hair);
    switch (style) {
      case 1:  // a fringe over the forehead
        // With y growing downwards, the angles from M_PI to 2 * M_PI cover the upper half. The
        // radius is one unit more than the head's, so the hair covers its edge.
        cairo_arc(cr, 50, 44, 21, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
      case 2:  // a bun on top
        cairo_arc(cr, 50, 20, 9, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      case 3:  // a tuft to one side
        cairo_arc(cr, 36, 32, 10, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
      default:
        break;
    }
    // A small smile on the face, in the hair's colour.
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // These angles lie in the lower part of the circle, which curves the line into a smile.
    cairo_arc(cr, 50, 47, 8, 0.2 * M_PI, 0.8 * M_PI);
    cairo_stroke(cr);
  });
}

Picture DrawAppIcon(std::size_t index, int side) {
  const double hue = std::fmod(static_cast<double>(index) * 67.0 + 200.0, 360.0);
  // Six shapes filled, then the same six outlined, then filled again. Index 7 is an outlined
  // triangle of hue 309 (669 less 360).
  const int shape = static_cast<int>(index % 6);
  const bool outlined = (index / 6) % 2 == 1;
  return Draw(side, [&](cairo_t* cr) {
    // The corners outside the rounded square stay white, since the surface has no transparency.
    RoundedSquare(cr, 4, 20);
    Wash(cr, Soft(hue, 0.66, 0.6), Soft(hue, 0.50, 0.6), 4, 96, true);

    cairo_set_source_rgb(cr, 1, 1, 1);
    switch (shape) {
      case 0:
        cairo_arc(cr, 50, 50, 24, 0, 2 * M_PI);
        break;
      case 1:
        Polygon(cr, {{50, 24}, {76, 72}, {24, 72}});
        break;
      case 2:
        StarPath(cr, 50, 52, 28, 12);
        break;
      case 3:
        Polygon(cr, {{50, 22}, {78, 50}, {50, 78}, {22, 50}});
        break;
      case 4:
        cairo_rectangle(cr, 26, 26, 48, 48);
        break;
      default:
        // The bars rise to the right from a common base: top 60 and height 16, then 46 and 30,
        // then 32 and 44, all ending at 76.
        for (int bar = 0; bar < 3; ++bar)
          cairo_rectangle(cr, 28 + bar * 16, 60 - bar * 14, 10, 16 + bar * 14);
        break;
    }
    // The bars are filled in both rounds, so indexes 5 and 11 differ only in hue.
    if (outlined && shape != 5) {
      cairo_set_line_width(cr, 8);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  });
}

Picture DrawSharePicture(std::size_t index, int width) {
  const double hue = std::fmod(static_cast<double>(index) * 115.0 + 20.0, 360.0);
  // Integer division rounds the height down; the shapes reach to 134 units so that no white row is
  // left at the bottom.
  const int height = width * 4 / 3;
  // 100 units wide, 133 high: a sky, a sun or moon, two hills and a motif.
  return Draw(width, height, [&](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 100, 134);
    Wash(cr, Soft(hue + 180, 0.85, 0.5), Soft(hue + 150, 0.7, 0.5), 0, 90, true);
    cairo_arc(cr, 70, 34, 13, 0, 2 * M_PI);
    SetColour(cr, Soft(hue + 40, 0.8, 0.9));
    cairo_fill(cr);
    // Both hills are one outline: two curves meeting at 60, 92, then down and back along the
    // bottom edge, so a single wash covers them.
    cairo_move_to(cr, 0, 95);
    cairo_curve_to(cr, 25, 70, 45, 75, 60, 92);
    cairo_curve_to(cr, 75, 80, 90, 78, 100, 88);
    cairo_line_to(cr, 100, 134);
    cairo_line_to(cr, 0, 134);
    cairo_close_path(cr);
    Wash(cr, Soft(hue, 0.62, 0.55), Soft(hue, 0.45, 0.55), 75, 134, true);
    // The base colour for whichever motif follows; the plate switches to another for its stack
    // after being filled.
    SetColour(cr, Soft(hue + 300, 0.92, 0.3));
    switch (index % 3) {
      case 0:  // film frames
        for (int frame = 0; frame < 3; ++frame) {
          cairo_rectangle(cr, 14 + frame * 26, 104, 20, 16);
          cairo_set_line_width(cr, 3);
          cairo_stroke(cr);
        }
        break;
      case 1:  // a plate with a stack
        cairo_arc(cr, 50, 112, 22, 0, 2 * M_PI);
        cairo_fill(cr);
        SetColour(cr, Soft(hue + 20, 0.6, 0.7));
        // The three layers are gathered in one path and filled together. They are 4 units high and
        // 6 apart, which leaves gaps of 2 where the plate shows.
        for (int layer = 0; layer < 3; ++layer) cairo_rectangle(cr, 36, 100 + layer * 6, 28, 4);
        cairo_fill(cr);
        break;
      default:  // flowers
        for (int flower = 0; flower < 4; ++flower) {
          cairo_arc(cr, 18 + flower * 21, 110 - (flower % 2) * 8, 5, 0, 2 * M_PI);
          cairo_fill(cr);
        }
        break;
    }
  });
}

Picture DrawSystemPicture(std::size_t index, int width) {
  // 100 units wide, 60 high.
  return Draw(width, width * 3 / 5, [&](cairo_t* cr) {
    // Only two designs exist, so a longer list of names would repeat them in turn.
    if (index % 2 == 0) {
      // A cup between canyon walls under an evening sky.
      cairo_rectangle(cr, 0, 0, 100, 60);
      Wash(cr, Soft(25, 0.82, 0.75), Soft(45, 0.72, 0.8), 0, 60, true);
      SetColour(cr, Soft(15, 0.45, 0.55));
      Polygon(cr, {{0, 60}, {0, 14}, {12, 18}, {20, 34}, {30, 40}, {34, 60}});
      cairo_fill(cr);
      Polygon(cr, {{100, 60}, {100, 10}, {86, 16}, {78, 30}, {68, 38}, {64, 60}});
      cairo_fill(cr);
      SetColour(cr, Soft(48, 0.55, 0.85));
      Polygon(cr, {{38, 14}, {62, 14}, {58, 32}, {42, 32}});
      cairo_fill(cr);
      cairo_set_line_width(cr, 2.5);
      cairo_arc(cr, 38, 21, 5, M_PI / 2, 3 * M_PI / 2);
      cairo_stroke(cr);
      // The negative arc runs from the bottom through the right side to the top, mirroring the
      // left handle.
      cairo_arc_negative(cr, 62, 21, 5, M_PI / 2, -M_PI / 2);
      cairo_stroke(cr);
      cairo_rectangle(cr, 47, 32, 6, 8);
      cairo_rectangle(cr, 40, 40, 20, 5);
      cairo_fill(cr);
    } else {
      // A film strip over a warm, faded landscape.
      cairo_rectangle(cr, 0, 0, 100, 60);
      Wash(cr, Soft(38, 0.85, 0.35), Soft(30, 0.7, 0.35), 0, 60, true);
      SetColour(cr, Soft(30, 0.5, 0.3));
      cairo_move_to(cr, 0, 44);
      cairo_curve_to(cr, 30, 30, 60, 50, 100, 36);
      cairo_line_to(cr, 100, 60);
      cairo_line_to(cr, 0, 60);
      cairo_close_path(cr);
      cairo_fill(cr);
      // With saturation 0 the hue has no effect, which gives a dark grey; the alpha lets a little
      // of the sky show through the strip.
      SetColour(cr, Soft(0, 0.18, 0.0), 0.85);
      cairo_rectangle(cr, 0, 6, 100, 10);
      cairo_fill(cr);
      SetColour(cr, Soft(40, 0.92, 0.4));
      // The holes are painted in a light colour over the strip, not cut out of it.
      for (int hole = 0; hole < 10; ++hole) cairo_rectangle(cr, 3 + hole * 10, 9, 5, 4);
      cairo_fill(cr);
      cairo_arc(cr, 74, 28, 7, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  });
}

// The order of the parts is fixed by the format: signature, screen size, colour table, image
// header, code size, packed data and trailer. Sizes are written in 16 bits, so neither side may
// exceed 65535.
std::vector<std::uint8_t> EncodeGif(const Picture& picture) {
  const IndexedPicture indexed = Index(picture);
  std::vector<std::uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};
  PutLittleEndian(gif, static_cast<std::uint32_t>(picture.width), 2);
  PutLittleEndian(gif, static_cast<std::uint32_t>(picture.height), 2);
  gif.insert(gif.end(), {0xF7, 0, 0});  // a global table of 256 colours
  // The flags above announce 256 entries, so a shorter palette is filled up with black; otherwise
  // readers would take the image header for colours.
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t colour = i < indexed.palette.size() ? indexed.palette[i] : 0;
    gif.insert(gif.end(), {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour)});
  }
  gif.push_back(0x2C);
  // The image sits at 0, 0 and covers the whole screen; the flag byte after the size says no local
  // table and no interlacing.
  PutLittleEndian(gif, 0, 4);
  PutLittleEndian(gif, static_cast<std::uint32_t>(picture.width), 2);
  PutLittleEndian(gif, static_cast<std::uint32_t>(picture.height), 2);
  gif.push_back(0);
  // Tied to Lzw: a size of 8 makes 256 the clear code, 257 the end code and 9 bits the first
  // width. They must change together.
  gif.push_back(8);  // the smallest code width: 8-bit indexes
  const std::vector<std::uint8_t> data = Lzw(indexed.indexes);
  gif.insert(gif.end(), data.begin(), data.end());
  gif.push_back(0x3B);
  return gif;
}

std::vector<std::uint8_t> EncodeBmp(const Picture& picture) {
  // Rows are padded to a multiple of four bytes: a width of 50 needs 150 bytes and takes 152.
  const auto rowBytes = static_cast<std::uint32_t>((picture.width * 3 + 3) / 4 * 4);
  const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(picture.height);
  std::vector<std::uint8_t> bmp{'B', 'M'};
  PutLittleEndian(bmp, 54 + imageBytes, 4);
  PutLittleEndian(bmp, 0, 4);
  // Pixels start after the 14 byte file header and the 40 byte info header.
  PutLittleEndian(bmp, 54, 4);
  PutLittleEndian(bmp, 40, 4);
  PutLittleEndian(bmp, static_cast<std::uint32_t>(picture.width), 4);
  PutLittleEndian(bmp, static_cast<std::uint32_t>(picture.height), 4);  // rows bottom up
  PutLittleEndian(bmp, 1, 2);
  PutLittleEndian(bmp, 24, 2);
  PutLittleEndian(bmp, 0, 4);  // uncompressed
  PutLittleEndian(bmp, imageBytes, 4);
  PutLittleEndian(bmp, 2835, 4);  // 72 dots an inch
  PutLittleEndian(bmp, 2835, 4);
  PutLittleEndian(bmp, 0, 4);
  PutLittleEndian(bmp, 0, 4);
  for (int y = picture.height - 1; y >= 0; --y) {
    const std::size_t start = bmp.size();
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t pixel = picture.rgb[static_cast<std::size_t>(y) * picture.width + x];
      // BMP stores blue first, then green and red.
      bmp.insert(bmp.end(), {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                             static_cast<std::uint8_t>(pixel >> 16)});
    }
    bmp.resize(start + rowBytes, 0);
  }
  return bmp;
}

// Copies the pixels into a new surface and lets cairo encode it. If the surface cannot be created,
// data is null and the result is false, with no directory made.
bool WritePng(const Picture& picture, const std::filesystem::path& file) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  bool written = false;
  if (data) {
    for (int y = 0; y < picture.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      for (int x = 0; x < picture.width; ++x)
        row[x] = picture.rgb[static_cast<std::size_t>(y) * picture.width + x] | 0xFF000000u;
    }
    // Tells cairo that the pixels were changed behind its back, so the write does not use a stale
    // copy.
    cairo_surface_mark_dirty(surface);
    std::error_code ec;
    // The error code is ignored here: if the directory is missing, the write that follows fails
    // and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
  }
  cairo_surface_destroy(surface);
  return written;
}

bool WriteBytes(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show up only here; the stream is tested
  // afterwards. A failed open also ends in false.
  out.close();
  return static_cast<bool>(out);
}

// Missing directories are created on the way and existing files are overwritten. On failure, error
// names the file and those already written stay; on success error is left as it was.
bool WriteBuiltInPictures(const std::filesystem::path& root, std::string& error) {
  const std::filesystem::path head = root / "Data" / "Head";
  const auto fail = [&](const std::filesystem::path& file) {
    error = file.string();
    return false;
  };
  for (int n = 1; n <= kHeadPictureCount; ++n) {
    const std::string stem = std::to_string(n);
    const Picture normal = DrawHeadPicture(n, kHeadSide);
    if (!WritePng(normal, head / (stem + ".png"))) return fail(head / (stem + ".png"));
    // The small picture is drawn anew at its own size rather than shrunk from the large one, which
    // the PNG and the GIF share.
    if (!WriteBytes(EncodeBmp(DrawHeadPicture(n, kHeadSmallSide)), head / (stem + "_16.bmp")))
      return fail(head / (stem + "_16.bmp"));
    if (!WriteBytes(EncodeGif(normal), head / (stem + "_100.gif"))) return fail(head / (stem + "_100.gif"));
  }
  // The names the world's demo catalog gives its icons.
  const std::filesystem::path icons = root / "Data" / "AppIcons";
  for (std::size_t i = 0; i < DemoWorld::kApps.size(); ++i) {
    // The file is named after the app's id, but its design comes from the position in the list, so
    // reordering the list changes the icons.
    const std::string stem = std::to_string(DemoWorld::kApps[i].id);
    for (int side : {16, 48}) {
      const std::filesystem::path file = icons / (stem + "_" + std::to_string(side) + ".png");
      if (!WritePng(DrawAppIcon(i, side), file)) return fail(file);
    }
  }
  // The pictures the demo's shares name, where the demo's web program serves them.
  const std::filesystem::path pictures = root / "Data" / "DemoWeb" / "pictures";
  for (std::size_t i = 0; i < DemoWorld::kSharePictures.size(); ++i) {
    // The name comes from the list and the content from the position; the bytes are PNG whatever
    // the name ends in.
    const std::filesystem::path file = pictures / std::string(DemoWorld::kSharePictures[i]);
    if (!WritePng(DrawSharePicture(i, kSharePictureWidth), file)) return fail(file);
  }
  for (std::size_t i = 0; i < DemoWorld::kSystemPictures.size(); ++i) {
    const std::filesystem::path file = pictures / std::string(DemoWorld::kSystemPictures[i]);
    if (!WritePng(DrawSystemPicture(i, kSystemPictureWidth), file)) return fail(file);
  }
  return true;
}

}  // namespace Art
