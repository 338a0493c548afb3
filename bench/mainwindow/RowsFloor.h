// The floor of a tab's open: what its rows draw, done straight on Pango and
// Cairo. Taken from one open of the window (the rows' texts, fonts and the
// widths they are drawn at, their pictures and filled rectangles, where each
// row stands), it lays out every text (the rows' heights need them all) and
// draws the rows in the list's view, each picture decoded once, over the
// window's chrome. Cold decodes
// the pictures and lays out the texts anew each time, warm keeps both.
//
// Beside it, what the benchmarks of the window measure memory with.
#pragma once

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/KVTypes.h>

namespace bench {

struct FloorText {
  std::string text;
  int weight;
  RECT rect;  // in the window
  DWORD format;
};
struct FloorPicture {
  std::string path;  // native; a ".gft" is a nine-slice frame
  RECT rect;         // in the window
};
struct FloorRow {
  std::vector<FloorText> texts;
  std::vector<FloorPicture> pictures;
  std::vector<RECT> fills;  // rectangles of one colour, in the window
  bool inView = false;
};

// Where an element stands in its window: the offset of its own coordinates.
struct Placed {
  LONG dx = 0, dy = 0;
  bool inView = false;  // within the list's view
};
Placed PlaceIn(IGFElement* element, IGFWin* window);
RECT Offset(const RECT& r, LONG dx, LONG dy);
// An element's rectangle in its window.
RECT RectIn(IGFElement* element, IGFWin* window);

class RowsFloor {
 public:
  // The window's size and the list's view, where the rows are drawn.
  static constexpr LONG kWidth = 640, kHeight = 580;
  static constexpr RECT kView{16, 72, 624, 572};

  // `chrome`: what the window draws outside its list (drawn unclipped, its
  // texts laid out and its pictures decoded as the rows' are).
  RowsFloor(std::string name, FloorRow chrome, std::vector<FloorRow> rows)
      : name_(std::move(name)), chrome_(std::move(chrome)), rows_(std::move(rows)) {}
  const std::vector<FloorRow>& Rows() const { return rows_; }

  void RunCold(benchmark::State& state) const;
  // With ZELVO_FLOOR_SHOTS naming a folder, also writes what it drew there
  // as <name>.png.
  void RunWarm(benchmark::State& state) const;
  // A message pushed onto the top of the list: before each iteration, untimed,
  // `post` has another process post it and gives its title; then `read` does
  // the store's part (what changed, the message, its read mark), the rows in
  // the view move down by the first row's height, and the first row is drawn
  // with its title laid out anew (its other texts and pictures kept, as they
  // are the same for every push).
  void RunPush(benchmark::State& state, const std::function<std::string()>& post,
               const std::function<bool()>& read) const;

 private:
  class Pictures;
  std::vector<PangoLayout*> LayOutAll() const;
  void Draw(cairo_surface_t* surface, const Pictures& pictures, const std::vector<PangoLayout*>& layouts) const;
  // Draws row's pictures, fills and texts, its layouts from `next` on.
  static void DrawRow(cairo_t* cr, const FloorRow& row, const Pictures& pictures,
                      const std::vector<PangoLayout*>& layouts, size_t& next);

  std::string name_;
  FloorRow chrome_;
  std::vector<FloorRow> rows_;
};

// Heap in use (small blocks and mapped ones), in bytes.
double HeapInUse();
// A memory figure of /proc/self/status in KiB: "VmHWM:" the peak resident set
// since the last reset, "VmRSS:" the resident set now.
double StatusKib(const std::string& field);
void ResetPeak();
// Opens once to warm up, then once more measuring the resident memory it
// peaks at above where it started (counter "peak_KiB"), then times `open`.
void OpenMeasured(benchmark::State& state, const std::function<void()>& open);

}  // namespace bench
