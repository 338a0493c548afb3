// The sample window (tests/gfkit/data/sample): built from its markup with its
// UI configuration, rendered headless with real Pango text to a PNG beside the
// test binary, and checked at points whose colours the markup fixes.
#include <fstream>
#include <sstream>

#include "GFKitTestSupport.h"
#include "UiConfig.h"

using namespace gftest;

namespace {

class GFKitSample : public GFKitTest {};

TEST_F(GFKitSample, RendersHeadlessToAPngThatHasItsParts) {
  GFSetFixedMetrics(0, 0);  // real text
  ComPtr<IGFElement> root = BuildSampleWindow();
  ASSERT_TRUE(root);
  auto win = root.As<IGFWin>();
  win->Show(GF_SW_SHOW);
  std::string png = std::string(ZELVO_TEST_BIN) + "/../../tests/bin/gfkit-sample.png";
  ASSERT_EQ(win->SaveSnapshot(png.c_str()), S_OK);
  std::printf("sample window: %s\n", png.c_str());

  ComPtr<IGFFrame> rows;
  ASSERT_EQ(root->FindChild(u"Rows", IGFFrame::iid, rows.PutVoid()), S_OK);
  EXPECT_EQ(rows->GetChildCount(), 10);
  // Each row is as tall as its wrapped text, and the rows overflow the stack.
  RECT first = RectOf(ComPtr<IGFElement>(
                          [&] {
                            IGFElement* e = nullptr;
                            rows->GetChildAt(0, &e);
                            return e;
                          }(),
                          false)
                          .Get());
  EXPECT_GE(first.Height(), 24);
  EXPECT_GT(gf::Element::FromInterface(rows.Get())->scrollRange(), 0);

  EXPECT_EQ(PixelAt(png, 44, 44), 0xFF2EA043u);   // the icon's centre (frame 10 + image 10 + 24)
  EXPECT_EQ(PixelAt(png, 312, 62), 0xFF0474CBu);  // the skinned button's face, left of its text
  EXPECT_EQ(PixelAt(png, 5, 5), 0xFFF7F7F7u);     // the window's background outside the frame
  EXPECT_EQ(PixelAt(png, 21, 83), 0xFFF0F6FCu);   // the first row's background
  root->Destroy();
  gf::UiConfig::Get().Clear();
}

}  // namespace
