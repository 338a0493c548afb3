/*
 * Sorts a rectangle of picture pixels by its runs of colour once, in the constructor, and lets the
 * result pick the cheapest way to draw it. The constructor takes or copies the pixels, compares
 * rows to set kind_ and has FindBands list the runs. Draw then skips clear pieces, fills bands,
 * repeats pixels or falls back to DrawStretched; the shortcuts need the OVER operator and whole
 * device pixels. Bands go through a Fills, which paints when FillAll is called or its array is
 * full.
 */
#include "SlicePiece.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace gf {
namespace {

// Pixels are read raw at four bytes each, so surface must be an image surface of that depth and
// the rectangle must lie inside it. Rows are copied one by one because the two strides may differ.
// Gives null when there are no source pixels or the copy cannot be made.
cairo_surface_t* CopyOf(cairo_surface_t* surface, int x, int y, int w, int h) {
  cairo_surface_flush(surface);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int srcStride = cairo_image_surface_get_stride(surface);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (!src || cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  cairo_surface_flush(copy);
  unsigned char* dst = cairo_image_surface_get_data(copy);
  const int dstStride = cairo_image_surface_get_stride(copy);
  for (int row = 0; row < h; ++row)
    std::memcpy(dst + row * dstStride, src + (y + row) * srcStride + x * 4, static_cast<size_t>(w) * 4);
  // Cairo has to be told about pixels written behind its back.
  cairo_surface_mark_dirty(copy);
  return copy;
}

bool Whole(double v) {
  return v == std::floor(v);
}

}  // namespace

bool SlicePiece::OnWholePixels(cairo_t* cr, double dx, double dy, double dw, double dh) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Only a shift by whole units passes; a scale, a rotation or an offset such as 0.5 would put
  // edges between pixels.
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || !Whole(m.x0) || !Whole(m.y0)) return false;
  if (!Whole(dx) || !Whole(dy) || !Whole(dw) || !Whole(dh)) return false;
  double sx = 1, sy = 1;
  // The device scale is not part of the matrix: at a scale of 2 an identity matrix still maps one
  // unit to two pixels.
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
  return sx == 1 && sy == 1;
}

SlicePiece::SlicePiece(cairo_surface_t* surface, int x, int y, int w, int h) : w_(w), h_(h) {
  if (!surface || w <= 0 || h <= 0) return;
  const bool whole = x == 0 && y == 0 && w == cairo_image_surface_get_width(surface) &&
                     h == cairo_image_surface_get_height(surface);
  shared_ = whole;
  surface_ = whole ? cairo_surface_reference(surface) : CopyOf(surface, x, y, w, h);
  // Without pixels the piece stays kMixed, and Draw and OwnBytes treat it as empty.
  if (!surface_) return;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  auto at = [&](int px, int py) {
    std::uint32_t v;
    std::memcpy(&v, data + py * stride + px * 4, 4);
    return v;
  };
  // Each row of one colour, each column of one colour. A row the same as the
  // first is of one colour when the first is; most pictures differ from the
  // first row on, so that few pixels are looked at one by one.
  bool rows = true, columns = true;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  auto oneColour = [&](int py) {
    const std::uint32_t first = at(0, py);
    for (int px = 1; px < w; ++px)
      if (at(px, py) != first) return false;
    return true;
  };
  // columns holds while each row equals the first, rows while each row is uniform. Rows AAA, BBB
  // end columns at the second row and leave rows true; rows ABC, ABC end rows at once and leave
  // columns true. Once both are false the rest need not be read.
  for (int py = 0; py < h && (rows || columns); ++py) {
    const bool likeFirst = py == 0 || std::memcmp(data + py * stride, data, rowBytes) == 0;
    columns = columns && likeFirst;
    if (rows && !likeFirst) rows = oneColour(py);
    if (rows && py == 0) rows = oneColour(0);
  }
  kind_ = rows && columns ? Kind::kOneColour
          : rows          ? Kind::kRowsOfOneColour
          : columns       ? Kind::kColumnsOfOneColour
                          : Kind::kMixed;
  clear_ = kind_ == Kind::kOneColour && at(0, 0) == 0;  // premultiplied: no alpha, no colour
  FindBands(data, stride);
}

void SlicePiece::FindBands(const unsigned char* data, int stride) {
  if (kind_ == Kind::kMixed) return;
  // Beyond a few bands, one repeated copy of the pixels costs less.
  constexpr size_t kMostBands = 6;
  const bool ofRows = kind_ != Kind::kColumnsOfOneColour;
  // Each line is uniform, so its first pixel stands for it. A piece of one colour needs one pixel,
  // and its band gets the full height after the loop.
  const int lines = kind_ == Kind::kOneColour ? 1 : ofRows ? h_ : w_;
  for (int i = 0; i < lines; ++i) {
    std::uint32_t v;
    std::memcpy(&v, data + (ofRows ? i * stride : i * 4), 4);
    // A band grows only when it ends right before this line, so a transparent gap splits it: lines
    // R, R, 0, R give R from 0 with count 2 and R from 3 with count 1.
    if (!bands_.empty() && bands_.back().colour == v && bands_.back().from + bands_.back().count == i)
      ++bands_.back().count;
    else if (v != 0)
      bands_.push_back(Band{i, 1, v});
    // The seventh band gives up the list and leaves banded_ false, so Draw repeats the pixels
    // instead.
    if (bands_.size() > kMostBands) {
      bands_.clear();
      return;
    }
  }
  if (kind_ == Kind::kOneColour && !bands_.empty()) bands_.back().count = h_;
  banded_ = true;
}

SlicePiece::~SlicePiece() {
  if (surface_) cairo_surface_destroy(surface_);
}

SlicePiece::SlicePiece(SlicePiece&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      bands_(std::move(other.bands_)),
      banded_(other.banded_),
      w_(other.w_),
      h_(other.h_),
      kind_(other.kind_),
      clear_(other.clear_),
      shared_(other.shared_) {}

size_t SlicePiece::OwnBytes() const {
  if (!surface_ || shared_) return 0;
  return static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * static_cast<size_t>(h_);
}

void SlicePiece::Draw(cairo_t* cr, double dx, double dy, double dw, double dh, cairo_filter_t filter,
                      Fills* fills) const {
  if (!surface_ || dw <= 0 || dh <= 0) return;
  // Leaving out transparent pixels is right only for OVER; an operator such as SOURCE would have
  // to clear what lies there.
  if (cairo_get_operator(cr) == CAIRO_OPERATOR_OVER && OnWholePixels(cr, dx, dy, dw, dh)) {
    if (clear_) return;
    // Stretched along runs of one colour only, the piece is those runs
    // drawn longer; at its own size, it is its pixels.
    const bool sameWidth = dw == w_, sameHeight = dh == h_;
    // A 4x3 piece with rows of one colour drawn at 10x3 only gets longer rows. At 10x6 new rows
    // would have to be filtered between the old ones, so it goes to DrawStretched.
    const bool alongRuns = kind_ == Kind::kOneColour ||
                           (kind_ == Kind::kRowsOfOneColour && sameHeight && dw > w_) ||
                           (kind_ == Kind::kColumnsOfOneColour && sameWidth && dh > h_);
    if (alongRuns && banded_) {
      // The rectangles may still be waiting on return; the caller has to call FillAll.
      if (fills) return AddBands(*fills, dx, dy, dw, dh);
      Fills own(cr);
      AddBands(own, dx, dy, dw, dh);
      return own.FillAll();
    }
    if (alongRuns || (sameWidth && sameHeight)) {
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface_);
      cairo_matrix_t place;
      // A pattern matrix maps user space to the pattern, hence the minus signs: with dx at 10,
      // user x 12 reads pixel 2.
      cairo_matrix_init_translate(&place, -dx, -dy);
      cairo_pattern_set_matrix(pattern, &place);
      cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
      cairo_set_source(cr, pattern);
      cairo_pattern_destroy(pattern);
      cairo_new_path(cr);
      cairo_rectangle(cr, dx, dy, dw, dh);
      cairo_fill(cr);
      return;
    }
  }
  DrawStretched(cr, dx, dy, dw, dh, filter);
}

void SlicePiece::AddBands(Fills& fills, double dx, double dy, double dw, double dh) const {
  for (const Band& band : bands_) {
    if (kind_ == Kind::kOneColour)
      fills.Add(band.colour, dx, dy, dw, dh);
    else if (kind_ == Kind::kColumnsOfOneColour)
      fills.Add(band.colour, dx + band.from, dy, band.count, dh);
    else
      fills.Add(band.colour, dx, dy + band.from, dw, band.count);
  }
}

void SlicePiece::Fills::Add(std::uint32_t colour, double x, double y, double w, double h) {
  // A full array is painted first to make room, so the 33rd rectangle sends out the 32 before it.
  if (count_ == kMost) FillAll();
  solids_[count_++] = Solid{colour, x, y, w, h};
}

void SlicePiece::Fills::FillAll() {
  cairo_t* cr = cr_;
  // Marks rectangles already painted with an earlier one of their colour: R, G, R takes two fills,
  // and the third entry is skipped.
  bool done[kMost] = {};
  for (int i = 0; i < count_; ++i) {
    if (done[i]) continue;
    const std::uint32_t colour = solids_[i].colour;
    // The premultiplied pixel as a colour: cairo's own rounding gives the
    // same eight bits back.
    const unsigned a = colour >> 24;
    // Cairo multiplies by alpha itself, so it is divided out here: alpha 128 with red 64 gives red
    // 0.5.
    const double k = a ? 1.0 / a : 0;
    cairo_set_source_rgba(cr, ((colour >> 16) & 0xFF) * k, ((colour >> 8) & 0xFF) * k, (colour & 0xFF) * k,
                          a / 255.0);
    cairo_new_path(cr);
    for (int j = i; j < count_; ++j) {
      if (done[j] || solids_[j].colour != colour) continue;
      done[j] = true;
      cairo_rectangle(cr, solids_[j].x, solids_[j].y, solids_[j].w, solids_[j].h);
    }
    cairo_fill(cr);
  }
  count_ = 0;
}

void SlicePiece::DrawStretched(cairo_t* cr, double dx, double dy, double dw, double dh,
                               cairo_filter_t filter) const {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  // The padded source has no end and cairo_paint covers the whole clip, so this clip is what keeps
  // the piece within its rectangle.
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, dw / w_, dh / h_);
  // The piece is a surface of its own, so that filtering at its edges repeats
  // its own pixels rather than blending in the neighbouring piece.
  cairo_set_source_surface(cr, surface_, 0, 0);
  // Filter and extend belong to the pattern that cairo_set_source_surface has just made, so they
  // must be set after it.
  cairo_pattern_set_filter(cairo_get_source(cr), filter);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace gf
