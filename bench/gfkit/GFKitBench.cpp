// The sample window laid out and painted by the framework, next to the floor:
// the same texts laid out by Pango at the same widths and drawn straight onto a
// Cairo surface of the same size.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <pugixml.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "Element.h"
#include "Window.h"

namespace {

const std::string kSample = std::string(ZELVO_SOURCE_DIR) + "/tests/gfkit/data/sample";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ComPtr<IGFElement> BuildSampleOnly() {
  GFSetBackend("headless");
  ComPtr<IGFConfig> config;
  GFCreateObject(&CLSID_GFConfig, &CLSID_GFConfig, config.PutVoid());
  std::u16string folder = Util::Convert::Utf8ToUtf16(kSample);
  config->SetConfigXml(folder.c_str(), ReadAll(kSample + "/ui.xml").c_str());
  ComPtr<IGFElement> root;
  std::u16string ref = Util::Convert::Utf8ToUtf16(kSample + "/Sample.xml|SampleWnd");
  RawCreateGFElementByXtml(ref.c_str(), nullptr, root.Put());
  return root;
}

// The sample shown, and its window's state for painting; null when it does not build.
gf::WindowState* ShowSample(benchmark::State& state, ComPtr<IGFElement>* root) {
  *root = BuildSampleOnly();
  if (!*root) {
    state.SkipWithError("the sample did not build");
    return nullptr;
  }
  (*root)->Show(GF_SW_SHOW);
  return gf::Element::FromInterface(root->Get())->window();
}

// Each turn a new width (64 in a cycle, more texts than the layout cache
// holds) lays out the anchored frame, the stack and its wrapped rows anew.
void BM_GFKitSampleLayoutAndPaint(benchmark::State& state) {
  ComPtr<IGFElement> root;
  gf::WindowState* window = ShowSample(state, &root);
  if (!window) return;
  LONG step = 0;
  for (auto _ : state) {
    root->SetSize(420 + (step++ % 64), 520);
    window->PaintNow(true);
  }
  root->Destroy();
}
BENCHMARK(BM_GFKitSampleLayoutAndPaint)->Unit(benchmark::kMicrosecond);

// Painting alone: the layouts of the last layout pass are reused.
void BM_GFKitSampleRepaint(benchmark::State& state) {
  ComPtr<IGFElement> root;
  gf::WindowState* window = ShowSample(state, &root);
  if (!window) return;
  for (auto _ : state) window->PaintNow(true);
  root->Destroy();
}
BENCHMARK(BM_GFKitSampleRepaint)->Unit(benchmark::kMicrosecond);

// The floor: every text of the sample laid out anew by Pango at its width and
// drawn at the same places, with the same backgrounds filled.
void BM_FloorPangoOnCairo(benchmark::State& state) {
  pugi::xml_document doc;
  doc.load_file((kSample + "/Sample.xml").c_str());
  struct Text {
    std::string text;
    double size;
    int weight;
    int width;
    bool wrap;
  };
  std::vector<Text> texts;
  for (auto node : doc.select_nodes("//text|//textline|//button")) {
    auto n = node.node();
    bool row = std::string(n.name()) == "text";
    texts.push_back({n.attribute("text").value(), n.attribute("font-size").as_double(9.0),
                     n.attribute("font-weight").as_int(400), row ? 380 : 320, row});
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 420, 520);
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  pango_cairo_context_set_resolution(context, 96.0);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
    cairo_paint(cr);
    double y = 82;
    for (auto& t : texts) {
      PangoLayout* layout = pango_layout_new(context);
      pango_layout_set_text(layout, t.text.c_str(), -1);
      PangoFontDescription* desc = pango_font_description_new();
      pango_font_description_set_family(desc, "Sans");
      pango_font_description_set_absolute_size(desc, t.size * 96.0 / 72.0 * PANGO_SCALE);
      pango_font_description_set_weight(desc, static_cast<PangoWeight>(t.weight));
      pango_layout_set_font_description(layout, desc);
      pango_font_description_free(desc);
      pango_layout_set_width(layout, t.width * PANGO_SCALE);
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      if (t.wrap) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_height(layout, G_MAXINT);
      }
      PangoRectangle logical;
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      cairo_set_source_rgb(cr, 0.94, 0.96, 0.99);
      cairo_rectangle(cr, 20, y, t.width, logical.height);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      cairo_move_to(cr, 20, y);
      pango_cairo_show_layout(cr, layout);
      y += logical.height + 4;
      g_object_unref(layout);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  g_object_unref(context);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_FloorPangoOnCairo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
