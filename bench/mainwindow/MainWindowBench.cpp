// The main window opened on the system tab (markup, tabs, the page reading 50
// messages from the store, 50 rows laid out, one paint, teardown), next to the
// floor: the rows' texts laid out by Pango at the rows' widths and drawn onto a
// Cairo surface of the window's size.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/host/AppExports.h>

#include "apphost/AppHost.h"
#include "apphost/PlatformFileSystems.h"
#include "hardening/HardeningSupport.h"
#include "hosting/AppModule.h"
#include "hosting/AppPackage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"
#include "support/TestRoot.h"

namespace {

constexpr int kMessages = 50;

std::string Title(int i) {
  return "System notice number " + std::to_string(i);
}
std::string Body(int i) {
  return "The platform restarts for updates tonight; message " + std::to_string(i) +
         " says what changes and when the service is back.";
}

// One platform root with 50 system messages and a started app, for the run.
struct Stage {
  TestRoot root;
  AppHost host;
  bool ready = false;
  Stage() {
    root.InstallPlatform();
    root.UseAsBinPath();
    RegisterPlatformFileSystems(root.Path().string(), "messagecenter");
    GFSetBackend("headless");
    KVRunLoop::Instance().UseManualClock();
    for (int i = 0; i < kMessages; ++i) {
      if (Pushctl(root.Path(), {"post", "system", "--title", Title(i), "--body", Body(i), "--read"}) != 0)
        return;
    }
    ready = Startup(&host, 1001) && LoadPackage(PackagePath());
    MsgCenterHub::Instance().SetCurrentKind(ToNumber(MsgKind::System));
  }
  ~Stage() { Cleanup(); }
};

Stage& TheStage() {
  static Stage stage;
  return stage;
}

void BM_MainWindowOpenOnSystemTab(benchmark::State& state) {
  if (!TheStage().ready) {
    state.SkipWithError("the platform root could not be set up");
    return;
  }
  for (auto _ : state) {
    MsgManagerWnd window;
    if (!window.Create()) {
      state.SkipWithError("the window did not build");
      return;
    }
    window.Activate(MsgKind::System);
    GFPaintPending();
    window.Destroy();
  }
}
BENCHMARK(BM_MainWindowOpenOnSystemTab)->Unit(benchmark::kMillisecond);

// The floor: each row's title, time and body laid out anew by Pango at the
// row's widths and drawn where the rows draw them, plus the separators.
void BM_FloorPangoOnCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 580);
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  pango_cairo_context_set_resolution(context, 96.0);
  auto show = [context](cairo_t* cr, const std::string& text, int width, int weight, double x, double y) {
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "Sans");
    pango_font_description_set_absolute_size(desc, 9.0 * 96.0 / 72.0 * PANGO_SCALE);
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return logical.height;
  };
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    double y = 72;
    for (int i = 0; i < kMessages; ++i) {
      cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      const int title = show(cr, Title(i), 515, 700, 42, y);
      show(cr, "just now", 80, 400, 540, y + 2);
      const int body = show(cr, Body(i), 515, 400, 42, y + title + 8);
      y += title + 8 + body + 11;
      cairo_set_source_rgb(cr, 0.89, 0.89, 0.89);
      cairo_rectangle(cr, 16, y, 591, 1);
      cairo_fill(cr);
      y += 14;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  g_object_unref(context);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_FloorPangoOnCairo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
