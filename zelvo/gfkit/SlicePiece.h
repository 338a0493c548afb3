// One piece of a picture as it is stretched into place: the nine parts of a
// nine-slice frame, or a whole picture. What its pixels allow is found once,
// when the picture is decoded, so that drawing it costs no more than the
// pixels it changes: a piece of one colour is a filled rectangle, a piece
// whose rows (or columns) are each of one colour is a few filled bands (or
// its own pixels repeated along them), a piece drawn at its own size is a
// plain copy. Each draws exactly the pixels stretching it with the picture's
// filter gives.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gf {

class SlicePiece {
 public:
  // The piece (x, y, w, h) of surface; a piece that is the whole surface
  // shares it, any other keeps a copy of its pixels.
  SlicePiece(cairo_surface_t* surface, int x, int y, int w, int h);
  ~SlicePiece();
  SlicePiece(SlicePiece&& other) noexcept;
  SlicePiece& operator=(SlicePiece&&) = delete;
  SlicePiece(const SlicePiece&) = delete;
  SlicePiece& operator=(const SlicePiece&) = delete;

  // Rectangles of solid colour that pieces side by side leave to fill
  // together, one fill for each colour, once all are in: pieces that do not
  // overlap can be drawn in any order.
  class Fills {
   public:
    explicit Fills(cairo_t* cr) : cr_(cr) {}
    void Add(std::uint32_t colour, double x, double y, double w, double h);
    void FillAll();

   private:
    struct Solid {
      std::uint32_t colour;
      double x, y, w, h;
    };
    static constexpr int kMost = 32;
    cairo_t* cr_;
    Solid solids_[kMost];
    int count_ = 0;
  };

  // Stretches the piece over (dx, dy, dw, dh) with filter, its edges padded
  // with its own pixels, never blending in what lies beside it in the
  // picture. Draws nothing outside that rectangle. What is solid colour goes
  // to fills when there are fills to take it.
  void Draw(cairo_t* cr, double dx, double dy, double dw, double dh, cairo_filter_t filter,
            Fills* fills = nullptr) const;

  // Whether the rectangle covers whole device pixels, one pixel of user space
  // to one of the device: then a piece sampled at its own size is its pixels
  // exactly, and a constant run stays constant whatever the filter.
  static bool OnWholePixels(cairo_t* cr, double dx, double dy, double dw, double dh);

  enum class Kind : std::uint8_t { kMixed, kOneColour, kRowsOfOneColour, kColumnsOfOneColour };
  Kind kind() const { return kind_; }
  // The pixels the piece keeps of its own (none when it shares the picture's).
  size_t OwnBytes() const;

 private:
  // Rows (or columns) next to each other of one colour, not transparent.
  struct Band {
    int from = 0, count = 0;
    std::uint32_t colour = 0;  // premultiplied
  };
  void FindBands(const unsigned char* data, int stride);
  void AddBands(Fills& fills, double dx, double dy, double dw, double dh) const;
  void DrawStretched(cairo_t* cr, double dx, double dy, double dw, double dh, cairo_filter_t filter) const;

  cairo_surface_t* surface_ = nullptr;  // the piece's pixels, at (0, 0)
  std::vector<Band> bands_;  // when few: of rows, of columns, or the one colour
  bool banded_ = false;
  int w_ = 0, h_ = 0;
  Kind kind_ = Kind::kMixed;
  bool clear_ = false;  // of one colour, and that fully transparent
  bool shared_ = false;  // surface_ is the whole picture's
};

}  // namespace gf
