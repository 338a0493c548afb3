// A row put into a list moves the rows below it: those are copied on the
// window's surface, and only the new row and the part of the scroll bar whose
// look changed are painted. The picture after such a paint is the one a whole
// repaint draws.
#include <algorithm>
#include <cstring>

#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

class GFKitListShift : public GFKitTest {
 protected:
  // A 200 x 150 window: a header frame over a scrolling list of text rows.
  void SetUp() override {
    GFKitTest::SetUp();
    win = Window(200, 150);
    E(win.As<IGFElement>().Get())->SetBackgroundColor(0xFFFFFFFF);
    header = Child(CLSID_GFFrame, win.As<IGFElement>().Get(), R(0, 0, 200, 30));
    E(header.Get())->SetBackgroundColor(0xFF3366CC);
    list = Child(CLSID_GFFrame, win.As<IGFElement>().Get(), R(0, 30, 200, 150));
    E(list.Get())->SetLayoutMode(GF_LAYOUT_VSTACK);
    E(list.Get())->SetScrollable(1);
    for (int i = 0; i < 8; ++i) AddRow(u"row " + std::u16string(1, char16_t(u'a' + i)));
    GFPaintPending();
  }
  ComPtr<IGFElement> AddRow(const std::u16string& text) {
    auto row = Child(CLSID_GFText, list.Get(), R(0, 0, 180, 20));
    row->SetText(text.c_str());
    E(row.Get())->SetBackgroundColor(rows_++ % 2 ? 0xFFEEEEEE : 0x00000000);
    return row;
  }
  static gf::Element* E(IGFElement* e) { return gf::Element::FromInterface(e); }
  gf::WindowState& State() { return *gf::Element::FromInterface(win.As<IGFElement>().Get())->window(); }
  std::vector<unsigned char> Pixels() {
    cairo_surface_t* s = State().surface;
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    return {data, data + cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s)};
  }
  bool Painted(int x, int y) {
    return cairo_region_contains_point(State().LastPainted(), x, y);
  }
  // Somewhere in the scroll bar's strip beside the rows.
  bool BarPainted() {
    for (int y = 30; y < 150; ++y)
      if (Painted(195, y)) return true;
    return false;
  }

  ComPtr<IGFWin> win;
  ComPtr<IGFElement> header, list;
  int rows_ = 0;
};

TEST_F(GFKitListShift, ARowOnTopPaintsItselfAndTheBarAndCopiesTheRest) {
  struct Case {
    const char* what;
    LONG index;
  } cases[] = {{"on top", 0}, {"in the middle", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto row = AddRow(u"new row");
    list->SetChildIndex(row.Get(), c.index);
    GFPaintPending();
    const int top = 30 + 20 * c.index;
    EXPECT_TRUE(Painted(10, top + 5));     // the new row
    EXPECT_TRUE(BarPainted());             // the scroll bar, where its thumb's end moved
    EXPECT_FALSE(Painted(195, 40));        // the thumb where it stays
    EXPECT_FALSE(Painted(10, 10));         // the header
    EXPECT_FALSE(Painted(10, top + 25));   // the row it was made over, moved
    EXPECT_FALSE(Painted(10, top + 45));   // a row that moved
    const std::vector<unsigned char> shifted = Pixels();
    ASSERT_EQ(win->SaveSnapshot((std::string(::testing::TempDir()) + "/whole.png").c_str()), S_OK);
    EXPECT_TRUE(shifted == Pixels()) << "the copied rows differ from a whole repaint";
  }
}

TEST_F(GFKitListShift, ABarDrawnAsBeforeIsPaintedOnlyWhereItsLookMoves) {
  // A row on top and the last one out, as a page that keeps a number of rows:
  // the content is as high, the thumb where it was. The rows reach under the
  // bar in colours of their own, so the strip changes with them; only where
  // the thumb's and the track's looks meet a copy cannot carry it. The thumb
  // covers the list's first 90 pixels (120 of 160 in view).
  for (int i = 0; i < 8; ++i) {
    const RECT wide = R(0, 0, 200, 20);
    E(list.Get())->childAt(i)->SetRect(&wide);
  }
  GFPaintPending();
  list->BeginUpdate();
  auto row = AddRow(u"new row");
  E(row.Get())->SetBackgroundColor(0xFFCC8844);
  const RECT wide = R(0, 0, 200, 20);
  row->SetRect(&wide);
  list->SetChildIndex(row.Get(), 0);
  E(list.Get())->childAt(8)->Destroy();
  list->EndUpdate();
  GFPaintPending();
  EXPECT_TRUE(Painted(195, 35));    // the new row, under the thumb
  EXPECT_FALSE(Painted(195, 80));   // thumb over thumb
  EXPECT_TRUE(Painted(195, 125));   // thumb's place above, track's here
  EXPECT_FALSE(Painted(195, 145));  // track over track
  EXPECT_FALSE(Painted(10, 80));    // a row that moved
  const std::vector<unsigned char> shifted = Pixels();
  ASSERT_EQ(win->SaveSnapshot((std::string(::testing::TempDir()) + "/whole.png").c_str()), S_OK);
  EXPECT_TRUE(shifted == Pixels()) << "the bar's strip differs from a whole repaint";
}

TEST_F(GFKitListShift, AThumbEndingBetweenPixelsIsPaintedAsAWholeRepaintDoes) {
  // Six rows fill the list without a bar; a row 25 high on top brings the bar
  // in, its thumb 120 * 120 / 145 high, its end inside a pixel, painted under
  // a clip of two areas far apart (the new row and the bar) rather than the
  // one whole window.
  for (int i = 0; i < 2; ++i) E(list.Get())->childAt(6)->Destroy();
  GFPaintPending();
  auto row = AddRow(u"new row");
  const RECT taller = R(0, 0, 180, 25);
  row->SetRect(&taller);
  list->SetChildIndex(row.Get(), 0);
  GFPaintPending();
  ASSERT_TRUE(BarPainted());
  ASSERT_FALSE(Painted(100, 100));
  const std::vector<unsigned char> shifted = Pixels();
  ASSERT_EQ(win->SaveSnapshot((std::string(::testing::TempDir()) + "/whole.png").c_str()), S_OK);
  EXPECT_TRUE(shifted == Pixels()) << "the thumb's end differs from a whole repaint";
}

TEST_F(GFKitListShift, WhatWasStaleBeforeTheMoveIsPaintedWhereItGoes) {
  // The new row is made over the first row, which changed too: that the new
  // row made the place dirty does not make the first row's change go unseen.
  E(list.Get())->childAt(0)->SetText(u"first changed");
  E(list.Get())->childAt(1)->SetText(u"changed");
  auto row = AddRow(u"new row");
  list->SetChildIndex(row.Get(), 0);
  GFPaintPending();
  EXPECT_TRUE(Painted(10, 55));   // the changed first row, now second
  EXPECT_TRUE(Painted(10, 75));   // the changed row, now third
  EXPECT_FALSE(Painted(10, 95));  // the next one only moved
  const std::vector<unsigned char> shifted = Pixels();
  ASSERT_EQ(win->SaveSnapshot((std::string(::testing::TempDir()) + "/whole.png").c_str()), S_OK);
  EXPECT_TRUE(shifted == Pixels());
}

TEST_F(GFKitListShift, ARowOverAPictureIsPaintedNotCopied) {
  // Behind the rows, a picture: a copy would move it with them.
  E(win.As<IGFElement>().Get())->SetSkin(u"anything");
  auto row = AddRow(u"new row");
  list->SetChildIndex(row.Get(), 0);
  GFPaintPending();
  EXPECT_TRUE(Painted(10, 95));
}

TEST_F(GFKitListShift, WhatStandsBesideTheMovedRowsKeepsItsPixels) {
  // Bands of colours left of the list, and the list itself narrower: rows are
  // moved as whole lines of the surface, and what is beside them is put back.
  const RECT narrower = R(20, 30, 200, 150);
  list->SetRect(&narrower);
  for (int band = 0; band < 12; ++band) {
    auto frame = Child(CLSID_GFFrame, win.As<IGFElement>().Get(), R(0, 30 + 10 * band, 20, 40 + 10 * band));
    E(frame.Get())->SetBackgroundColor(0xFF000000 | (0x151515u * static_cast<DWORD>(band + 1)));
  }
  GFPaintPending();
  auto row = AddRow(u"new row");
  list->SetChildIndex(row.Get(), 0);
  GFPaintPending();
  EXPECT_FALSE(Painted(10, 100));  // the bands
  EXPECT_FALSE(Painted(50, 95));   // a row that moved
  const std::vector<unsigned char> shifted = Pixels();
  ASSERT_EQ(win->SaveSnapshot((std::string(::testing::TempDir()) + "/whole.png").c_str()), S_OK);
  EXPECT_TRUE(shifted == Pixels()) << "the copy changed what is beside the rows";
}

TEST_F(GFKitListShift, RowsOutOfViewMarkNothingBelowTheList) {
  // The list ends above a footer; its rows go on below it, out of view. Their
  // places there show the footer, which nothing changed. (Half the content
  // high, the scroll bar's thumb ends on a whole pixel.)
  const RECT shorter = R(0, 30, 200, 120);
  list->SetRect(&shorter);
  auto footer = Child(CLSID_GFFrame, win.As<IGFElement>().Get(), R(0, 120, 200, 150));
  E(footer.Get())->SetBackgroundColor(0xFF33AA55);
  GFPaintPending();
  auto row = AddRow(u"new row");
  list->SetChildIndex(row.Get(), 0);
  GFPaintPending();
  EXPECT_TRUE(Painted(10, 35));    // the new row
  EXPECT_FALSE(Painted(10, 135));  // the footer
  EXPECT_FALSE(Painted(10, 95));   // a row that moved
  const std::vector<unsigned char> shifted = Pixels();
  ASSERT_EQ(win->SaveSnapshot((std::string(::testing::TempDir()) + "/whole.png").c_str()), S_OK);
  EXPECT_TRUE(shifted == Pixels());
}

TEST_F(GFKitListShift, RowsThatOnlyMovedAreNotPaintedAgain) {
  // The new row and the scroll bar are dirty, far apart: the rows below the
  // new one are inside the two areas' extents, but in neither area.
  std::vector<ComPtr<TestCustom>> rows;
  for (int i = 0; i < 2; ++i) {
    auto row = MakeComObject<TestCustom>();
    const RECT r = R(0, 0, 180, 20);
    row->SetRect(&r);
    row->Create(list.Get(), 0);
    list->SetChildIndex(row.Get(), 1 + i);
    rows.push_back(row);
  }
  GFPaintPending();
  for (auto& row : rows) row->messages.clear();
  auto added = AddRow(u"new row");
  list->SetChildIndex(added.Get(), 0);
  GFPaintPending();
  ASSERT_TRUE(Painted(10, 35));    // the new row
  ASSERT_TRUE(BarPainted());       // the scroll bar
  for (auto& row : rows) {
    RECT at{};
    row->GetRect(&at);
    ASSERT_FALSE(Painted(10, 30 + at.top + 1));
    EXPECT_EQ(std::count_if(row->messages.begin(), row->messages.end(),
                            [](auto& m) { return m.id == GFMSG_PAINT; }),
              0)
        << "the row at " << at.top << " was painted";
  }
}

}  // namespace
