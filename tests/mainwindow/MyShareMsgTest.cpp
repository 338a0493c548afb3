// The my-shares tab: the row's friends and their tooltips, its own picture
// kept through a refresh, and the page's timed load, its replacement by
// description and its removals.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <zelvo/groundwork/UtilConvert.h>

#include "AppStage.h"
#include "lists/MyShareMsgPage.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Row tests build a message from records in memory and look at what the row painted, while page
// tests post to the store and watch which rows appear, are replaced or go. MakeMyShare and
// RowInWindow serve the first group, PostMyShare and PageInWindow the second. Times are counted
// from this fixed moment, so ages and order do not depend on when the tests run. A row's paint
// record changes with painting, and a page's rows with the timer or a handled notice, so those
// steps come before the checks.
constexpr DWORD kNow = 1700000000;

// Friends get ids from 300101 upwards. One without an entry in times shared an hour before kNow,
// so a short or empty list is allowed. The group points into a local vector, so its records can be
// read during Build but not after this function returns.
std::unique_ptr<MyShareMsg> MakeMyShare(std::size_t friends, DWORD kind = 1, const std::string& picture = "",
                                        std::vector<DWORD> times = {}) {
  std::vector<MyShareItemRecord> items(friends);
  for (std::size_t i = 0; i < friends; ++i) {
    items[i].time = i < times.size() ? times[i] : kNow - 3600;
    items[i].friendId = 300101 + static_cast<DWORD>(i);
    // The record fields are fixed arrays; snprintf cuts a longer text to fit and still ends it
    // with a zero.
    std::snprintf(items[i].words, sizeof items[i].words, "words %zu", i);
    std::snprintf(items[i].pictureUrl, sizeof items[i].pictureUrl, "%s", picture.c_str());
    std::snprintf(items[i].description, sizeof items[i].description, "album");
  }
  MsgGroupRecord group{};
  group.word1 = kind;
  // App 2004 is the id that the picture test later puts into the world and passes to OnUpdated.
  group.word2 = 2004;
  group.itemCount = static_cast<DWORD>(items.size());
  group.items = items.data();
  auto msg = std::make_unique<MyShareMsg>();
  msg->Build(&group);
  return msg;
}

// A shown window at (100, 50) with a 591-wide row at its top left, painted.
struct RowInWindow {
  ComPtr<IGFWin> window;
  ComPtr<MyShareMsgItemCtrl> row;
  explicit RowInWindow(std::unique_ptr<MyShareMsg> msg) {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{100, 50, 100 + 640, 50 + 400};
    window->SetRect(&r);
    window->Show(GF_SW_SHOW);
    row = MakeComObject<MyShareMsgItemCtrl>();
    row->SetMsg(std::move(msg));
    // The height of 10 is a placeholder: the row works out its own height from its content, as the
    // size checks in the friends test show.
    const RECT rowRect{0, 0, 591, 10};
    row->SetRect(&rowRect);
    EXPECT_EQ(row->Create(window.Get(), 0), S_OK);
    // LastPaint and the parts are read straight after construction, so the first paint has to
    // happen here.
    GFPaintPending();
  }
  ~RowInWindow() {
    if (window) window->Destroy();
  }
  // Takes a point in the window and adds the window's origin, so (10, 10) is injected as (110,
  // 60). Painting afterwards brings LastPaint up to date with the new hover state.
  void Move(POINT p) {
    GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, 100 + p.x, 50 + p.y, 0);
    GFPaintPending();
  }
};

struct FriendsCase {
  const char* name;
  std::size_t friends;
  bool moreFriends;
};

class MyShareMsgItemCtrlFriends : public ::testing::TestWithParam<FriendsCase> {};

TEST_P(MyShareMsgItemCtrlFriends, DrawsTheLabelTheAvatarsAndTheMoreLabelWhenFull) {
  const FriendsCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    RowInWindow row(MakeMyShare(c.friends));
    const auto& painted = row.row->LastPaint();
    EXPECT_TRUE(painted.label);
    ASSERT_EQ(painted.avatars.size(), c.friends);
    // Avatars stand 38 apart from 110 on, so with eight friends the last one starts at 110 + 38 *
    // 7 = 376, left of the more label at 414.
    for (std::size_t i = 0; i < c.friends; ++i) EXPECT_EQ(painted.avatars[i].second.left, 110 + 38 * static_cast<LONG>(i));
    // A label that was not drawn leaves its rectangle at zero, hence the 0 for three friends.
    EXPECT_EQ(painted.moreFriends.left, c.moreFriends ? 414 : 0);
    // The friends' strip hangs below content of varying height, so its label and the row's bottom
    // are checked relative to y: 11 and 72 below it.
    const LONG y = row.row->Parts().y;
    EXPECT_EQ(row.row->Parts().label.top, y + 11);
    EXPECT_EQ(row.row->Height(), y + 72);
    SIZE size{};
    row.row->GetSize(&size);
    EXPECT_EQ(size.cx, 591);
    EXPECT_EQ(size.cy, y + 72);
  });
}

INSTANTIATE_TEST_SUITE_P(MyShare, MyShareMsgItemCtrlFriends,
                         ::testing::Values(FriendsCase{"Three", 3, false}, FriendsCase{"Eight", 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MyShareMsgItemCtrl, AvatarTooltipSaysWhenAndTheHotSquareSitsOnePixelHigher) {
  ExpectInChild([] {
    setenv("LANG", "zh_CN.UTF-8", 1);
    AppStage stage;
    // With the clock held at kNow, the second friend's 180 seconds come out as exactly 3 minutes
    // and the first friend's 0 as just now.
    ZelvoState::SetClockEpoch(kNow);
    stage.Start();
    RowInWindow row(MakeMyShare(2, 1, "", {kNow, kNow - 180}));
    const RECT first = row.row->AvatarSquare(0);
    row.Move({first.left + 2, first.top - 1});
    EXPECT_EQ(row.row->HoveredIndex(), 0) << "one pixel above the drawn square";
    EXPECT_EQ(row.row->Tooltip(), u"刚刚分享过该应用给(300101):\nwords 0");
    const RECT second = row.row->AvatarSquare(1);
    row.Move({second.left + 2, second.top + 2});
    EXPECT_EQ(row.row->HoveredIndex(), 1);
    EXPECT_EQ(row.row->Tooltip(), u"3分钟前分享过该应用给(300102):\nwords 1");
    ASSERT_EQ(row.row->LastPaint().avatars.size(), 2u);
    // The hovered avatar is drawn 34 wide instead of the resting 28, so the painted rectangle
    // tells whether the hover reached the drawing.
    EXPECT_EQ(RectWidth(row.row->LastPaint().avatars[1].second), 34);
    // Straight into the app icon: the avatar shrinks back.
    row.Move({10, 10});
    EXPECT_EQ(row.row->HoveredIndex(), -1);
    EXPECT_EQ(RectWidth(row.row->LastPaint().avatars[1].second), 28);
  });
}

TEST(MyShareMsgItemCtrl, OwnPictureSurvivesTheRefreshThatFollowsIt) {
  ExpectInChild([] {
    AppStage stage;
    // Moves the user's data folder into the stage's root before the application starts, so the
    // test leaves the real one alone.
    setenv("XDG_DATA_HOME", stage.Root().Path().c_str(), 1);
    stage.Start();
    LoopbackHttpServer server;
    const std::string png = (stage.Root().AppFolder() / "Bundle" / "Res" / "icon_default_48X48.png").string();
    // The handler captures the path by value, because it runs later, whenever the row's request
    // arrives.
    server.Add("/spring", [png](int fd) {
      std::ifstream in(png, std::ios::binary);
      const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, body));
    });
    // The world knows the app, so its logo would be there to take the picture's place.
    ZelvoState::AppInfo app;
    app.id = 2004;
    app.icon48 = "Data/AppIcons/2004_48.png";
    ASSERT_TRUE(ZelvoState::SharedWorld()->PutApp(app));
    RowInWindow row(MakeMyShare(1, 2, server.Url("/spring")));
    // Runs the loop until no transfer is in flight. The cap of 400 turns keeps a stalled download
    // from hanging the test.
    for (int turn = 0; turn < 400 && Download::Instance().TransfersInFlight() > 0; ++turn) {
      KVRunLoop::Instance().RunOnce(50);
    }
    stage.Turn();
    const std::u16string picture = *Download::Instance().CachedFile(Util::Convert::Utf8ToUtf16(server.Url("/spring")));
    EXPECT_EQ(row.row->Msg()->AppIconPath(), picture);
    EXPECT_EQ(RectHeight(row.row->Parts().appIcon), 80);
    // Calls the row's update directly for its own app, the moment at which a logo could take over
    // the icon.
    row.row->OnUpdated(2004, true);
    EXPECT_EQ(row.row->Msg()->AppIconPath(), picture) << "the app's logo does not replace the picture";
  });
}

// Holds a page on a stack in a shown window but does not call Init, so each test decides when
// loading begins.
struct PageInWindow {
  ComPtr<IGFWin> window;
  ComPtr<IGFElement> stack;
  std::unique_ptr<MyShareMsgPage> page = std::make_unique<MyShareMsgPage>();
  PageInWindow() {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{0, 0, 620, 500};
    window->SetRect(&r);
    stack = MakeGF<IGFElement>(CLSID_GFStack);
    const RECT s{0, 0, 608, 500};
    stack->SetRect(&s);
    stack->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
  }
  ~PageInWindow() {
    // Members would be destroyed after this body, so the page is released by hand while the window
    // and stack its rows live in still exist.
    page.reset();
    window->Destroy();
  }
  // Lists the rows in page order as app/description, so one comparison covers which rows exist and
  // where they stand; an app share without description reads "2003/".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (MyShareMsgItemCtrl* row : page->Rows()) {
      rows.push_back(std::to_string(row->Msg()->AppId()) + "/" + Util::Convert::Utf16ToUtf8(row->Msg()->Description()));
    }
    return rows;
  }
};

// Goes through the push tool, so the notice takes the same way as a real one. A failed ASSERT
// returns from this helper while the calling test goes on.
void PostMyShare(const AppStage& stage, DWORD app, DWORD kind, DWORD time, const std::string& description) {
  ASSERT_EQ(stage.Pushctl({"post", "myshare", "--app", std::to_string(app), "--friend", "300101", "--share-kind",
                           std::to_string(kind), "--time", std::to_string(time), "--desc", description}),
            0);
}

TEST(MyShareMsgPage, LoadsOnItsTimerAndARowMadeInTheUpdateLaysOutOnceSized) {
  ExpectInChild([] {
    AppStage stage;
    PostMyShare(stage, 2003, 1, kNow, "");
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page->Init(w.stack.Get()));
    EXPECT_TRUE(w.page->Rows().empty()) << "nothing before the timer";
    // Moves the loop's clock forward by the page's own delay instead of waiting for real time to
    // pass.
    KVRunLoop::Instance().AdvanceClock(MyShareMsgPage::kLoadDelayMs);
    ASSERT_EQ(w.page->Rows().size(), 1u);
    GFPaintPending();
    stage.Turn();
    MyShareMsgItemCtrl* row = w.page->Rows().front();
    EXPECT_GT(row->Height(), 0);
    SIZE size{};
    row->GetSize(&size);
    EXPECT_GT(size.cx, 0);
    // The height known to the row and the height given to the element must agree, or the stack
    // would place the rows below it wrongly.
    EXPECT_EQ(size.cy, row->Height());
    EXPECT_TRUE(stage.Reported("0x8001c49"));
  });
}

TEST(MyShareMsgPage, PageGoneBeforeItsTimerLoadsNothing) {
  ExpectInChild([] {
    AppStage stage;
    PostMyShare(stage, 2003, 1, kNow, "");
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page->Init(w.stack.Get()));
    w.page.reset();
    // Ten is beyond the load delay, since an advance of 1 is enough to load the rows in the next
    // test. A timer still alive after the page would therefore fire here.
    KVRunLoop::Instance().AdvanceClock(10);
    EXPECT_EQ(w.stack->GetChildCount(), 0);
  });
}

TEST(MyShareMsgPage, PictureSharesGoByDescriptionOrFirstTimeAndAppSharesByApp) {
  ExpectInChild([] {
    AppStage stage;
    PostMyShare(stage, 2007, 2, kNow - 300, "spring");
    PostMyShare(stage, 2007, 2, kNow - 200, "autumn");
    PostMyShare(stage, 2003, 1, kNow - 100, "");
    stage.Start();
    PageInWindow w;
    ASSERT_TRUE(w.page->Init(w.stack.Get()));
    KVRunLoop::Instance().AdvanceClock(1);
    // The two shares of app 2007 stay apart because their descriptions differ.
    ASSERT_EQ(w.page->Rows().size(), 3u);

    PostMyShare(stage, 2007, 2, kNow, "spring");
    stage.Turn();
    // The new spring share carries the latest time and so leads; 2003 at kNow - 100 and autumn at
    // kNow - 200 follow, newest first.
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2007/spring", "2003/", "2007/autumn"}))
        << "the spring row replaced, the autumn one kept";

    // Hands the page a removal command directly. The store keeps its messages, so the rows go
    // because of what the command names.
    const auto removal = [&](DWORD app, DWORD kind, DWORD third) {
      const PushCommand command{ToNumber(PushKindBit::MyShare), ToNumber(PushEventBit::Removed), app, kind, third, 0};
      w.page->OnPushCommand(&command);
    };
    removal(2003, 1, 12345);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2007/spring", "2007/autumn"})) << "kind 1 whatever the key";
    removal(2007, 2, 0);
    EXPECT_EQ(w.page->Rows().size(), 2u) << "no key and no time name nothing";
    // This is the time at which the autumn share was posted, so it picks that row out of the two
    // left for app 2007.
    removal(2007, 2, kNow - 200);
    EXPECT_EQ(w.Rows(), (std::vector<std::string>{"2007/spring"})) << "by the first friend's time";
  });
}

}  // namespace
