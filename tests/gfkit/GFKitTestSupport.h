// Shared fixture pieces of the framework's tests: a headless world with the
// manual clock and fixed text metrics, recorders for events and messages, and a
// custom element built on the app's templates.
#pragma once

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFCustomElement.h>

#include "Element.h"
#include "Loop.h"
#include "TextEngine.h"
#include "Window.h"

namespace gftest {

template <class I>
ComPtr<I> Make(const CLSID& clsid) {
  ComPtr<I> out;
  GFCreateObject(&clsid, &IIDOf<I>(), out.PutVoid());
  return out;
}

inline RECT R(LONG l, LONG t, LONG r, LONG b) {
  return RECT{l, t, r, b};
}

inline RECT RectOf(IGFElement* e) {
  RECT r;
  e->GetRect(&r);
  return r;
}

class GFKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GFSetBackend("headless");
    gf::Loop::Get().UseManualClock(true);
    GFSetFixedMetrics(6, 12);
    liveBefore_ = gf::Element::LiveCount();
  }
  void TearDown() override {
    for (auto& w : gf::WindowState::All()) w->Destroy();
    gf::Loop::Get().RunPending();
    GFSetFixedMetrics(0, 0);
    gf::Loop::Get().UseManualClock(false);
  }
  // A shown window at (100, 50) of the given size.
  ComPtr<IGFWin> Window(LONG w, LONG h) {
    auto win = Make<IGFWin>(CLSID_GFWindow);
    RECT r{100, 50, 100 + w, 50 + h};
    win->SetRect(&r);
    win->Show(GF_SW_SHOW);
    return win;
  }
  ComPtr<IGFElement> Child(const CLSID& clsid, IGFElement* parent, RECT rect,
                           const char16_t* name = nullptr) {
    auto e = Make<IGFElement>(clsid);
    e->SetRect(&rect);
    if (name) e->SetElementName(name);
    e->Create(parent, 0);
    return e;
  }
  // Pointer input in window coordinates of a window made by Window().
  void Move(IGFWin* w, LONG x, LONG y) { GFInjectPointer(w, GFMSG_MOUSEMOVE, 100 + x, 50 + y, 0); }
  void Click(IGFWin* w, LONG x, LONG y) {
    Move(w, x, y);
    GFInjectPointer(w, GFMSG_LBUTTONDOWN, 100 + x, 50 + y, 0);
    GFInjectPointer(w, GFMSG_LBUTTONUP, 100 + x, 50 + y, 0);
  }
  long liveBefore_ = 0;
};

// Records events; a hook may run inside the call.
class EventRecorder : public ComObject<EventRecorder, IGFEventListener> {
 public:
  struct Entry {
    DWORD id;
    IGFElement* sender;
  };
  HRESULT OnEvent(const GFEvent* e) override {
    entries.push_back({e->id, e->sender});
    if (hook) hook(e);
    return S_OK;
  }
  std::vector<Entry> entries;
  std::function<void(const GFEvent*)> hook;
};

class DestroyRecorder : public ComObject<DestroyRecorder, IGFElementDestroyListener> {
 public:
  HRESULT OnElementDestroy(IGFElement* e) override {
    heard.push_back(e);
    return S_OK;
  }
  std::vector<IGFElement*> heard;
};

struct ITestCustom : IGFControl {
  static constexpr IID iid = MakeGuid("481311fa-5f6f-4b2a-ace1-c34bc9e4b4a5");
  virtual HRESULT Ping() = 0;
};

// A custom element as the app writes them: an inner generic control, its own
// message handling (recorded; paint draws a red square), the rest forwarded.
class TestCustom : public ComObject<TestCustom, TGFCustomControl<ITestCustom, IGFControl>, IGFMessageHandler,
                                    IGFCalcSizeSupporter> {
 public:
  explicit TestCustom(bool withInner = true) {
    if (withInner) {
      auto inner = Make<IUnknown>(CLSID_GFGenericControl);
      AttachInner(inner.Get());
    }
  }
  HRESULT Ping() override { return S_OK; }
  HRESULT OnDestroy() override {
    ++destroyHooks;
    return TGFCustomControl::OnDestroy();
  }
  HRESULT HandleMessage(GFMessage* m, BOOL* handled) override {
    messages.push_back({m->id, m->target});
    if (m->id == GFMSG_PAINT) {
      auto* canvas = reinterpret_cast<gf::CanvasImpl*>(m->param1);
      cairo_set_source_rgb(canvas->cr, 1, 0, 0);
      cairo_rectangle(canvas->cr, 0, 0, 4, 4);
      cairo_fill(canvas->cr);
      if (drawChild) drawChild->DrawAt(reinterpret_cast<GFCanvas*>(m->param1), &drawRect);
      return S_OK;
    }
    if (hook) hook(m);
    if (takes && takes(m)) return *handled = 1, S_OK;
    return InnerHandleMessage(m, handled);
  }
  HRESULT CalcSize(SIZE* size) override {
    size->cy = 77;
    return S_OK;
  }
  bool QueryExtraInterface(REFIID riid, void** object) override { return QueryChainInterface(riid, object); }

  struct Msg {
    DWORD id;
    IGFElement* target;
  };
  std::vector<Msg> messages;
  std::vector<DWORD> Ids(bool withoutMoves = false) const {
    std::vector<DWORD> ids;
    for (auto& m : messages)
      if (!(withoutMoves && m.id == GFMSG_MOUSEMOVE) && m.id != GFMSG_PAINT) ids.push_back(m.id);
    return ids;
  }
  int destroyHooks = 0;
  std::function<void(GFMessage*)> hook;
  std::function<bool(GFMessage*)> takes;  // true: the message is handled here
  ComPtr<IGFElement> drawChild;
  RECT drawRect{};
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/gfkit-test-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name, const std::string& content) const {
    std::string p = path_ + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return p;
  }
  // A w by h PNG of one colour.
  std::string Png(const std::string& name, int w, int h, double r, double g, double b) const {
    std::string p = path_ + "/" + name;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, p.c_str());
    cairo_surface_destroy(s);
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The pixel at (x, y) of a PNG file as 0xAARRGGBB.
inline DWORD PixelAt(const std::string& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  DWORD v = 0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
      y < cairo_image_surface_get_height(s)) {
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    v = reinterpret_cast<const std::uint32_t*>(row)[x];
  }
  cairo_surface_destroy(s);
  return v;
}

// Test paths and names are ASCII.
inline std::u16string U16(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample window of tests/gfkit/data/sample with its UI configuration; null
// when it does not build.
inline ComPtr<IGFElement> BuildSampleWindow() {
  std::string sample = std::string(ZELVO_SOURCE_DIR) + "/tests/gfkit/data/sample";
  auto config = Make<IGFConfig>(CLSID_GFConfig);
  if (!config || FAILED(config->SetConfigXml(U16(sample).c_str(), ReadAll(sample + "/ui.xml").c_str())))
    return nullptr;
  ComPtr<IGFElement> root;
  RawCreateGFElementByXtml(U16(sample + "/Sample.xml|SampleWnd").c_str(), nullptr, root.Put());
  return root;
}

}  // namespace gftest
