// Canvases over Cairo image surfaces. A canvas begins with the two words GFKit
// paints through (the Cairo context and the element that painted, none here),
// so an element's DrawAt draws into it as into a paint message's canvas.
#include <cairo.h>

#include <cstddef>
#include <new>

#include <zelvo/libs/LinkedPlatformApi.h>

namespace {

constexpr LONG kMaxSide = 4096;

struct Canvas {
  cairo_t* cr = nullptr;  // must stay the first word: GFKit reads it
  void* owner = nullptr;  // GFKit's painting element; none off screen
  cairo_surface_t* surface = nullptr;
  GFTexture texture{};
};

static_assert(offsetof(Canvas, cr) == 0 && offsetof(Canvas, owner) == sizeof(void*));

Canvas* FromHandle(GFCanvas* handle) {
  return reinterpret_cast<Canvas*>(handle);
}

}  // namespace

GFCanvas* CreateCanvas(LONG width, LONG height, DWORD /*flags*/) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  auto* canvas = new (std::nothrow) Canvas{cr, nullptr, surface, {}};
  if (!canvas) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return reinterpret_cast<GFCanvas*>(canvas);
}

HRESULT SetCanvasFilter(GFCanvas* handle, DWORD filter) {
  Canvas* canvas = FromHandle(handle);
  if (!canvas) return E_POINTER;
  cairo_set_antialias(canvas->cr,
                      (filter & kCanvasFilterSmooth) ? CAIRO_ANTIALIAS_BEST : CAIRO_ANTIALIAS_NONE);
  return S_OK;
}

const GFTexture* CanvasToTexture(GFCanvas* handle) {
  Canvas* canvas = FromHandle(handle);
  if (!canvas) return nullptr;
  cairo_surface_flush(canvas->surface);
  canvas->texture.width = static_cast<DWORD>(cairo_image_surface_get_width(canvas->surface));
  canvas->texture.height = static_cast<DWORD>(cairo_image_surface_get_height(canvas->surface));
  canvas->texture.stride = static_cast<DWORD>(cairo_image_surface_get_stride(canvas->surface));
  canvas->texture.pixels = cairo_image_surface_get_data(canvas->surface);
  return &canvas->texture;
}

void ReleaseCanvas(GFCanvas* handle) {
  Canvas* canvas = FromHandle(handle);
  if (!canvas) return;
  cairo_destroy(canvas->cr);
  cairo_surface_destroy(canvas->surface);
  delete canvas;
}
