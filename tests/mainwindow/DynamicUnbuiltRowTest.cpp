// The dynamic rows made unbuilt: the height they hold is that of a built row of
// their shape, they build at their first paint (whole, in that very paint),
// at the pointer, or when a part is asked for, and what is built then is the
// row built at once; the page builds the first row of each shape whole, and the
// host is asked an app's details only for the rows that were built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <zelvo/groundwork/UtilConvert.h>

#include "AppStage.h"
#include "lists/DynamicMsgPage.h"

namespace {

std::unique_ptr<DynamicMsg> MakeMsg(DWORD app, DWORD unread, int lines) {
  std::vector<DynamicItemRecord> items(static_cast<std::size_t>(lines));
  for (int i = 0; i < lines; ++i) {
    items[i].time = 1700000000 + static_cast<DWORD>(i);
    std::snprintf(items[i].text, sizeof items[i].text, "line %d of app %lu", i,
                  static_cast<unsigned long>(app));
    items[i].state = 1;
  }
  MsgGroupRecord group{1, app, unread, static_cast<DWORD>(items.size()), items.data()};
  auto msg = std::make_unique<DynamicMsg>();
  EXPECT_TRUE(msg->Build(&group, DynamicMsg::AppDetails::WhenAsked));
  return msg;
}

// Each element under `e`, one line each: its name, its rectangle in `e`'s
// coordinates, its text, whether it is hidden.
void Describe(IGFElement* e, POINT origin, std::ostringstream& out, int depth) {
  const LONG count = e->GetChildCount();
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IGFElement> child;
    if (FAILED(e->GetChildAt(i, child.Put())) || !child) continue;
    LPCWSTR name = nullptr, text = nullptr;
    child->GetElementName(&name);
    child->GetText(&text);
    RECT r{};
    child->GetScreenRect(&r);
    out << std::string(static_cast<std::size_t>(depth), ' ') << Util::Convert::Utf16ToUtf8(name ? name : u"")
        << " " << r.left - origin.x << "," << r.top - origin.y << "," << r.right - origin.x << ","
        << r.bottom - origin.y << " \"" << Util::Convert::Utf16ToUtf8(text ? text : u"") << "\""
        << (child->IsVisible() ? "" : " hidden") << "\n";
    Describe(child.Get(), origin, out, depth + 1);
  }
}

std::string Tree(DynamicMsgItemCtrl* row) {
  RECT r{};
  row->GetScreenRect(&r);
  std::ostringstream out;
  Describe(row, POINT{r.left, r.top}, out, 0);
  return out.str();
}

LONG HeightOf(IGFElement* e) {
  SIZE size{};
  e->GetSize(&size);
  return size.cy;
}

// A shown window whose scrolling list holds rows of one message each.
struct ListWindow {
  ComPtr<IGFWin> window;
  ComPtr<IGFFrame> list;
  std::vector<ComPtr<DynamicMsgItemCtrl>> rows;
  ListWindow() {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{0, 0, 620, 300};
    window->SetRect(&r);
    list = MakeGF<IGFFrame>(CLSID_GFStack);
    const RECT s{0, 0, 608, 300};
    list->SetRect(&s);
    list->SetScrollable(1);
    list->SetClipChildren(1);
    list->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
  }
  ~ListWindow() { window->Destroy(); }
  // Unbuilt at `height`, or built at once for 0.
  DynamicMsgItemCtrl* Add(std::unique_ptr<DynamicMsg> msg, LONG height) {
    ComPtr<DynamicMsgItemCtrl> row = MakeComObject<DynamicMsgItemCtrl>();
    row->SetMsg(std::move(msg));
    EXPECT_EQ(height > 0 ? row->CreateUnbuilt(list.Get(), height) : row->Create(list.Get(), 0), S_OK);
    row->SetHidden(0);
    rows.push_back(row);
    return row.Get();
  }
  // A one-line row of app 2001 built at once, then one of app 2002 unbuilt at its height.
  DynamicMsgItemCtrl* AddBuiltThenUnbuilt() {
    DynamicMsgItemCtrl* first = Add(MakeMsg(2001, 1, 1), 0);
    return Add(MakeMsg(2002, 1, 1), HeightOf(first));
  }
  std::string Shot(const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / (name + ".png");
    EXPECT_EQ(window->SaveSnapshot(path.c_str()), S_OK);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

struct ShapeCase {
  const char* name;
  DWORD unread;
  int lines;
};

class DynamicUnbuiltRowShape : public ::testing::TestWithParam<ShapeCase> {};

// The unbuilt row holds the height of the built one of its shape, and built
// through an accessor it is that row, element for element.
TEST_P(DynamicUnbuiltRowShape, HoldsTheBuiltRowsHeightAndBuildsTheSameParts) {
  const ShapeCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    ListWindow w;
    DynamicMsgItemCtrl* whole = w.Add(MakeMsg(2001, c.unread, c.lines), 0);
    SIZE asked{608, -1};
    ASSERT_EQ(whole->CalcSize(&asked), S_OK);
    DynamicMsgItemCtrl* later = w.Add(MakeMsg(2001, c.unread, c.lines), asked.cy);
    EXPECT_EQ(DynamicMsgItemCtrl::ShapeOf(*whole->Msg()), DynamicMsgItemCtrl::ShapeOf(*later->Msg()));
    EXPECT_TRUE(whole->Built());
    EXPECT_FALSE(later->Built());
    EXPECT_EQ(HeightOf(later), HeightOf(whole));
    LPCWSTR wholeName = nullptr, laterName = nullptr;
    whole->GetElementName(&wholeName);
    later->GetElementName(&laterName);
    EXPECT_EQ(std::u16string(laterName ? laterName : u""), std::u16string(wholeName ? wholeName : u""));

    ASSERT_NE(later->MsgContainer(), nullptr);
    EXPECT_TRUE(later->Built());
    EXPECT_EQ(HeightOf(later), HeightOf(whole));
    EXPECT_EQ(Tree(later), Tree(whole));
  });
}

INSTANTIATE_TEST_SUITE_P(DynamicMsg, DynamicUnbuiltRowShape,
                         ::testing::Values(ShapeCase{"OneLine", 1, 1}, ShapeCase{"TwoLines", 2, 2},
                                           ShapeCase{"ThreeLinesAllRead", 0, 3},
                                           ShapeCase{"ThreeLinesAndDots", 5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the rows in view build, within the paint that first shows them: the
// window's first picture, and its picture after the wheel scrolled further
// rows into view, are those of a list built whole.
TEST(DynamicUnbuiltRow, BuildsInTheFirstPaintThatShowsItAndLooksAsIfBuiltAtOnce) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    constexpr int kRows = 12;
    ListWindow built, unbuilt;
    LONG height = 0;
    for (int i = 0; i < kRows; ++i) {
      built.Add(MakeMsg(2001 + i, 1, 1), 0);
      if (i == 0) {
        unbuilt.Add(MakeMsg(2001, 1, 1), 0);
        height = HeightOf(unbuilt.rows[0].Get());
      } else {
        unbuilt.Add(MakeMsg(2001 + i, 1, 1), height);
      }
    }
    ASSERT_GT(height, 0);
    EXPECT_EQ(unbuilt.Shot("unbuilt-first"), built.Shot("built-first"));
    // 300 pixels of list show the rows that start above them.
    auto builtRows = [&] {
      int n = 0;
      for (const auto& row : unbuilt.rows) n += row->Built() ? 1 : 0;
      return n;
    };
    const int inView = static_cast<int>((300 + height - 1) / height);
    ASSERT_LT(inView, kRows);
    EXPECT_EQ(builtRows(), inView);

    for (ListWindow* w : {&built, &unbuilt}) {
      RECT r{};
      w->list->GetScreenRect(&r);
      GFInjectPointer(w->window.Get(), GFMSG_WHEEL, r.left + 100, r.top + 100, -3);
    }
    LONG scrolled = 0;
    unbuilt.list->GetScrollPos(&scrolled);
    ASSERT_GT(scrolled, 0);
    EXPECT_EQ(unbuilt.Shot("unbuilt-scrolled"), built.Shot("built-scrolled"));
    EXPECT_GT(builtRows(), inView);
    EXPECT_LT(builtRows(), kRows);
  });
}

// The pointer over a row not painted yet builds it and shows its actions.
TEST(DynamicUnbuiltRow, ThePointerBuildsTheRowAndShowsItsActions) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ListWindow w;
    DynamicMsgItemCtrl* row = w.AddBuiltThenUnbuilt();
    RECT r{};
    row->GetScreenRect(&r);
    GFInjectPointer(w.window.Get(), GFMSG_MOUSEMOVE, r.left + 200, (r.top + r.bottom) / 2, 0);
    EXPECT_TRUE(row->Built());
    EXPECT_TRUE(row->ShieldMsg()->IsVisible());
    EXPECT_TRUE(row->BtnDelete()->IsVisible());
  });
}

// Tab reaches in unbuilt rows what it reaches in built ones that the pointer
// is not over: nothing; and it builds none of them.
TEST(DynamicUnbuiltRow, TabFindsWhatBuiltRowsGiveAndBuildsNothing) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ListWindow built, unbuilt;
    built.Add(MakeMsg(2001, 1, 1), 0);
    built.Add(MakeMsg(2002, 1, 1), 0);
    DynamicMsgItemCtrl* later = unbuilt.AddBuiltThenUnbuilt();
    auto focusAfterTab = [](ListWindow& w) {
      GFInjectKey(w.window.Get(), GF_VK_TAB, 0);
      ComPtr<IGFElement> focused;
      GFGetFocus(w.window.Get(), focused.Put());
      return focused;
    };
    EXPECT_EQ(focusAfterTab(built), nullptr);
    EXPECT_EQ(focusAfterTab(unbuilt), nullptr);
    EXPECT_FALSE(later->Built());
  });
}

// A row destroyed before it was built has no parts to give, and builds none.
TEST(DynamicUnbuiltRow, DestroyedBeforeItWasBuiltItGivesNoParts) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ListWindow w;
    DynamicMsgItemCtrl* row = w.AddBuiltThenUnbuilt();
    row->Destroy();
    EXPECT_EQ(row->MsgContainer(), nullptr);
    EXPECT_EQ(row->ShieldMsg(), nullptr);
    EXPECT_EQ(row->GetChildCount(), 0);
    EXPECT_EQ(row->RefreshTitle(), E_FAIL);
    EXPECT_FALSE(row->Built());
  });
}

bool AskedAbout(AppStage& stage, DWORD app) {
  for (const std::string& line : stage.Calls("QueryAppInfo"))
    if (line.find(" u32:" + std::to_string(app) + " ") != std::string::npos) return true;
  return false;
}

// The page builds the first row of a shape whole and the rest of that shape
// unbuilt; the host is asked about an app when its row is built, and a row out
// of view still gives its parts.
TEST(DynamicUnbuiltRow, ThePageBuildsTheFirstRowOfEachShapeAndAsksOnlyAboutBuiltRows) {
  ExpectInChild([] {
    AppStage stage;
    for (DWORD i = 1; i <= 20; ++i) stage.PostDynamic(3000 + i, "m", 1700000000 + i);
    // Four messages: three lines and "......", a shape of its own.
    for (DWORD i = 0; i < 4; ++i) stage.PostDynamic(2999, "n", 1600000000 + i);
    stage.Start();
    PageWindow<DynamicMsgPage> w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    const std::vector<DynamicMsgItemCtrl*> rows = w.page.Rows();
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_TRUE(rows.front()->Built());
    EXPECT_TRUE(rows.back()->Built()) << "the first of its shape";
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_FALSE(rows[i]->Built()) << i;
    EXPECT_TRUE(AskedAbout(stage, 3020));
    EXPECT_FALSE(AskedAbout(stage, 3019));

    GFPaintPending();
    EXPECT_TRUE(rows[1]->Built()) << "in view";
    EXPECT_TRUE(AskedAbout(stage, 3019));
    EXPECT_FALSE(rows[15]->Built()) << "out of view";
    EXPECT_FALSE(AskedAbout(stage, 3005));
    ComPtr<IGFElement> line;
    ASSERT_NE(rows[15]->MsgContainer(), nullptr);
    EXPECT_EQ(rows[15]->MsgContainer()->GetChildCount(), DynamicMsgItemCtrl::kOwnChildren + 1);
    EXPECT_TRUE(AskedAbout(stage, 3005));
  });
}

}  // namespace
