// Painting: a headless snapshot of a small markup window checked at known
// pixels, clipping, a custom element's own paint and DrawAt, nine-slice frames,
// and images from every format the framework reads.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "GFKitTestSupport.h"
#include "Image.h"
#include "TextEngine.h"
#include "UiConfig.h"

using namespace gftest;

namespace {

// A pixel of a window whose list is scrolled by `scroll`.
struct ScrolledPixel {
  const char* what;
  LONG scroll;
  int x, y;
  DWORD argb;
};

class GFKitRender : public GFKitTest {
 protected:
  std::string Snap(IGFWin* w) {
    std::string p = dir.path() + "/snap.png";
    EXPECT_EQ(w->SaveSnapshot(p.c_str()), S_OK);
    return p;
  }
  // The window "W" that markup `xml` makes, and its child "List".
  ComPtr<IGFElement> WindowWithList(const char* xml, ComPtr<IGFFrame>* list) {
    std::string file = dir.File("W.xml", xml);
    ComPtr<IGFElement> root;
    EXPECT_EQ(RawCreateGFElementByXtml(U16(file + "|W").c_str(), nullptr, root.Put()), S_OK);
    if (root) {
      EXPECT_EQ(root->FindChild(u"List", IGFFrame::iid, list->PutVoid()), S_OK);
    }
    return root;
  }
  TempDir dir;
};

TEST_F(GFKitRender, SnapshotOfAMarkupWindowHasItsColoursWhereTheyBelong) {
  std::string file = dir.File("W.xml", R"(<xtml>
    <window name="W" rect="0,0,100,80" bg="#FFFFFFFF">
      <frame name="Blue" rect="10,10,60,40" bg="#FF0000FF">
        <frame name="Red" rect="30,20,80,60" bg="#FFFF0000"/>
      </frame>
      <text name="T" rect="0,60,100,80" text="ab" color="#FF00FF00"/>
    </window></xtml>)");
  ComPtr<IGFElement> root;
  ASSERT_EQ(RawCreateGFElementByXtml(U16(file + "|W").c_str(), nullptr, root.Put()), S_OK);
  std::string png = Snap(root.As<IGFWin>().Get());
  struct Case {
    int x, y;
    DWORD argb;
  } cases[] = {
      {5, 5, 0xFFFFFFFF},    // background
      {15, 15, 0xFF0000FF},  // blue frame
      {45, 35, 0xFFFF0000},  // red child inside the blue frame
      {65, 45, 0xFFFFFFFF},  // red child clipped by its parent
      {3, 66, 0xFF00FF00},   // fixed-metrics glyph box of the first character
      {0, 60, 0xFFFFFFFF},   // the box leaves a one-pixel gap
  };
  for (auto& c : cases) EXPECT_EQ(PixelAt(png, c.x, c.y), c.argb) << c.x << "," << c.y;
  root->Destroy();
}

// A parent leaves unfilled only what its shown opaque children paint over:
// where a child is hidden, translucent or scrolled to another place, the
// parent's colour shows.
TEST_F(GFKitRender, ParentFillsAroundItsOpaqueChildrenWhereverTheyAre) {
  ComPtr<IGFFrame> list;
  ComPtr<IGFElement> root = WindowWithList(R"(<xtml>
    <window name="W" rect="0,0,100,100" bg="#FFFFFFFF">
      <frame name="Box" rect="0,0,100,40" bg="#FF0000FF">
        <frame name="Hidden" rect="0,0,50,40" bg="#FFFF0000" hidden="1"/>
        <frame name="Half" rect="50,0,100,40" bg="#8000FF00"/>
      </frame>
      <stack name="List" rect="0,40,100,100" bg="#FF0000FF" scroll="1">
        <frame name="T1" size="100,30" bg="#8000FF00"/>
        <frame name="O" size="100,30" bg="#FFFF0000"/>
        <frame name="T2" size="100,30" bg="#8000FF00"/>
        <frame name="T3" size="100,30" bg="#8000FF00"/>
      </stack>
    </window></xtml>)",
                                            &list);
  ASSERT_TRUE(root && list);
  auto win = root.As<IGFWin>();
  constexpr DWORD kHalf = 0;  // the translucent green over the parent's blue
  const ScrolledPixel cases[] = {
      {"under a hidden opaque child", 0, 25, 20, 0xFF0000FF},
      {"under a translucent child", 0, 75, 20, kHalf},
      {"a translucent row", 0, 50, 55, kHalf},
      {"an opaque row", 0, 50, 85, 0xFFFF0000},
      // Each row 10 higher: the opaque one's part of the frame before is the
      // next row's now.
      {"scrolled: the opaque row", 10, 50, 75, 0xFFFF0000},
      {"scrolled: the translucent row where the opaque one was", 10, 50, 95, kHalf},
  };
  for (const ScrolledPixel& c : cases) {
    list->SetScrollPos(c.scroll);
    const DWORD got = PixelAt(Snap(win.Get()), c.x, c.y);
    if (c.argb != kHalf) {
      EXPECT_EQ(got, c.argb) << c.what;
      continue;
    }
    EXPECT_EQ(got & 0xFFFF0000u, 0xFF000000u) << c.what;
    EXPECT_NEAR(static_cast<int>((got >> 8) & 0xFF), 0x80, 1) << c.what;
    EXPECT_NEAR(static_cast<int>(got & 0xFF), 0x7F, 1) << c.what;
  }
  root->Destroy();
}

TEST_F(GFKitRender, CustomElementPaintsOnMessage901AndDrawsPartsWithDrawAt) {
  auto win = Window(50, 50);
  auto custom = MakeComObject<TestCustom>();
  RECT r = R(10, 10, 40, 40);
  custom->SetRect(&r);
  custom->Create(win.Get(), 0);
  auto part = Make<IGFElement>(CLSID_GFImage);  // a drawing object, not a child
  part->SetBackgroundColor(0xFF00FF00);
  custom->drawChild = part;
  custom->drawRect = R(10, 10, 20, 20);
  std::string png = Snap(win.Get());
  EXPECT_EQ(PixelAt(png, 11, 11), 0xFFFF0000u);  // the custom paint at its own origin
  EXPECT_EQ(PixelAt(png, 25, 25), 0xFF00FF00u);  // DrawAt at (10, 10) of the element
  EXPECT_EQ(PixelAt(png, 35, 35), 0xFFFFFFFFu);
}

TEST_F(GFKitRender, NineSliceFrameKeepsItsCornersAndStretchesItsMiddle) {
  // 6 x 6: a one-pixel black border around white.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 6, 6);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 1, 1, 4, 4);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, (dir.path() + "/f.png").c_str());
  cairo_surface_destroy(s);
  std::string gft = dir.File("f.gft", "GFT 1\nimage f.png\nslice 1 1 1 1\n");
  auto image = gf::Image::LoadFile(gft, false);
  ASSERT_TRUE(image);
  auto win = Window(60, 40);
  auto pic = Child(CLSID_GFPicture, win.Get(), R(0, 0, 60, 40));
  ASSERT_EQ(pic->SetImageFile(U16(gft).c_str()), S_OK);
  std::string png = Snap(win.Get());
  EXPECT_EQ(PixelAt(png, 0, 0), 0xFF000000u);
  EXPECT_EQ(PixelAt(png, 59, 39), 0xFF000000u);
  EXPECT_EQ(PixelAt(png, 30, 0), 0xFF000000u);  // the edge stays one pixel thick
  EXPECT_EQ(PixelAt(png, 30, 1), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(png, 30, 20), 0xFFFFFFFFu);
  struct Bad {
    const char* text;
  } bad[] = {{"GFT 2\nimage f.png\nslice 1 1 1 1\n"},
             {"GFT 1\nimage f.png\n"},
             {"GFT 1\nimage ../f.png\nslice 1 1 1 1\n"},
             {"GFT 1\nimage f.png\nslice 4 4 4 4\n"}};
  for (auto& b : bad) EXPECT_FALSE(gf::Image::LoadFile(dir.File("bad.gft", b.text), false)) << b.text;
}

// A picture lands where its mode puts it and never past its rectangle,
// whether it is bigger or smaller than the rectangle.
TEST_F(GFKitRender, APictureStaysInsideItsRectangleInEveryMode) {
  auto image = gf::Image::LoadFile(dir.Png("red.png", 8, 8, 1, 0, 0), false);
  ASSERT_TRUE(image);
  constexpr DWORD kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;
  struct Spot {
    int x, y;
    DWORD argb;
  };
  struct Case {
    const char* what;
    DWORD mode;
    RECT rect;
    std::vector<Spot> spots;
  } cases[] = {
      {"stretched over a bigger room",
       GF_IMAGE_STRETCH,
       {10, 10, 30, 30},
       {{10, 10, kRed}, {29, 29, kRed}, {30, 30, kWhite}, {9, 9, kWhite}}},
      {"stretched into a smaller room",
       GF_IMAGE_STRETCH,
       {10, 10, 14, 14},
       {{13, 13, kRed}, {14, 14, kWhite}}},
      {"fitted into a wide room",
       GF_IMAGE_FIT,
       {10, 10, 30, 14},
       {{20, 12, kRed}, {10, 12, kWhite}, {20, 15, kWhite}}},
      {"at its size in a bigger room",
       GF_IMAGE_ORIGINAL,
       {10, 10, 30, 30},
       {{17, 17, kRed}, {18, 18, kWhite}}},
      {"at its size in a smaller room",
       GF_IMAGE_ORIGINAL,
       {10, 10, 14, 14},
       {{13, 13, kRed}, {14, 14, kWhite}, {14, 10, kWhite}}},
      {"centred in a bigger room",
       GF_IMAGE_CENTER,
       {10, 10, 30, 30},
       {{16, 16, kRed}, {23, 23, kRed}, {15, 15, kWhite}, {24, 24, kWhite}}},
      {"centred in a smaller room",
       GF_IMAGE_CENTER,
       {10, 10, 14, 14},
       {{10, 10, kRed}, {13, 13, kRed}, {9, 9, kWhite}, {14, 14, kWhite}}},
  };
  for (const Case& c : cases) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    image->Draw(cr, c.rect, c.mode, GF_QUALITY_GOOD);
    cairo_destroy(cr);
    const std::string png = dir.path() + "/drawn.png";
    cairo_surface_write_to_png(s, png.c_str());
    cairo_surface_destroy(s);
    for (const Spot& spot : c.spots)
      EXPECT_EQ(PixelAt(png, spot.x, spot.y), spot.argb) << c.what << " at " << spot.x << "," << spot.y;
  }
}

// Every row shows the same few pictures: a file is decoded once while it stays
// as it was, and the nine-slice frame made from a picture leaves the picture
// itself a plain one.
TEST_F(GFKitRender, APictureFileIsDecodedOnceUntilItChanges) {
  gf::Image::ClearCache();
  const std::string png = dir.Png("shared.png", 4, 4, 0, 0, 1);
  const size_t before = gf::Image::FileDecodes();
  auto first = gf::Image::LoadFile(png, false);
  auto second = gf::Image::LoadFile(png, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(gf::Image::FileDecodes(), before + 1);

  const std::string gft = dir.File("shared.gft", "GFT 1\nimage shared.png\nslice 1 1 1 1\n");
  auto frame = gf::Image::LoadFile(gft, false);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->NineSlice());
  EXPECT_FALSE(gf::Image::LoadFile(png, false)->NineSlice());

  // Replaced by a picture of another size: decoded anew.
  const std::string other = dir.Png("other.png", 8, 2, 0, 1, 0);
  ASSERT_EQ(std::rename(other.c_str(), png.c_str()), 0);
  auto replaced = gf::Image::LoadFile(png, false);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->Width(), 8);
  EXPECT_EQ(first->Width(), 4) << "an element keeps the picture it has";
}

// The rows one turn makes share one look at a picture's file: a file replaced
// during the turn shows from the next turn on.
TEST_F(GFKitRender, APicturePathIsLookedAtOncePerTurn) {
  const std::string png = dir.Png("look.png", 4, 4, 0, 0, 1);
  auto first = gf::Image::LoadPath(U16(png), false);
  ASSERT_TRUE(first);
  const std::string other = dir.Png("wider.png", 8, 2, 0, 1, 0);
  ASSERT_EQ(std::rename(other.c_str(), png.c_str()), 0);
  EXPECT_EQ(gf::Image::LoadPath(U16(png), false), first);
  gf::Loop::Get().RunPending();
  auto next = gf::Image::LoadPath(U16(png), false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Width(), 8);
  EXPECT_FALSE(gf::Image::LoadPath(U16(dir.path() + "/missing.png"), false));
}

// A picture told to an element is decoded when the element is first measured
// or drawn: the rows of a long list that never come into view decode nothing.
// A missing file still fails at once; a file that does not decode when it is
// read leaves the picture shown before; a picture set later wins over one
// told before it and not read yet.
TEST_F(GFKitRender, APictureToldIsDecodedWhenFirstShown) {
  gf::Image::ClearCache();
  gf::Loop::Get().RunPending();
  const std::string png = dir.Png("told.png", 4, 3, 0, 0, 1);
  auto img = Make<IGFElement>(CLSID_GFImage);
  auto* impl = static_cast<gf::Element*>(img.Get());
  const size_t before = gf::Image::FileDecodes();
  ASSERT_EQ(img->SetImageFile(U16(png).c_str()), S_OK);
  EXPECT_EQ(gf::Image::FileDecodes(), before);
  SIZE size{-1, -1};
  img.As<IGFCalcSizeSupporter>()->CalcSize(&size);
  EXPECT_EQ(size.cx, 4);
  EXPECT_EQ(gf::Image::FileDecodes(), before + 1);

  // Decoded already and unchanged: taken at once, nothing left to read.
  auto again = Make<IGFElement>(CLSID_GFImage);
  ASSERT_EQ(again->SetImageFile(U16(png).c_str()), S_OK);
  EXPECT_EQ(static_cast<gf::Element*>(again.Get())->image().get(), impl->image().get());
  EXPECT_EQ(gf::Image::FileDecodes(), before + 1);

  EXPECT_LT(img->SetImageFile(U16(dir.path() + "/none.png").c_str()), 0);
  const std::string broken = dir.File("broken.png", "not a picture");
  EXPECT_EQ(img->SetImageFile(U16(broken).c_str()), S_OK);
  ASSERT_TRUE(impl->image());
  EXPECT_EQ(impl->image()->Width(), 4) << "the picture shown before stays";

  const std::string wide = dir.Png("wide.png", 9, 2, 1, 0, 0);
  ASSERT_EQ(img->SetImageFile(U16(wide).c_str()), S_OK);
  std::uint32_t pixels[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  GFTexture texture{2, 2, 8, reinterpret_cast<BYTE*>(pixels)};
  ASSERT_EQ(img->SetTexture(&texture), S_OK);
  EXPECT_EQ(impl->image()->Width(), 2);
}

// A row measures a text within the room it has and draws it in the rectangle
// that size gave: one layout, measured and drawn (and its natural size known
// when it fitted unbroken). Drawn wider than the room it was broken in, its
// lines may change: laid out anew.
TEST_F(GFKitRender, ATextMeasuredInItsRoomIsDrawnWithTheSameLayout) {
  GFSetFixedMetrics(0, 0);
  gf::TextEngine::ClearLayouts();
  gf::TextStyle style;
  style.format = GF_DT_WORDBREAK | GF_DT_EDITCONTROL | GF_DT_END_ELLIPSIS | GF_DT_NOPREFIX | GF_DT_FILL_WHEN_BROKEN;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 200);
  cairo_t* cr = cairo_create(surface);
  struct Case {
    const char16_t* text;
    LONG room;
    bool broken;
  } cases[] = {{u"A short title", 300, false},
               {u"A body long enough to be broken into several lines within this room", 120, true}};
  for (const Case& c : cases) {
    const size_t before = gf::TextEngine::LayoutsMade();
    const SIZE size = gf::TextEngine::Measure(c.text, style, c.room, -1);
    if (c.broken) {
      EXPECT_EQ(size.cx, c.room);
    } else {
      EXPECT_LT(size.cx, c.room);
      EXPECT_EQ(gf::TextEngine::Measure(c.text, style, -1, -1), size);
    }
    gf::TextEngine::Draw(cr, c.text, style, RECT{0, 0, size.cx, size.cy});
    EXPECT_EQ(gf::TextEngine::LayoutsMade(), before + 1) << c.room;
    gf::TextEngine::Draw(cr, c.text, style, RECT{0, 0, c.room + 200, size.cy});
    EXPECT_EQ(gf::TextEngine::LayoutsMade(), before + (c.broken ? 2 : 1)) << c.room;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// A measure's answer is kept by everything it depends on: asked again in any
// mix of weights, formats and limits, a text gets what a fresh measure gives,
// without a new layout; the answers go with the layouts.
TEST_F(GFKitRender, AKeptMeasureAnswersOnlyWhatItWasAskedFor) {
  GFSetFixedMetrics(0, 0);
  gf::TextStyle wrap;
  wrap.format = GF_DT_WORDBREAK | GF_DT_EDITCONTROL | GF_DT_END_ELLIPSIS | GF_DT_NOPREFIX | GF_DT_FILL_WHEN_BROKEN;
  gf::TextStyle bold = wrap;
  bold.font.weight = 700;
  gf::TextStyle line;
  line.format = GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS;
  const struct Case {
    const gf::TextStyle* style;
    LONG width, height;
  } cases[] = {{&wrap, -1, -1}, {&wrap, 120, -1}, {&wrap, 500, -1}, {&wrap, 120, 20}, {&bold, 120, -1},
               {&bold, -1, -1}, {&line, 60, -1},  {&line, -1, -1}};
  const std::u16string text = u"A body long enough to be broken into several lines";
  auto measure = [&](const Case& c) { return gf::TextEngine::Measure(text, *c.style, c.width, c.height); };
  std::vector<SIZE> fresh;
  for (const Case& c : cases) {
    gf::TextEngine::ClearLayouts();
    fresh.push_back(measure(c));
  }
  ASSERT_NE(fresh[0], fresh[5]) << "bold is wider";
  ASSERT_NE(fresh[1], fresh[3]) << "the height limit cuts lines";

  gf::TextEngine::ClearLayouts();
  for (const Case& c : cases) measure(c);
  const size_t made = gf::TextEngine::LayoutsMade();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(measure(cases[i]), fresh[i]) << i;
  EXPECT_EQ(gf::TextEngine::LayoutsMade(), made);

  gf::TextEngine::ClearLayouts();
  EXPECT_EQ(measure(cases[1]), fresh[1]);
  EXPECT_EQ(gf::TextEngine::LayoutsMade(), made + 1) << "laid out anew once forgotten";
}

// A text short enough to fit its room is laid out without the room first; one
// whose letters are wider than guessed does not fit after all and is broken
// within the room as any other.
TEST_F(GFKitRender, ATextGuessedToFitThatDoesNotIsBrokenInItsRoom) {
  GFSetFixedMetrics(0, 0);
  gf::TextStyle style;
  style.format = GF_DT_WORDBREAK | GF_DT_EDITCONTROL | GF_DT_END_ELLIPSIS | GF_DT_NOPREFIX | GF_DT_FILL_WHEN_BROKEN;
  style.font.weight = 700;
  const std::u16string text = u"WWWWWWWWWW";
  const LONG room = static_cast<LONG>(static_cast<double>(text.size()) * style.font.size * 96.0 / 72.0);
  gf::TextEngine::ClearLayouts();
  const SIZE natural = gf::TextEngine::Measure(text, style, -1, -1);
  ASSERT_GT(natural.cx, room) << "bold capital Ws are wider than an em in this face";
  gf::TextEngine::ClearLayouts();
  const SIZE size = gf::TextEngine::Measure(text, style, room, -1);
  EXPECT_EQ(size.cx, room);
  EXPECT_GT(size.cy, natural.cy) << "not broken into lines";
}

// A parent that clips cuts whatever of its children's paint reaches past it:
// a child's own children where the child does not clip them, and rows
// scrolled past either end of a list.
TEST_F(GFKitRender, AClippingParentCutsWhatReachesPastIt) {
  ComPtr<IGFFrame> list;
  ComPtr<IGFElement> root = WindowWithList(R"(<xtml>
    <window name="W" rect="0,0,100,100" bg="#FFFFFFFF">
      <frame name="P" rect="0,0,40,15">
        <frame name="Q" rect="0,0,20,10" clip="0">
          <frame name="R" rect="10,5,60,14" bg="#FF00FF00"/>
        </frame>
      </frame>
      <stack name="List" rect="0,20,100,80" scroll="1">
        <frame size="100,30" bg="#FFFF0000"/>
        <frame size="100,30" bg="#FF0000FF"/>
        <frame size="100,30" bg="#FFFF0000"/>
      </stack>
    </window></xtml>)",
                                            &list);
  ASSERT_TRUE(root && list);
  auto win = root.As<IGFWin>();
  const ScrolledPixel cases[] = {
      {"a grandchild inside its grandparent", 0, 30, 8, 0xFF00FF00},
      {"a grandchild past its grandparent", 0, 50, 8, 0xFFFFFFFF},
      {"the first row", 0, 50, 25, 0xFFFF0000},
      {"the last row below the list", 0, 50, 85, 0xFFFFFFFF},
      {"scrolled: the first row above the list", 30, 50, 17, 0xFFFFFFFF},
      {"scrolled: the second row on top", 30, 50, 25, 0xFF0000FF},
      {"scrolled: the last row at the bottom", 30, 50, 75, 0xFFFF0000},
  };
  for (const ScrolledPixel& c : cases) {
    list->SetScrollPos(c.scroll);
    EXPECT_EQ(PixelAt(Snap(win.Get()), c.x, c.y), c.argb) << c.what;
  }
  root->Destroy();
}

// A text drawn without a clip of its own, because its ink lies inside its
// rectangle, puts on the canvas exactly what it puts there clipped to that
// rectangle; one that reaches past it (too wide, too tall, underlined) is
// still cut at its edges.
TEST_F(GFKitRender, ATextChangesNoPixelOutsideItsRectangle) {
  GFSetFixedMetrics(0, 0);
  constexpr int kW = 200, kH = 60;
  auto draw = [&](const gf::TextStyle& style, const std::u16string& text, const RECT& r, bool clipFirst) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (clipFirst) {
      cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
      cairo_clip(cr);
    }
    gf::TextEngine::Draw(cr, text, style, r);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<unsigned char> pixels(cairo_image_surface_get_data(surface),
                                      cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface) * kH);
    cairo_surface_destroy(surface);
    return pixels;
  };
  constexpr DWORD kLine = GF_DT_SINGLELINE | GF_DT_NOPREFIX;
  struct Case {
    const char* what;
    const char16_t* text;
    DWORD format;
    bool underline;
    RECT rect;
  } cases[] = {
      {"well inside", u"Within", kLine | GF_DT_VCENTER, false, R(20, 10, 180, 50)},
      {"at the left edge", u"Jolly", kLine, false, R(0, 0, 120, 20)},
      {"too wide", u"A line far wider than its rectangle", kLine, false, R(10, 10, 90, 40)},
      {"too wide, cut short", u"A line far wider than its rectangle", kLine | GF_DT_END_ELLIPSIS, false,
       R(10, 10, 90, 40)},
      {"too tall", u"Tall", kLine | GF_DT_VCENTER, false, R(30, 20, 150, 27)},
      {"wrapped past its bottom", u"Several words that wrap onto lines below", GF_DT_WORDBREAK | GF_DT_NOPREFIX,
       false, R(5, 5, 70, 30)},
      {"centred", u"Centre", kLine | GF_DT_CENTER | GF_DT_VCENTER, false, R(40, 10, 160, 50)},
      {"underlined", u"Under  ", kLine, true, R(20, 10, 180, 50)},
  };
  for (const Case& c : cases) {
    gf::TextStyle style;
    style.format = c.format;
    style.font.underline = c.underline;
    style.color = 0xFF102030;
    EXPECT_TRUE(draw(style, c.text, c.rect, false) == draw(style, c.text, c.rect, true)) << c.what;
  }
}

TEST_F(GFKitRender, ImagesLoadFromEveryFormatFileBufferAndTexture) {
  std::string png = dir.Png("p.png", 4, 3, 1, 0, 0);
  GdkPixbuf* pb = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  ASSERT_TRUE(pb);
  for (const char* type : {"jpeg", "bmp", "ico"}) {
    std::string out = dir.path() + "/p." + type;
    ASSERT_TRUE(gdk_pixbuf_save(pb, out.c_str(), type, nullptr, nullptr)) << type;
    auto img = Make<IGFElement>(CLSID_GFImage);
    EXPECT_EQ(img->SetImageFile(U16(out).c_str()), S_OK) << type;
    SIZE size{-1, -1};
    img.As<IGFCalcSizeSupporter>()->CalcSize(&size);
    EXPECT_EQ(size.cx, 4) << type;
  }
  g_object_unref(pb);
  auto img = Make<IGFElement>(CLSID_GFImage);
  std::string bytes;
  {
    FILE* f = std::fopen(png.c_str(), "rb");
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  EXPECT_EQ(img->SetImageData(bytes.data(), static_cast<DWORD>(bytes.size())), S_OK);
  EXPECT_LT(img->SetImageData(bytes.data(), 10), 0);  // truncated
  EXPECT_LT(img->SetImageFile(U16(dir.path() + "/none.png").c_str()), 0);
  std::uint32_t pixels[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  GFTexture tex{2, 2, 8, reinterpret_cast<BYTE*>(pixels)};
  EXPECT_EQ(img->SetTexture(&tex), S_OK);
  GFTexture bad{2, 2, 4, reinterpret_cast<BYTE*>(pixels)};  // stride shorter than a row
  EXPECT_EQ(img->SetTexture(&bad), E_INVALIDARG);
}

TEST_F(GFKitRender, ButtonSkinFollowsHoverPressAndDisable) {
  std::string sample = std::string(ZELVO_SOURCE_DIR) + "/tests/gfkit/data/sample";
  auto config = Make<IGFConfig>(CLSID_GFConfig);
  std::string xml =
      "<ui><skin name=\"B\" normal=\"btn_normal.png\" hover=\"btn_hover.png\" "
      "pressed=\"btn_pressed.png\" disabled=\"btn_disabled.png\"/></ui>";
  ASSERT_EQ(config->SetConfigXml(U16(sample).c_str(), xml.c_str()), S_OK);
  auto win = Window(40, 40);
  auto btn = Child(CLSID_GFButton, win.Get(), R(0, 0, 40, 40));
  btn->SetSkin(u"B");
  struct Step {
    std::function<void()> act;
    DWORD centre;
  } steps[] = {
      {[] {}, 0xFF0474CB},
      {[&] { Move(win.Get(), 20, 20); }, 0xFF2A8BDB},
      {[&] { GFInjectPointer(win.Get(), GFMSG_LBUTTONDOWN, 120, 70, 0); }, 0xFF035A9E},
      {[&] {
         GFInjectPointer(win.Get(), GFMSG_LBUTTONUP, 120, 70, 0);
         btn->SetEnabled(0);
       },
       0xFFC8C8C8},
  };
  for (auto& s : steps) {
    s.act();
    EXPECT_EQ(PixelAt(Snap(win.Get()), 20, 20), s.centre);
  }
  gf::UiConfig::Get().Clear();
}

}  // namespace
