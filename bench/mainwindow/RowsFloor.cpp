/*
 * Replays a window's texts and pictures straight on Pango and Cairo, to be timed as a floor, and
 * measures heap and resident memory. All layouts sit in one flat vector, the chrome's texts first
 * and then each row's in order. Drawing walks that vector with a running index, so laying out and
 * drawing must keep the same order. The cold run decodes, lays out and draws in every turn, the
 * warm run just draws, and the push run shifts the pixels and redraws the first row.
 */
#include "RowsFloor.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zelvo/gf/GFMessages.h>

namespace bench {

RECT Offset(const RECT& r, LONG dx, LONG dy) {
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Both rectangles are in screen coordinates, so taking off the window's origin gives window
// coordinates. A null argument or a failed call gives an all-zero rectangle.
RECT RectIn(IGFElement* element, IGFWin* window) {
  RECT screen{}, windowRect{};
  if (!element || !window || FAILED(element->GetScreenRect(&screen)) || FAILED(window->GetScreenRect(&windowRect)))
    return RECT{};
  return Offset(screen, -windowRect.left, -windowRect.top);
}

Placed PlaceIn(IGFElement* element, IGFWin* window) {
  const RECT r = RectIn(element, window);
  // Both comparisons are strict: a row that merely touches an edge of the view is not in view, and
  // its pictures are then neither decoded nor drawn.
  return Placed{r.left, r.top, r.top < RowsFloor::kView.bottom && r.bottom > RowsFloor::kView.top};
}

namespace {

// Built at the first call and kept for the life of the process, so even a cold run pays for it
// once at most. Metric hinting is off, so glyph advances are not rounded to whole pixels.
PangoContext* FloorContext() {
  static PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_resolution(c, 96.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

// The caller owns the returned layout and gives it back with g_object_unref.
PangoLayout* LayOut(const FloorText& t) {
  PangoLayout* layout = pango_layout_new(FloorContext());
  pango_layout_set_text(layout, t.text.c_str(), -1);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, "Sans");
  // An absolute size is in device units: 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels, in Pango
  // units.
  pango_font_description_set_absolute_size(desc, 9.0 * 96.0 / 72.0 * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(t.weight));
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_width(layout, (t.rect.right - t.rect.left) * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  // With ellipsizing on and no height set, Pango keeps each paragraph to one line. The huge height
  // lets a wrapping text take as many lines as it needs.
  if (t.format & GF_DT_WORDBREAK && !(t.format & GF_DT_SINGLELINE)) {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_height(layout, G_MAXINT);
  }
  PangoRectangle logical;
  // Pango lays out lazily; asking for the extents makes the work happen here and not at the first
  // drawing.
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  benchmark::DoNotOptimize(logical);
  return layout;
}

void Clip(cairo_t* cr, const RECT& r) {
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr);
}

// The part `from` of the picture stretched over `to`.
void DrawPart(cairo_t* cr, cairo_surface_t* picture, double fx, double fy, double fw, double fh, double tx, double ty,
              double tw, double th) {
  // A nine-slice cell is empty when its inset is 0, or when the target is smaller than its insets.
  // Going on would divide by zero or give Cairo a scale it cannot invert, which puts the context
  // in an error state for all later drawing.
  if (fw <= 0 || fh <= 0 || tw <= 0 || th <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, tx, ty, tw, th);
  cairo_clip(cr);
  cairo_translate(cr, tx, ty);
  cairo_scale(cr, tw / fw, th / fh);
  // The units are picture pixels by now, so the negative offset puts the part's corner on the
  // target's corner. The clip set before the scale cuts off the rest of the picture.
  cairo_set_source_surface(cr, picture, -fx, -fy);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

// Each picture file once: a plain picture, or a ".gft" frame's picture and
// its insets.
class RowsFloor::Pictures {
 public:
  Pictures(const FloorRow& chrome, const std::vector<FloorRow>& rows) {
    Add(chrome);
    for (const FloorRow& row : rows) Add(row);
  }
  ~Pictures() {
    for (auto& [path, picture] : decoded_)
      if (picture.surface) cairo_surface_destroy(picture.surface);
  }
  // The destructor destroys the surfaces, so a copy would destroy them a second time.
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;

  void Draw(cairo_t* cr, const FloorPicture& p) const {
    auto found = decoded_.find(p.path);
    if (found == decoded_.end() || !found->second.surface) return;
    const Decoded& d = found->second;
    const int w = cairo_image_surface_get_width(d.surface), h = cairo_image_surface_get_height(d.surface);
    if (w <= 0 || h <= 0) return;
    const RECT& r = p.rect;
    if (!d.nineSlice) {
      DrawPart(cr, d.surface, 0, 0, w, h, r.left, r.top, r.right - r.left, r.bottom - r.top);
      return;
    }
    // The insets run left, top, right, bottom. A picture 30 wide with side insets of 10, drawn
    // over 0 to 100, is cut at 0, 10, 20, 30 and placed at 0, 10, 90, 100: the corners keep their
    // size and the middle 10 pixels stretch to 80.
    const double fromX[] = {0, double(d.slice[0]), double(w - d.slice[2]), double(w)};
    const double fromY[] = {0, double(d.slice[1]), double(h - d.slice[3]), double(h)};
    const double toX[] = {double(r.left), double(r.left + d.slice[0]), double(r.right - d.slice[2]), double(r.right)};
    const double toY[] = {double(r.top), double(r.top + d.slice[1]), double(r.bottom - d.slice[3]), double(r.bottom)};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        DrawPart(cr, d.surface, fromX[x], fromY[y], fromX[x + 1] - fromX[x], fromY[y + 1] - fromY[y], toX[x], toY[y],
                 toX[x + 1] - toX[x], toY[y + 1] - toY[y]);
  }

 private:
  void Add(const FloorRow& row) {
    if (!row.inView) return;
    // A file that failed to decode is kept too, with a null surface, so it is not tried again for
    // the next row.
    for (const FloorPicture& p : row.pictures)
      if (!decoded_.count(p.path)) decoded_.emplace(p.path, Decode(p.path));
  }
  struct Decoded {
    cairo_surface_t* surface = nullptr;
    bool nineSlice = false;
    int slice[4] = {};
  };
  static Decoded Decode(const std::string& path) {
    Decoded d;
    std::string picture = path;
    if (std::filesystem::path(path).extension() == ".gft") {
      std::ifstream in(path);
      std::string line;
      while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "image") {
          words >> word;
          // The image is named relative to the folder of the frame file.
          picture = (std::filesystem::path(path).parent_path() / word).string();
        } else if (word == "slice") {
          words >> d.slice[0] >> d.slice[1] >> d.slice[2] >> d.slice[3];
          d.nineSlice = true;
        }
      }
    }
    d.surface = cairo_image_surface_create_from_png(picture.c_str());
    // Cairo reports a failure through an error surface, not a null pointer. It is released here
    // and turned into null, which Draw and the destructor test for.
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(d.surface);
      d.surface = nullptr;
    }
    return d;
  }
  std::map<std::string, Decoded> decoded_;
};

// Rows out of view are laid out as well, so their layouts take up places in the vector. The caller
// releases them with Unref.
std::vector<PangoLayout*> RowsFloor::LayOutAll() const {
  std::vector<PangoLayout*> layouts;
  for (const FloorText& t : chrome_.texts) layouts.push_back(LayOut(t));
  for (const FloorRow& row : rows_)
    for (const FloorText& t : row.texts) layouts.push_back(LayOut(t));
  return layouts;
}

namespace {

void Unref(std::vector<PangoLayout*>& layouts) {
  for (PangoLayout* layout : layouts) g_object_unref(layout);
  layouts.clear();
}

}  // namespace

// On entry `next` is the index of the row's first layout; on return it is just past its last one.
void RowsFloor::DrawRow(cairo_t* cr, const FloorRow& row, const Pictures& pictures,
                        const std::vector<PangoLayout*>& layouts, size_t& next) {
  cairo_set_source_rgb(cr, 0.9, 0.91, 0.93);
  for (const RECT& r : row.fills) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
  for (const FloorPicture& p : row.pictures) pictures.Draw(cr, p);
  for (const FloorText& t : row.texts) {
    cairo_save(cr);
    Clip(cr, t.rect);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, t.rect.left, t.rect.top);
    pango_cairo_show_layout(cr, layouts[next++]);
    cairo_restore(cr);
  }
}

void RowsFloor::Draw(cairo_surface_t* surface, const Pictures& pictures,
                     const std::vector<PangoLayout*>& layouts) const {
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  size_t next = 0;
  DrawRow(cr, chrome_, pictures, layouts, next);
  // Set after the chrome is drawn, which may lie outside the view; it then holds for all rows.
  Clip(cr, kView);
  for (const FloorRow& row : rows_) {
    // A skipped row must still move the index past its layouts, or later rows would show the wrong
    // texts. With 4 chrome texts and 3 per row, the third row starts at 4 + 2 * 3 = 10.
    if (row.inView)
      DrawRow(cr, row, pictures, layouts, next);
    else
      next += row.texts.size();
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

void RowsFloor::RunCold(benchmark::State& state) const {
  if (rows_.empty()) return state.SkipWithError("no rows");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  for (auto _ : state) {
    // Decoding, layout and the release of both fall inside the timed turn; the surface is reused.
    Pictures pictures(chrome_, rows_);
    std::vector<PangoLayout*> layouts = LayOutAll();
    Draw(surface, pictures, layouts);
    Unref(layouts);
  }
  cairo_surface_destroy(surface);
}

void RowsFloor::RunWarm(benchmark::State& state) const {
  if (rows_.empty()) return state.SkipWithError("no rows");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  Pictures pictures(chrome_, rows_);
  std::vector<PangoLayout*> layouts = LayOutAll();
  for (auto _ : state) Draw(surface, pictures, layouts);
  // What the floor drew, to set beside the window's own picture.
  if (const char* folder = std::getenv("ZELVO_FLOOR_SHOTS"))
    cairo_surface_write_to_png(surface, (std::filesystem::path(folder) / (name_ + ".png")).c_str());
  Unref(layouts);
  cairo_surface_destroy(surface);
}

namespace {

// Rows [top, bottom) of the bytes [left, right) of each row moved down by dy,
// as the window moves them: whole rows in blocks of dy rows, the last block
// first, the bytes beside the area kept and put back.
void MoveDown(cairo_surface_t* surface, const RECT& area, LONG dy) {
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const std::size_t left = static_cast<std::size_t>(area.left) * 4, right = static_cast<std::size_t>(area.right) * 4;
  // The rows that stay inside the area. For an area from 100 to 400 and dy 60 that is 240: rows
  // 100 to 339 move to 160 to 399, and the lowest 60 are lost. dy must be at least 1 and at most
  // the area's height.
  const LONG count = area.bottom - area.top - dy;
  std::vector<unsigned char> beside(static_cast<std::size_t>(count) * (stride - right + left));
  unsigned char* kept = beside.data();
  for (LONG i = 0; i < count; ++i, kept += stride - right + left) {
    unsigned char* row = data + (area.top + dy + i) * stride;
    std::memcpy(kept, row, left);
    std::memcpy(kept + left, row + right, stride - right);
  }
  // Blocks of at most dy rows keep source and target apart, as memcpy requires, and starting at
  // the bottom reads each row before it is overwritten. In the example 280 to 339 goes to 340 to
  // 399 first, then 220 to 279 to 280 to 339.
  for (LONG done = 0; done < count;) {
    const LONG n = std::min(dy, count - done);
    const LONG from = area.top + count - done - n;
    std::memcpy(data + (from + dy) * stride, data + from * stride, static_cast<std::size_t>(n) * stride);
    done += n;
  }
  kept = beside.data();
  for (LONG i = 0; i < count; ++i, kept += stride - right + left) {
    unsigned char* row = data + (area.top + dy + i) * stride;
    std::memcpy(row, kept, left);
    std::memcpy(row + right, kept + left, stride - right);
  }
  // Cairo must be told that the pixels changed behind its back, just as the flush above was needed
  // before touching them.
  cairo_surface_mark_dirty(surface);
}

}  // namespace

// `post` makes the message and returns its title, untimed; `read` does the store's part and is
// timed with the drawing.
void RowsFloor::RunPush(benchmark::State& state, const std::function<std::string()>& post,
                        const std::function<bool()>& read) const {
  if (rows_.size() < 2 || rows_[0].texts.empty()) return state.SkipWithError("no rows");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  Pictures pictures(chrome_, rows_);
  std::vector<PangoLayout*> layouts = LayOutAll();
  Draw(surface, pictures, layouts);
  const FloorRow& first = rows_[0];
  // The distance from one row's title to the next is the height of a row, which is why two rows
  // are needed.
  const LONG height = rows_[1].texts[0].rect.top - first.texts[0].rect.top;
  // The first row's layouts follow the chrome's; its title is the first.
  const size_t firstLayout = chrome_.texts.size();
  int failed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FloorText title = first.texts[0];
    title.text = post();
    state.ResumeTiming();
    if (!read()) ++failed;
    // The new title takes the old one's slot, so the final Unref releases each layout once. The
    // row's other layouts are reused.
    g_object_unref(layouts[firstLayout]);
    layouts[firstLayout] = LayOut(title);
    MoveDown(surface, kView, height);
    cairo_t* cr = cairo_create(surface);
    // The move leaves the old pixels in the top strip, so it is cleared before the first row is
    // drawn there.
    Clip(cr, RECT{kView.left, kView.top, kView.right, kView.top + height});
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    size_t next = firstLayout;
    DrawRow(cr, first, pictures, layouts, next);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  if (failed) state.SkipWithError("the store's part of a push failed");
  if (const char* folder = std::getenv("ZELVO_FLOOR_SHOTS"))
    cairo_surface_write_to_png(surface, (std::filesystem::path(folder) / (name_ + "-pushed.png")).c_str());
  Unref(layouts);
  cairo_surface_destroy(surface);
}

double HeapInUse() {
  // Large blocks that malloc maps on their own are not counted in uordblks, so hblkhd is added.
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// `field` includes the colon. From "VmRSS:  12345 kB" stod skips the blanks and stops at the unit,
// giving 12345; a field not found gives 0.
double StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size()));
  return 0;
}

void ResetPeak() {
  // Writing 5 resets the kernel's peak resident size (VmHWM) to the current one; otherwise it
  // would still hold the peak of earlier work. The temporary stream writes it out as it closes, at
  // the end of the statement.
  std::ofstream("/proc/self/clear_refs") << "5";
}

void OpenMeasured(benchmark::State& state, const std::function<void()>& open) {
  // The first open fills what later opens reuse, and the trim hands free heap back, so the second
  // open's peak is counted from a settled start. Both run before the timed loop.
  open();
  malloc_trim(0);
  const double start = StatusKib("VmRSS:");
  ResetPeak();
  open();
  state.counters["peak_KiB"] = StatusKib("VmHWM:") - start;
  for (auto _ : state) open();
}

}  // namespace bench
