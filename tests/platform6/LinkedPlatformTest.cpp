// The libraries the app links by name: the installed check and the roaming
// numbers answer from the world; the canvas library composes an avatar under
// its frame through GFKit's own drawing and hands the pixels to an element.
#include <cairo.h>
#include <gtest/gtest.h>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "platform6/LoadedLibraries.h"
#include "state/WorldTestRoot.h"

namespace {

using ZelvoState::PlatformJournal;

// Calls the exports of libraries loaded from a temporary root, with a shared world opened on that
// root behind their answers. Tests change the world or set a fixed answer in the journal between
// calls, then compare the results and the journal's lines. The canvas fixture adds the headless
// backend and the canvas functions, paints its own PNG files with Cairo and reads single pixels
// back. A canvas is created, given a filter, drawn on, read as a texture and released last.
class LinkedPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The world has to be open before an export is called, since the answers come from it. The
    // fixture only borrows the pointer and does not delete it.
    world_ = ZelvoState::OpenSharedWorld(root_.Path());
    ASSERT_TRUE(world_);
  }
  // Callers pass decltype of the declared function, so the pointer type follows the header.
  // Repeated calls for one library share a single load.
  template <class Function>
  Function Export(const char* library, const char* name) {
    return libraries_.Export<Function>(library, name);
  }
  static std::vector<std::string> Journal() { return PlatformJournal::Instance().Lines(); }

  WorldTestRoot root_;
  // Built from root_'s bin folder, so it must stay below root_; the libraries are then also
  // unloaded before the root is destroyed.
  LoadedLibraries libraries_{root_.Bin()};
  ZelvoState::World* world_ = nullptr;
};

TEST_F(LinkedPlatformTest, InstalledCheckAnswersFromTheWorld) {
  auto installed = Export<decltype(&ZVCheckAppInstalled)>("zdappinfo.so", "ZVCheckAppInstalled");
  ASSERT_TRUE(installed);
  ASSERT_TRUE(world_->PutApp({.id = 2001, .installed = true}));
  ASSERT_TRUE(world_->PutApp({.id = 2002, .installed = false}));
  // An app that is known but not installed and one the world has never heard of, 4242, both answer
  // false.
  const struct {
    DWORD app;
    bool expected;
  } cases[] = {{2001, true}, {2002, false}, {4242, false}};
  for (const auto& c : cases) EXPECT_EQ(installed(c.app), c.expected) << c.app;
  EXPECT_EQ(Journal().front(), "ZVCheckAppInstalled app=2001");

  // Each fixed answer contradicts the world, so it can only have come from the journal: 2002 is
  // not installed but answers true. An answer of 0 counts as set and turns 2001 to false.
  PlatformJournal::Instance().SetAnswer("ZVCheckAppInstalled", 1);
  EXPECT_TRUE(installed(2002));
  PlatformJournal::Instance().SetAnswer("ZVCheckAppInstalled", 0);
  EXPECT_FALSE(installed(2001));
}

TEST_F(LinkedPlatformTest, RoamNumbersAnswerFromTheWorldWithTheirDefaults) {
  auto roamNumber = Export<decltype(&DLW_stGetRoamNumber)>("roamstore.so", "DLW_stGetRoamNumber");
  ASSERT_TRUE(roamNumber);
  // Never set: the shield number means "nothing shielded", others are 0.
  EXPECT_EQ(roamNumber(kRoamNumberDynamicShield), 1u);
  EXPECT_EQ(roamNumber(5), 0u);
  // A stored 0 must come back as 0 and not as the default 1 of a number never set. 9 comes back
  // too, so the value is not limited to the smaller ones.
  for (DWORD value : {0u, 1u, 2u, 9u}) {
    ASSERT_TRUE(world_->SetRoamNumber(kRoamNumberDynamicShield, value));
    EXPECT_EQ(roamNumber(kRoamNumberDynamicShield), value);
  }
  EXPECT_EQ(Journal().back(), "DLW_stGetRoamNumber key=11");
  // The world still holds 9 from the loop; the fixed answer 2 goes before it.
  PlatformJournal::Instance().SetAnswer("DLW_stGetRoamNumber", 2);
  EXPECT_EQ(roamNumber(kRoamNumberDynamicShield), 2u);
}

// ---- the canvas ----

struct Canvas {
  // Null until SetUp has filled them. All come from the same library, so a canvas is released by
  // the one that made it.
  decltype(&CreateCanvas) create = nullptr;
  decltype(&SetCanvasFilter) filter = nullptr;
  decltype(&CanvasToTexture) texture = nullptr;
  decltype(&ReleaseCanvas) release = nullptr;
};

class LinkedPlatformCanvasTest : public LinkedPlatformTest {
 protected:
  void SetUp() override {
    LinkedPlatformTest::SetUp();
    GFSetBackend("headless");
    canvas_.create = Export<decltype(&CreateCanvas)>("pixmill32.so", "CreateCanvas");
    canvas_.filter = Export<decltype(&SetCanvasFilter)>("pixmill32.so", "SetCanvasFilter");
    canvas_.texture = Export<decltype(&CanvasToTexture)>("pixmill32.so", "CanvasToTexture");
    canvas_.release = Export<decltype(&ReleaseCanvas)>("pixmill32.so", "ReleaseCanvas");
    // The tests call through these pointers without further checks, so one missing export stops
    // them here.
    ASSERT_TRUE(canvas_.create && canvas_.filter && canvas_.texture && canvas_.release);
  }

  // A PNG of side x side: `fill` inside a border of `border` pixels of
  // `edge`; a colour of 0 is transparent.
  std::u16string Png(const char* name, int side, std::uint32_t fill, int border, std::uint32_t edge) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    // Splits 0xAARRGGBB into Cairo's 0 to 1 range: 0xFF0000FF becomes red 0, green 0, blue 1,
    // alpha 1.
    const auto set = [&](std::uint32_t argb) {
      cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                            (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    };
    // SOURCE replaces what is there, alpha included. With Cairo's default OVER, a fill of 0 would
    // leave the edge colour in place and the frame would have no clear middle.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    set(edge);
    cairo_paint(cr);
    set(fill);
    // With side 40 and border 4 this covers the pixels 4 to 35 both ways; with border 0 it covers
    // the whole picture.
    cairo_rectangle(cr, border, border, side - 2 * border, side - 2 * border);
    cairo_fill(cr);
    cairo_destroy(cr);
    const std::filesystem::path file = root_.Data() / name;
    EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
    const std::string path = file.string();
    // Widens the path one char at a time, which keeps the text intact for ASCII paths.
    return std::u16string(path.begin(), path.end());
  }

  // Returns an empty pointer if the object cannot be created, so callers check it before drawing.
  // Stretch mode lets a 20 pixel picture fill a 40 pixel rectangle.
  ComPtr<IGFElement> Image(const std::u16string& file) {
    ComPtr<IGFElement> image;
    EXPECT_EQ(GFCreateObject(&CLSID_GFImage, &IGFElement::iid, image.PutVoid()), S_OK);
    if (!image) return image;
    EXPECT_EQ(image->SetImageFile(file.c_str()), S_OK);
    EXPECT_EQ(image->SetDrawMode(GF_IMAGE_STRETCH), S_OK);
    EXPECT_EQ(image->SetDrawQuality(GF_QUALITY_BEST), S_OK);
    return image;
  }

  static std::uint32_t Pixel(const GFTexture& texture, int x, int y) {
    // The stride counts bytes, so the row is found before the cast; x then counts whole 32-bit
    // pixels.
    return reinterpret_cast<const std::uint32_t*>(texture.pixels + y * texture.stride)[x];
  }

  Canvas canvas_;
};

TEST_F(LinkedPlatformCanvasTest, AvatarComposedUnderItsFrame) {
  // A red picture half the canvas's size, stretched; a frame of 4 blue pixels
  // with a clear middle, drawn over it.
  ComPtr<IGFElement> avatar = Image(Png("avatar.png", 20, 0xFFFF0000, 0, 0xFFFF0000));
  ComPtr<IGFElement> frame = Image(Png("frame.png", 40, 0, 4, 0xFF0000FF));
  ASSERT_TRUE(avatar && frame);

  GFCanvas* canvas = canvas_.create(40, 40, 0);
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas_.filter(canvas, kCanvasFilterSmooth), S_OK);
  const GFTexture* blank = canvas_.texture(canvas);
  ASSERT_TRUE(blank);
  EXPECT_EQ(Pixel(*blank, 20, 20), 0u);  // a new canvas is clear

  const RECT whole{0, 0, 40, 40};
  ASSERT_EQ(avatar->DrawAt(canvas, &whole), S_OK);
  // The frame goes second so that its border covers the avatar's edge; in the other order the red
  // picture would hide it.
  ASSERT_EQ(frame->DrawAt(canvas, &whole), S_OK);
  // Asked for again after drawing, so the checks do not depend on the earlier texture following
  // the canvas.
  const GFTexture* texture = canvas_.texture(canvas);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width, 40u);
  EXPECT_EQ(texture->height, 40u);
  // 40 pixels of 4 bytes make 160; a row may be longer through padding.
  EXPECT_GE(texture->stride, 160u);
  const struct {
    int x, y;
    // The two red points lie inside the frame's clear middle, the three blue ones within 4 pixels
    // of an edge.
    std::uint32_t argb;
  } points[] = {{20, 20, 0xFFFF0000},
                {8, 30, 0xFFFF0000},
                {0, 0, 0xFF0000FF},
                {39, 20, 0xFF0000FF},
                {2, 39, 0xFF0000FF}};
  for (const auto& p : points) EXPECT_EQ(Pixel(*texture, p.x, p.y), p.argb) << p.x << "," << p.y;

  // The element takes the texture as it is handed over.
  ComPtr<IGFElement> shown;
  ASSERT_EQ(GFCreateObject(&CLSID_GFImage, &IGFElement::iid, shown.PutVoid()), S_OK);
  // Handed over while the canvas still exists; the release comes after.
  EXPECT_EQ(shown->SetTexture(texture), S_OK);
  canvas_.release(canvas);
}

TEST_F(LinkedPlatformCanvasTest, SmoothFilterAntiAliasesEdges) {
  // Counts the pixels of a drawn circle that are neither clear nor opaque.
  const auto partlyCovered = [&](DWORD filter) {
    GFCanvas* canvas = canvas_.create(40, 40, 0);
    EXPECT_EQ(canvas_.filter(canvas, filter), S_OK);
    // The canvas's first word is the Cairo context GFKit paints through.
    cairo_t* cr = *reinterpret_cast<cairo_t**>(canvas);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // 6.3 is a little over two pi, so the circle closes. The radius of 15.3 keeps it inside the 40
    // pixels and makes its edge cut through pixels.
    cairo_arc(cr, 20, 20, 15.3, 0, 6.3);
    cairo_fill(cr);
    const GFTexture* texture = canvas_.texture(canvas);
    int partial = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const std::uint32_t alpha = Pixel(*texture, x, y) >> 24;
        // The condition adds 1 for a pixel with an alpha between the two ends, otherwise 0.
        partial += alpha != 0 && alpha != 0xFF;
      }
    }
    canvas_.release(canvas);
    return partial;
  };
  // The outline is about 96 pixels long, so 20 leaves ample room for differences in rasterising.
  // With filter 0 each pixel is either clear or opaque.
  EXPECT_GT(partlyCovered(kCanvasFilterSmooth), 20);
  EXPECT_EQ(partlyCovered(0), 0);
}

TEST_F(LinkedPlatformCanvasTest, BadSizesAndNullCanvasesAreRefused) {
  // Each pair has one bad side and one good one, so either side alone is enough for a refusal.
  // Spelling out the first pair gives the list its element type.
  for (auto [w, h] : {std::pair{0, 40}, {40, -1}, {4097, 10}})
    EXPECT_FALSE(canvas_.create(w, h, 0)) << w << "x" << h;
  EXPECT_EQ(canvas_.filter(nullptr, kCanvasFilterSmooth), E_POINTER);
  EXPECT_FALSE(canvas_.texture(nullptr));
  // Has no result to check; the test passes if the call returns.
  canvas_.release(nullptr);
}

}  // namespace
