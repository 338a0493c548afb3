// Animation on the manual clock: the slide animation's moves (several at once,
// stopped together) and GIF frames, which invalidate the element that draws them.
#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

class GFKitAnimation : public GFKitTest {};

TEST_F(GFKitAnimation, SlideMovesEveryRunToItsTargetOnTheClock) {
  auto anim = Make<IGFSlideAnimation>(CLSID_GFSlideAnimation);
  anim->AnimSetStep(25);
  anim->AnimSetEasing(0);
  anim->AnimSetDuration(100);
  auto container = Make<IGFElement>(CLSID_GFFrame);
  auto out = Child(CLSID_GFFrame, container.Get(), R(0, 0, 10, 10));
  auto in = Child(CLSID_GFFrame, container.Get(), R(0, 10, 10, 20));
  RECT a = R(0, 0, 10, 10), b = R(0, -10, 10, 0), c = R(0, 10, 10, 20), d = R(0, 0, 10, 10);
  anim->AnimSetFrom(&a);
  anim->AnimSetTo(&b);
  anim->AnimRun(out.Get());
  anim->AnimSetFrom(&c);
  anim->AnimSetTo(&d);
  anim->AnimRun(in.Get());
  EXPECT_EQ(anim->AnimRunningCount(), 2);
  gf::Loop::Get().Advance(50);
  EXPECT_EQ(RectOf(out.Get()), R(0, -5, 10, 5));  // half way, linear
  EXPECT_EQ(RectOf(in.Get()), R(0, 5, 10, 15));
  gf::Loop::Get().Advance(60);
  EXPECT_EQ(RectOf(out.Get()), b);
  EXPECT_EQ(RectOf(in.Get()), d);
  EXPECT_EQ(anim->AnimRunningCount(), 0);
}

TEST_F(GFKitAnimation, StopStopsAllRunsWhereTheyAre) {
  auto anim = Make<IGFSlideAnimation>(CLSID_GFSlideAnimation);
  anim->AnimSetStep(25);
  anim->AnimSetEasing(-100);
  anim->AnimSetDuration(200);
  auto e = Make<IGFElement>(CLSID_GFFrame);
  RECT from = R(0, 0, 10, 10), to = R(100, 0, 110, 10);
  anim->AnimSetFrom(&from);
  anim->AnimSetTo(&to);
  anim->AnimRun(e.Get());
  gf::Loop::Get().Advance(50);
  LONG x = RectOf(e.Get()).left;
  EXPECT_GT(x, 25);  // easing out: ahead of the linear quarter
  EXPECT_LT(x, 100);
  anim->AnimStop();
  gf::Loop::Get().Advance(500);
  EXPECT_EQ(RectOf(e.Get()).left, x);
  EXPECT_EQ(anim->AnimSetEasing(101), E_INVALIDARG);
}

// A GIF of 1 x 1 pixels with the given frame colours and a 100 ms delay each.
std::string TinyGif(const std::vector<std::uint32_t>& rgb) {
  std::string g = "GIF89a";
  g += std::string("\x01\x00\x01\x00\x00\x00\x00", 7);                  // no global table
  g += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop forever
  for (auto c : rgb) {
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);           // 10 centiseconds
    g += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x80", 10);  // local table of 2
    g += static_cast<char>(c >> 16);
    g += static_cast<char>(c >> 8);
    g += static_cast<char>(c);
    g += std::string("\x00\x00\x00", 3);
    // LZW with code size 2: clear (4), index 0, end (5), packed in 3-bit codes.
    g += std::string("\x02\x02\x44\x01\x00", 5);
  }
  g += ";";
  return g;
}

TEST_F(GFKitAnimation, GifFramesAdvanceOnTheClockAndInvalidateTheirDrawer) {
  TempDir dir;
  std::string gif = dir.File("a.gif", TinyGif({0xFF0000, 0x00FF00, 0x0000FF}));
  auto win = Window(20, 20);
  auto custom = MakeComObject<TestCustom>();
  RECT r = R(0, 0, 20, 20);
  custom->SetRect(&r);
  custom->Create(win.Get(), 0);
  auto anim = Make<IGFElement>(CLSID_GFAnimation);
  ASSERT_EQ(anim->LoadAnimation(U16(gif).c_str()), S_OK);
  auto* impl = gf::Element::FromInterface(anim.Get());
  ASSERT_EQ(impl->image()->FrameCount(), 3u);
  custom->drawChild = anim;
  custom->drawRect = R(5, 5, 15, 15);
  std::string png = dir.path() + "/s.png";
  win->SaveSnapshot(png.c_str());
  EXPECT_EQ(PixelAt(png, 10, 10), 0xFFFF0000u);
  gf::Loop::Get().RunPending();
  auto paints = [&] {
    return std::count_if(custom->messages.begin(), custom->messages.end(),
                         [](auto& m) { return m.id == GFMSG_PAINT; });
  };
  auto before = paints();
  anim->StartAnimation();
  gf::Loop::Get().Advance(100);
  EXPECT_EQ(impl->animationFrame(), 1u);
  // The frame change repainted the custom element that drew it.
  EXPECT_EQ(paints(), before + 1);
  win->SaveSnapshot(png.c_str());
  EXPECT_EQ(PixelAt(png, 10, 10), 0xFF00FF00u);
  gf::Loop::Get().Advance(200);
  EXPECT_EQ(impl->animationFrame(), 0u);  // loops
  anim->StopAnimation();
  gf::Loop::Get().Advance(300);
  EXPECT_EQ(impl->animationFrame(), 0u);
}

}  // namespace
