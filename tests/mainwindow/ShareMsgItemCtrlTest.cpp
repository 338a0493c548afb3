// The share row: its layout numbers, the friends' strip and its hover, the
// friend page, the button (open with the share's parameter, or install with
// the fly-in), a picture of its own fetched from a web server, and avatars
// composed once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "AppStage.h"
#include "lists/ShareMsgItemCtrl.h"
#include "support/LoopbackHttpServer.h"

namespace {

// Friend id first, then words and parameter, so {300101} alone is a sharer who says "hi" and
// {300101, "hi", "level=3"} adds a launch parameter.
struct Sharer {
  DWORD friendId;
  std::string words = "hi";
  std::string param;
};

// The tests fill this with designated initializers, which must name the fields in the order
// declared here.
struct ShareContent {
  DWORD appId = 2001;
  DWORD shareKind = 1;
  // In the store's order: the last one is the row's first entry.
  std::vector<Sharer> sharers{{300101}};
  // Copied into every item of the share, not just into one.
  std::string pictureUrl;
};

std::unique_ptr<ShareMsg> MakeShare(const ShareContent& content) {
  std::vector<ShareItemRecord> items(content.sharers.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Each item is one second later than the one before, so the last item is the newest: two
    // sharers get 1700000000 and 1700000001. The matching test at the end relies on these times.
    items[i].time = 1700000000 + static_cast<DWORD>(i);
    items[i].friendId = content.sharers[i].friendId;
    // snprintf cuts text that is too long for the record's field and still ends it with a zero;
    // the "%s" keeps percent signs in the text from being read as formats.
    std::snprintf(items[i].words, sizeof items[i].words, "%s", content.sharers[i].words.c_str());
    std::snprintf(items[i].shareParam, sizeof items[i].shareParam, "%s", content.sharers[i].param.c_str());
    std::snprintf(items[i].pictureUrl, sizeof items[i].pictureUrl, "%s", content.pictureUrl.c_str());
    std::snprintf(items[i].appName, sizeof items[i].appName, "Shared app");
  }
  MsgGroupRecord group{};
  group.word1 = content.shareKind;
  group.word2 = content.appId;
  group.itemCount = static_cast<DWORD>(items.size());
  // The group points into the local vector, so Build has to run before this function returns.
  group.items = items.data();
  auto msg = std::make_unique<ShareMsg>();
  msg->Build(&group);
  return msg;
}

// Ids count up from 300101 in the store's order, which the row shows in reverse: of Friends(4),
// 300104 is entry 0 and 300101 is entry 3.
std::vector<Sharer> Friends(std::size_t count) {
  std::vector<Sharer> sharers;
  for (std::size_t i = 0; i < count; ++i) sharers.push_back({static_cast<DWORD>(300101 + i)});
  return sharers;
}

// The key is separate from the id, so a test can tell which of the two the row passed on. A failed
// ASSERT leaves only this helper; the calling test goes on.
void PutFriend(DWORD id, DWORD key, const std::string& name) {
  ZelvoState::FriendInfo person;
  person.id = id;
  person.key = key;
  person.nickname = name;
  ASSERT_TRUE(ZelvoState::SharedWorld()->PutFriend(person));
}

// A shown window at (100, 50) holding one row at its top left, painted.
struct RowInWindow {
  ComPtr<IGFWin> window;
  ComPtr<ShareMsgItemCtrl> row;
  explicit RowInWindow(const ShareContent& content, HRESULT created = S_OK) {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    // The window is wider than the row by a scroll bar, so the row's full width fits beside one.
    const RECT r{100, 50, 100 + kRowWidth + GF_SCROLLBAR_WIDTH, 50 + 600};
    window->SetRect(&r);
    window->Show(GF_SW_SHOW);
    row = MakeComObject<ShareMsgItemCtrl>();
    row->SetMsg(MakeShare(content));
    EXPECT_EQ(row->Create(window.Get(), 0), created);
    // LastPaint, the avatars and the hover squares can only be checked after a paint, so the
    // constructor ends with one.
    GFPaintPending();
  }
  ~RowInWindow() {
    // Runs before the members are released, so the row's window is gone before the row's last
    // reference here is.
    if (window) window->Destroy();
  }
  // Takes a point in the row's coordinates. The row sits at the window's top left, so adding the
  // window's position (100, 50) is enough: {20, 20} is injected at (120, 70). The paint afterwards
  // brings LastPaint up to date with the hover.
  void Move(POINT p) {
    GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, 100 + p.x, 50 + p.y, 0);
    GFPaintPending();
  }
  void Click(POINT p) {
    // The pointer moves there first, as a real mouse would, so the hover is settled before the
    // button goes down.
    Move(p);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONDOWN, 100 + p.x, 50 + p.y, 0);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONUP, 100 + p.x, 50 + p.y, 0);
  }
  void ClickActionButton() {
    RECT button{};
    // Read at the time of the click, since the button's place depends on the row's layout.
    // ActionButton also makes the button if it is not there yet.
    row->ActionButton()->GetRect(&button);
    Click({(button.left + button.right) / 2, (button.top + button.bottom) / 2});
  }
};

// Two pixels in from the corner, clear of the edge.
POINT Inside(const RECT& r) {
  return POINT{r.left + 2, r.top + 2};
}

RECT RectOf(IGFElement* e) {
  RECT r{};
  e->GetRect(&r);
  return r;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  if (got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom) {
    return ::testing::AssertionSuccess();
  }
  // Prints both rectangles, which a bare comparison of RECTs could not do.
  return ::testing::AssertionFailure()
         << "(" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom << ") instead of ("
         << want.left << ", " << want.top << ", " << want.right << ", " << want.bottom << ")";
}

// Looks for the part in each line since the journal was last cleared, so a test that cares about
// one action clears the journal before it.
bool JournalHas(const std::string& part) {
  for (const std::string& line : ZelvoState::PlatformJournal::Instance().Lines()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(ShareMsgItemCtrl, TwoLinesOfWordsPlaceTheAppBlockAndOneSharerLeavesNoStrip) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    GFSetFixedMetrics(6, 15);
    // 591 - 80 - 50 = 461 pixels a line: 100 characters of 6 take two lines.
    RowInWindow row({.sharers = {{300101, std::string(100, 'w')}}});
    const auto& p = row.row->Parts();
    // 461 / 6 gives 76 letters a line, so 100 letters need two lines: 23 + 2 * 15 = 53.
    EXPECT_EQ(p.words.top, 23);
    EXPECT_EQ(p.words.bottom, 53);
    // The app block starts 25 below the words, 53 + 25 = 78, and the 48 pixel icon ends at 126.
    EXPECT_EQ(p.appIcon.top, 78);
    EXPECT_EQ(p.appIcon.bottom, 126);
    EXPECT_EQ(p.appName.top, 78);
    EXPECT_EQ(p.appName.bottom, 93);
    const RECT button = RectOf(row.row->ActionButton());
    // 20 pixels in from the row's right edge at 591.
    EXPECT_EQ(button.right, 571);
    EXPECT_EQ(button.top, 78);
    EXPECT_EQ(p.link.right, button.left - 8);
    EXPECT_EQ(p.bubble.top, 53);
    EXPECT_EQ(p.separator.top, p.bubble.bottom + 12);
    // Without a strip the row ends 29 below the bubble; the strip test expects 40 + 25 there
    // instead.
    EXPECT_EQ(row.row->Height(), p.bubble.bottom + 29);
    EXPECT_TRUE(row.row->LastPaint().strip.empty());
  });
}

struct StripCase {
  const char* name;
  // Counts the first sharer too, whose avatar stands outside the strip: five sharers leave entries
  // 1 to 4 for it.
  std::size_t sharers;
  std::vector<std::size_t> drawn;  // the strip's entries, left to right
  bool moreLabel;
  std::size_t withoutAvatar = 0;   // an entry whose friend has no avatar (0: none)
};

class ShareMsgItemCtrlStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(ShareMsgItemCtrlStrip, DrawsTheOtherSharersAndTheMoreLabelWhenFull) {
  const StripCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    // With five sharers and withoutAvatar 2, the index is 5 - 1 - 2 = 2, so the third sharer in
    // the store's order loses its friend id and becomes entry 2 of the row.
    std::vector<Sharer> sharers = Friends(c.sharers);
    // Entry i is the i-th sharer from the end of the store's order.
    if (c.withoutAvatar) sharers[c.sharers - 1 - c.withoutAvatar].friendId = 0;
    RowInWindow row({.sharers = sharers});
    std::vector<std::size_t> drawn;
    for (const auto& [entry, square] : row.row->LastPaint().strip) {
      drawn.push_back(entry);
      EXPECT_TRUE(SameRect(square, row.row->StripSquare(entry)));
      // The place follows the entry's number, not its turn in the drawing: entry 3 is at 122 + 38
      // * 2 = 198 even when entry 2 has no avatar, so a gap stays.
      EXPECT_EQ(square.left, 122 + 38 * static_cast<LONG>(entry - 1));
    }
    EXPECT_EQ(drawn, c.drawn);
    // Expected with ten strip entries, although all ten are drawn and none is left over.
    EXPECT_EQ(row.row->LastPaint().moreLabel, c.moreLabel);
    const auto& p = row.row->Parts();
    EXPECT_EQ(row.row->Height(), p.bubble.bottom + 40 + 25);
  });
}

INSTANTIATE_TEST_SUITE_P(
    ShareMsg, ShareMsgItemCtrlStrip,
    ::testing::Values(StripCase{"Five", 5, {1, 2, 3, 4}, false},
                      StripCase{"Eleven", 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
                      StripCase{"OneWithoutAvatar", 5, {1, 3, 4}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShareMsgItemCtrl, HoveringAStripAvatarEnlargesOnlyItAndNamesItsSharer) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    PutFriend(300102, 7002, "Alice");
    std::vector<Sharer> sharers = Friends(4);
    // Index 1 of four is entry 4 - 1 - 1 = 2, and its id is 300102, the friend named Alice above.
    sharers[1].words = "try this";  // entry 2
    RowInWindow row({.sharers = sharers});
    row.Move(Inside(row.row->StripSquare(2)));
    EXPECT_EQ(row.row->HoveredIndex(), 2);
    EXPECT_EQ(row.row->Tooltip(), u"Alice:\ntry this");
    for (const auto& [entry, square] : row.row->LastPaint().strip) {
      // Only the hovered entry grows, from 28 to 34; the others keep their size.
      const LONG side = entry == 2 ? 34 : 28;
      EXPECT_EQ(square.right - square.left, side) << "entry " << entry;
      EXPECT_EQ(square.bottom - square.top, side) << "entry " << entry;
    }
    // Straight into the app icon: the avatar shrinks back.
    row.Move(Inside(row.row->Parts().appIcon));
    EXPECT_EQ(row.row->HoveredIndex(), -1);
    // The tooltip changes with the hover, so no trace of the sharer's words may remain over the
    // icon.
    EXPECT_EQ(row.row->Tooltip(), LoadText(u"MSG_CENTER_APP_DETAIL_TIPS"));
    for (const auto& [entry, square] : row.row->LastPaint().strip) EXPECT_EQ(square.right - square.left, 28);
  });
}

TEST(ShareMsgItemCtrl, AvatarsAreComposedOnceAndAgainAfterTheFriendsChange) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInWindow row({.sharers = Friends(3)});
    // The first avatar at 40 and two strip avatars at 28.
    EXPECT_EQ(row.row->Avatars().Count(), 3u);
    for (int i = 0; i < 3; ++i) {
      // Without this the row has nothing to repaint, and the loop would prove nothing about
      // composing.
      row.row->Invalidate(nullptr);
      GFPaintPending();
    }
    EXPECT_EQ(row.row->Avatars().Count(), 3u) << "painting again composes nothing";
    // Tells the row that its friends changed. Had the old avatars been kept beside the new ones,
    // the count would rise above 3.
    row.row->OnDataCenterNotice(1, 300101);
    GFPaintPending();
    EXPECT_EQ(row.row->Avatars().Count(), 3u) << "the new avatars replace the old ones";
  });
}

// Friends without details show the first head picture: one composition at
// each size, kept for the rows of later windows until the file changes (seen
// from the next turn of the loop).
TEST(ShareMsgItemCtrl, AvatarsOfAHeadPictureAreComposedOnceUntilTheFileChanges) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    const std::filesystem::path head = stage.Root().Path() / "Data" / "Head";
    const std::filesystem::path pictures = stage.Root().AppFolder() / "Bundle" / "Res";
    std::filesystem::create_directories(head);
    std::filesystem::copy_file(pictures / "line_1.png", head / "1.png");
    // A turn of the loop lets the new picture file be noticed before the first row asks for it.
    KVRunLoop::Instance().RunOnce(0);
    // The counter is shared by all rows in the process, so the test looks only at the growth since
    // this point.
    const std::size_t before = ComposedAvatars::Compositions();
    auto composed = [&] { return ComposedAvatars::Compositions() - before; };
    {
      RowInWindow row({.sharers = Friends(3)});
      // Count is what this row holds, while composed() is what was really made: three avatars need
      // only two compositions, because both strip avatars share the one at 28.
      EXPECT_EQ(row.row->Avatars().Count(), 3u);
      EXPECT_EQ(composed(), 2u) << "the first avatar at 40, the strip's two at 28";
    }
    {
      RowInWindow row({.sharers = Friends(3)});
      EXPECT_EQ(row.row->Avatars().Count(), 3u);
      EXPECT_EQ(composed(), 2u) << "another window's row composes nothing";
    }
    // No turn of the loop runs between this write and the next row, so that row still gets the
    // kept compositions.
    std::filesystem::copy_file(pictures / "btn_open_normal.png", head / "1.png",
                               std::filesystem::copy_options::overwrite_existing);
    {
      RowInWindow row({.sharers = Friends(3)});
      EXPECT_EQ(composed(), 2u) << "a file rewritten in this turn counts from the next";
    }
    KVRunLoop::Instance().RunOnce(0);
    {
      RowInWindow row({.sharers = Friends(3)});
      // The two earlier compositions plus one at 40 and one at 28.
      EXPECT_EQ(composed(), 4u) << "the rewritten picture is composed anew at both sizes";
    }
  });
}

TEST(ShareMsgItemCtrl, FirstAvatarOpensTheSharersPageByItsDetailWord) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    PutFriend(300104, 1234, "Tom");
    RowInWindow row({.sharers = {{300104}}});
    // A point within the first avatar, at the row's top left.
    row.Click({20, 20});
    const std::vector<std::string> runs = stage.Calls("RunApp");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NE(runs[0].find("200000020"), std::string::npos);
    // The key 1234 is passed, not the friend id 300104. The closing quote in the searched text
    // makes sure that nothing follows the key.
    EXPECT_NE(runs[0].find("\"zelvo_appstoreparam=1234\""), std::string::npos) << runs[0];
    EXPECT_TRUE(stage.Reported("0x8001eb5"));
  });
}

TEST(ShareMsgItemCtrl, ShareWithoutFriendsFailsToCreateAndIgnoresClicks) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ComPtr<ShareMsgItemCtrl> row = MakeComObject<ShareMsgItemCtrl>();
    // A message that was never built has no friend entries, so the row has no first sharer to lay
    // out or to open a page for.
    row->SetMsg(std::make_unique<ShareMsg>());
    ComPtr<IGFElement> parent = MakeGF<IGFElement>(CLSID_GFGenericControl);
    EXPECT_EQ(row->Create(parent.Get(), 0), E_FAIL);
    // Called directly, because a row whose Create failed gets no pointer input from a window.
    row->OnClickAt({20, 20});
    EXPECT_TRUE(stage.Calls("RunApp").empty());
    // 1 is the answer for no match; a kind two question must not look for a first sharer's time
    // here.
    EXPECT_EQ(row->MatchMsg(0, 2, 5), 1u);
  });
}

struct OpenCase {
  const char* name;
  const char* param;
  const char* launched;  // a part of the launch text
  // Whether the launch text has a pushParam part at all; an empty share parameter leaves it out.
  bool pushParam;
};

class ShareMsgItemCtrlOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ShareMsgItemCtrlOpen, InstalledAppStartsWithTheSharesParameter) {
  const OpenCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    // Set before the row is made, because the button's text depends on whether the app is
    // installed.
    ZelvoState::PlatformJournal::Instance().SetAnswer("ZVCheckAppInstalled", 1);
    RowInWindow row({.appId = 2003, .sharers = {{300101, "hi", c.param}}});
    LPCWSTR text = nullptr;
    row.row->ActionButton()->GetText(&text);
    EXPECT_EQ(std::u16string(text ? text : u""), LoadText(u"MSG_CENTER_APP_OPEN"));
    // Drops the lines written while the row was made, so the checks below see only what the click
    // did.
    ZelvoState::PlatformJournal::Instance().Clear();
    row.ClickActionButton();
    EXPECT_EQ(stage.Calls("APPClickReport").size(), 1u);
    EXPECT_TRUE(JournalHas("ZCRunApp app=2003"));
    EXPECT_TRUE(JournalHas(c.launched));
    EXPECT_EQ(JournalHas("pushParam="), c.pushParam);
    EXPECT_TRUE(JournalHas("startSource=msg_center_share"));
  });
}

INSTANTIATE_TEST_SUITE_P(ShareMsg, ShareMsgItemCtrlOpen,
                         ::testing::Values(OpenCase{"WithParameter", "level=3", "&pushParam=level=3", true},
                                           OpenCase{"EmptyParameter", "", "mode=app", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShareMsgItemCtrl, InstallAcceptedThenFailedShowsTheBoxOnceAndTheButtonAgain) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    stage.AnswerDesk(0, 1);
    RowInWindow row({.appId = 2010});
    row.ClickActionButton();
    EXPECT_TRUE(stage.Reported("0x8001c43"));
    ASSERT_EQ(stage.DeskCalls().animationCalls, 1);
    // The fly-in wants screen coordinates while Parts() counts from the row's corner, so the row's
    // screen position is added to each side of the icon.
    RECT screen{};
    row.row->GetScreenRect(&screen);
    const RECT icon = row.row->Parts().appIcon;
    const LONG* fly = stage.DeskCalls().animationRect;
    EXPECT_TRUE(SameRect(RECT{fly[0], fly[1], fly[2], fly[3]},
                         {screen.left + icon.left, screen.top + icon.top, screen.left + icon.right,
                          screen.top + icon.bottom}));
    EXPECT_TRUE(row.row->Installing());
    EXPECT_NE(row.row->LoadingAnimation(), nullptr);
    EXPECT_FALSE(row.row->ActionButton()->IsVisible());

    // The same failure comes twice. The first ends the install and shows the box; the second finds
    // no install running and must not show another.
    for (int i = 0; i < 2; ++i) {
      stage.Host().SendEvent(u"AppInstall", {PacketField::U32(2010), PacketField::U32(AppStage::kAppId),
                                             PacketField::Bool(false)});
    }
    EXPECT_EQ(stage.DeskCalls().boxCalls, 1);
    EXPECT_EQ(stage.DeskCalls().boxStyle, 0x30u);
    EXPECT_FALSE(row.row->Installing());
    EXPECT_EQ(row.row->LoadingAnimation(), nullptr);
    EXPECT_TRUE(row.row->ActionButton()->IsVisible());
  });
}

TEST(ShareMsgItemCtrl, PictureOfItsOwnFromAWebServerTakesTheTallIconArea) {
  ExpectInChild([] {
    AppStage stage;
    // Set before the stage starts, so that user data goes to the test's own folder.
    setenv("XDG_DATA_HOME", stage.Root().Path().c_str(), 1);
    stage.Start();
    LoopbackHttpServer server;
    const std::string png = (stage.Root().AppFolder() / "Bundle" / "Res" / "icon_default_48X48.png").string();
    // The path is captured by value and the file is read when a request comes in, which is after
    // this statement is done.
    server.Add("/picture", [png](int fd) {
      std::ifstream in(png, std::ios::binary);
      const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, body));
    });
    RowInWindow row({.shareKind = 2, .pictureUrl = server.Url("/picture")});
    // Until the picture has arrived the row keeps the 48 pixel icon area.
    EXPECT_EQ(row.row->Parts().appIcon.right - row.row->Parts().appIcon.left, 48);
    // The turns bound the wait; the transfer's end is what the loop waits for.
    for (int turn = 0; turn < 400 && Download::Instance().TransfersInFlight() > 0; ++turn) {
      KVRunLoop::Instance().RunOnce(50);
    }
    // The transfer's end is not yet the row's new layout; another turn lets the row take the
    // picture up.
    stage.Turn();
    const RECT icon = row.row->Parts().appIcon;
    EXPECT_EQ(icon.right - icon.left, 60);
    EXPECT_EQ(icon.bottom - icon.top, 80);
    EXPECT_TRUE(row.row->Msg()->IconRefreshed());
    // The cache is asked by the same address in UTF-16, and the row must show that very file.
    EXPECT_EQ(Download::Instance().CachedFile(Util::Convert::Utf8ToUtf16(server.Url("/picture"))),
              row.row->Msg()->AppIconPath());
  });
}

TEST(ShareMsgItemCtrl, MatchesKindOneByAppAndKindTwoByItsFirstSharersTime) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    // The first entry is the last item: time 1700000001.
    RowInWindow kindOne({.appId = 2001, .sharers = Friends(2)});
    RowInWindow kindTwo({.appId = 2007, .shareKind = 2, .sharers = Friends(2)});
    struct Case {
      ShareMsgItemCtrl* row;
      DWORD app, kind, third;
      // 0 for a match, 1 for none.
      HRESULT match;
    };
    // Kind one ignores the third number, so 0 and 99 both match. Kind two needs the first entry's
    // time, 1700000001; the other sharer's 1700000000 does not match, and neither does 0.
    for (const Case& c : {Case{kindOne.row.Get(), 2001, 1, 0, 0}, Case{kindOne.row.Get(), 2001, 1, 99, 0},
                          Case{kindOne.row.Get(), 2002, 1, 0, 1}, Case{kindOne.row.Get(), 2001, 2, 0, 1},
                          Case{kindTwo.row.Get(), 2007, 2, 1700000001, 0},
                          Case{kindTwo.row.Get(), 2007, 2, 1700000000, 1}, Case{kindTwo.row.Get(), 2007, 2, 0, 1}}) {
      EXPECT_EQ(c.row->MatchMsg(c.app, c.kind, c.third), c.match) << c.app << " " << c.kind << " " << c.third;
    }
  });
}

}  // namespace
