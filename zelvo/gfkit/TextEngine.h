// Measures and draws text for every element: Pango on Cairo, or the fixed-metrics
// measurer that layout tests switch on. One function builds the layout that both
// measuring and drawing use, so that what is measured is what is drawn.
#pragma once

#include <cairo.h>

#include <string>

#include <zelvo/groundwork/KVTypes.h>

namespace gf {

struct FontDesc {
  std::string face = "Sans";
  float size = 9.0f;  // points at 96 dots an inch
  int weight = 400;
  bool italic = false;
  bool underline = false;
};

struct TextStyle {
  FontDesc font;
  DWORD format = 0;  // GF_DT_* bits
  DWORD color = 0xFF000000;
};

class TextEngine {
 public:
  // Width and height of text within the limits (-1: none).
  static SIZE Measure(const std::u16string& text, const TextStyle& style, LONG maxWidth, LONG maxHeight);
  // Draws text inside rect, clipped to it.
  static void Draw(cairo_t* cr, const std::u16string& text, const TextStyle& style, const RECT& rect);

  // 0, 0 switches the fixed metrics off.
  static void SetFixedMetrics(LONG charWidth, LONG lineHeight);
  static bool FixedMetrics();
  // Forgets the layouts kept for reuse, as at the start of a session.
  static void ClearLayouts();
  // How many Pango layouts have been made (each shapes its text) so far.
  static size_t LayoutsMade();
};

// ARGB word to a Cairo source.
void SetSourceArgb(cairo_t* cr, DWORD argb);

}  // namespace gf
