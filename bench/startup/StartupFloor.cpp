// The least a headless start to a first frame can do: load Cairo and Pango,
// lay out one text and draw it into a PNG file, then end.
//   StartupFloor FILE.png
#include <pango/pangocairo.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: StartupFloor FILE.png\n");
    return 2;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 580);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 12px");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Chinese, as the window's own texts are, so that the same fonts load.
  pango_layout_set_text(layout, "系统消息 System messages", -1);
  pango_layout_set_width(layout, 600 * PANGO_SCALE);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_move_to(cr, 20, 20);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(surface, argv[1]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written ? 0 : 1;
}
