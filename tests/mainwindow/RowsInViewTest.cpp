// Rows below the view make only what their height needs: their buttons,
// drawn parts, avatars and button looks come when they are painted, asked
// for, or reached by Tab, and the row's height and places stay as they were.
#include <gtest/gtest.h>

#include <optional>

#include "AppStage.h"
#include "lists/MyShareMsgPage.h"
#include "lists/ShareMsgPage.h"
#include "lists/SystemMsgPage.h"

namespace {

constexpr int kRows = 20;

// The system page of kRows messages, each about an app so that every row has
// an action button, painted once: the first rows are in view, the last not.
struct PaintedSystemPage {
  AppStage stage;
  std::optional<PageWindow<SystemMsgPage>> w;
  std::vector<SystemMsgItemCtrl*> rows;
  PaintedSystemPage() {
    for (int i = 1; i <= kRows; ++i) {
      stage.PostSystem("m" + std::to_string(i), {"--subkind", "2", "--app", std::to_string(2000 + i), "--time",
                                                 std::to_string(1700000000 + i)});
    }
    stage.Start();
    w.emplace();
    EXPECT_TRUE(w->page.Init(w->stack.Get()));
    GFPaintPending();
    rows = w->page.Rows();
  }
};

ComPtr<IGFElement> Focused(IGFWin* window) {
  ComPtr<IGFElement> e;
  GFGetFocus(window, e.Put());
  return e;
}

TEST(RowsInView, ARowNeverPaintedGivesItsButtonAtItsPlaceAndKeepsItsHeight) {
  ExpectInChild([] {
    PaintedSystemPage p;
    ASSERT_EQ(p.rows.size(), static_cast<std::size_t>(kRows));
    EXPECT_TRUE(p.rows.front()->PartsMade()) << "painted";
    SystemMsgItemCtrl* last = p.rows.back();
    ASSERT_FALSE(last->PartsMade()) << "below the view";
    // The host was asked how the button looks only for the rows painted.
    const std::size_t asked = p.stage.Calls("CheckAppInstalled").size();
    EXPECT_LT(asked, static_cast<std::size_t>(kRows));

    const LONG height = last->Height();
    RECT before{};
    last->GetRect(&before);
    const SystemMsgItemCtrl::Layout parts = last->Parts();
    IGFControl* button = last->ActionButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(last->PartsMade());
    EXPECT_TRUE(button->IsVisible()) << "an app row shows its button";
    RECT place{};
    button->GetRect(&place);
    EXPECT_EQ(place.right, RectWidth(before) - 20) << "where the layout put it";
    EXPECT_EQ(place.top, parts.appName.top);
    EXPECT_EQ(last->Height(), height);
    RECT after{};
    last->GetRect(&after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(p.stage.Calls("CheckAppInstalled").size(), asked + 1);
    EXPECT_EQ(last->ActionButton(), button) << "made once";
  });
}

// Tab walks the rows' buttons in their order, action then delete, down to
// rows that were never painted, and scrolls each into view.
TEST(RowsInView, TabReachesTheButtonsOfRowsNeverPaintedInTheirOrder) {
  ExpectInChild([] {
    PaintedSystemPage p;
    ASSERT_FALSE(p.rows.back()->PartsMade());
    IGFWin* window = p.w->window.Get();
    for (SystemMsgItemCtrl* row : p.rows) {
      GFInjectKey(window, GF_VK_TAB, 0);
      ASSERT_EQ(Focused(window).Get(), row->ActionButton());
      GFInjectKey(window, GF_VK_TAB, 0);
      ASSERT_EQ(Focused(window).Get(), row->DeleteButton());
    }
    LONG scrolled = 0;
    RECT last{}, view{};
    p.w->stack.As<IGFFrame>()->GetScrollPos(&scrolled);
    p.rows.back()->GetRect(&last);
    p.w->stack->GetClientRect(&view);
    const RECT button = p.rows.back()->DeleteRect();
    EXPECT_GE(last.top + button.top, scrolled);
    EXPECT_LE(last.top + button.bottom, scrolled + RectHeight(view)) << "the focused button scrolled into view";
    // Back again from the last row's delete button to its action button.
    GFInjectKey(window, GF_VK_TAB, GF_MOD_SHIFT);
    EXPECT_EQ(Focused(window).Get(), p.rows.back()->ActionButton());
  });
}

TEST(RowsInView, ShareRowsMakeTheirFriendsAvatarsOnlyOnceSeen) {
  ExpectInChild([] {
    AppStage stage;
    for (int i = 1; i <= kRows; ++i) {
      ASSERT_EQ(stage.Pushctl({"post", "share", "--app", std::to_string(2000 + i), "--friend", "300101",
                               "--time", std::to_string(1700000000 + i), "--words", "w" + std::to_string(i)}),
                0);
    }
    stage.Start();
    PageWindow<ShareMsgPage> w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    GFPaintPending();
    const std::vector<ShareMsgItemCtrl*> rows = w.page.Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    auto firstAvatar = [](ShareMsgItemCtrl* row) { return row->Msg()->FriendEntries().front()->Avatar(); };
    EXPECT_NE(firstAvatar(rows.front()), nullptr) << "painted";
    ShareMsgItemCtrl* last = rows.back();
    EXPECT_EQ(firstAvatar(last), nullptr) << "below the view";
    const std::u16string name = last->Msg()->FriendEntries().front()->DisplayName();
    EXPECT_FALSE(name.empty()) << "the name comes with the record";

    // The friend list changed: the names are read again, still no avatar.
    last->OnDataCenterNotice(1, 1);
    EXPECT_EQ(last->Msg()->FriendEntries().front()->DisplayName(), name);
    EXPECT_EQ(firstAvatar(last), nullptr);

    const LONG height = last->Height();
    ASSERT_NE(last->ActionButton(), nullptr);
    EXPECT_NE(firstAvatar(last), nullptr);
    EXPECT_EQ(last->Height(), height);
  });
}

// A share of an app reads its logo only to draw it: a my-share row out of view
// leaves the host's logo question for when it is seen.
TEST(RowsInView, MyShareRowsAskForTheAppLogoOnlyOnceSeen) {
  ExpectInChild([] {
    AppStage stage;
    for (int i = 1; i <= kRows; ++i) {
      ASSERT_EQ(stage.Pushctl({"post", "myshare", "--app", std::to_string(2000 + i), "--friend", "300101",
                               "--time", std::to_string(1700000000 + i)}),
                0);
    }
    stage.Start();
    PageWindow<MyShareMsgPage> w;
    ASSERT_TRUE(w.page.Init(w.stack.Get()));
    stage.Turn();  // the page loads on its timer
    GFPaintPending();
    const std::vector<MyShareMsgItemCtrl*> rows = w.page.Rows();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    auto logoQuestions = [&stage](DWORD app) {
      std::size_t n = 0;
      for (const std::string& line : stage.Calls("QueryAppInfo"))
        n += line.find("logo_48_url") != std::string::npos &&
             line.find(std::to_string(app)) != std::string::npos;
      return n;
    };
    MyShareMsgItemCtrl* last = rows.back();
    const DWORD app = last->Msg()->AppId();
    EXPECT_GT(logoQuestions(rows.front()->Msg()->AppId()), 0u) << "painted";
    EXPECT_EQ(logoQuestions(app), 0u) << "below the view";
    EXPECT_EQ(last->Msg()->FriendEntries().front()->Avatar(), nullptr);

    const LONG height = last->Height();
    last->MakeParts();
    EXPECT_EQ(logoQuestions(app), 1u);
    EXPECT_NE(last->Msg()->FriendEntries().front()->Avatar(), nullptr);
    EXPECT_EQ(last->Height(), height);
  });
}

// A row below the view measures only what its height needs: the time, the
// app's name and the link are placed when its parts are asked for, where a
// full layout puts them, with a time text that changed meanwhile.
template <class Page>
void ExpectUnseenRowPlacedAsLaidOut(const char* kind) {
  AppStage stage;
  for (int i = 1; i <= kRows; ++i) {
    ASSERT_EQ(stage.Pushctl({"post", kind, "--app", std::to_string(2000 + i), "--friend", "300101", "--time",
                             std::to_string(1700000000 + i)}),
              0);
  }
  stage.Start();
  PageWindow<Page> w;
  ASSERT_TRUE(w.page.Init(w.stack.Get()));
  stage.Turn();  // the my-share page loads on its timer
  GFPaintPending();
  const auto rows = w.page.Rows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
  auto* last = rows.back();
  ASSERT_FALSE(last->PartsMade());
  const LONG height = last->Height();
  last->RefreshTimeTexts(1700000000 + kRows + 10);

  const auto placed = last->Parts();
  EXPECT_FALSE(last->PartsMade()) << "placing makes no parts";
  EXPECT_GT(RectWidth(placed.time), 0);
  EXPECT_GT(RectWidth(placed.link), 0);
  last->Refresh();
  const auto& laidOut = last->Parts();
  for (auto [got, want] : {std::pair{placed.time, laidOut.time}, std::pair{placed.appName, laidOut.appName},
                           std::pair{placed.link, laidOut.link}}) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }
  EXPECT_EQ(last->Height(), height);
}

TEST(RowsInView, ShareAndMyShareRowsPlaceWhatTheyDrawWhenAskedAsAFullLayoutDoes) {
  ExpectInChild([] { ExpectUnseenRowPlacedAsLaidOut<ShareMsgPage>("share"); });
  ExpectInChild([] { ExpectUnseenRowPlacedAsLaidOut<MyShareMsgPage>("myshare"); });
}

}  // namespace
