// The system row: its layout numbers, hover, clicks on the title and the app,
// and the install flow that the platform accepts and then reports failed.
#include <gtest/gtest.h>

#include <map>

#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/groundwork/UrlBase.h>

#include "AppStage.h"
#include "host/AppInfoObserverRegistry.h"
#include "host/DesktopHelper.h"
#include "lists/SystemMsgItemCtrl.h"
#include "model/TimeTextsRefresh.h"
#include "support/LoopbackHttpServer.h"

namespace {

// A text element whose size for some texts is set by the test, so that a
// layout can be given heights the fixed metrics cannot make (17 and 40, say).
class SizedText
    : public ComObject<SizedText, TGFCustomElement<IGFElement, IGFElement>, IGFCalcSizeSupporter> {
 public:
  // One table for all text elements, keyed by the exact text. A test fills it before it creates
  // the row, because the layout made then already asks for the sizes.
  static std::map<std::u16string, SIZE>& Sizes() {
    static std::map<std::u16string, SIZE> sizes;
    return sizes;
  }
  // Wraps a text element as the inner one, so that CalcSize can hand texts missing from the table
  // to its measuring.
  SizedText() {
    ComPtr<IUnknown> inner = MakeGF<IUnknown>(CLSID_GFText);
    AttachInner(inner.Get());
  }
  bool QueryExtraInterface(REFIID riid, void** object) override { return QueryChainInterface(riid, object); }
  // On entry size->cx is the width allowed, and a negative one sets no limit. A listed text is cut
  // to that width but keeps its listed height: {120, 40} asked for within 100 gives {100, 40},
  // with no wrapping. A null text is looked up as an empty one.
  HRESULT CalcSize(SIZE* size) override {
    LPCWSTR text = nullptr;
    GetText(&text);
    auto found = Sizes().find(text ? text : u"");
    if (found == Sizes().end()) return InnerCalcSize(size);
    SIZE wanted = found->second;
    if (size->cx >= 0) wanted.cx = std::min(wanted.cx, size->cx);
    *size = wanted;
    return S_OK;
  }
  // QueryInterface takes the reference the caller gets; the local pointer gives up its own on
  // return. If the interface is refused, the element therefore goes away with it.
  static HRESULT Make(REFCLSID, REFIID iid, void** object) {
    ComPtr<SizedText> text = MakeComObject<SizedText>();
    return text->QueryInterface(iid, object);
  }
};

// Has to run before the row is made, since it changes what later requests for a text element
// create.
void UseSizedText() {
  Util::Core::GetPlatformCore()->RegisterClassFactory(CLSID_GFText, SizedText::Make);
}

// The defaults make a plain text row. In the cases below subKind 2 gives an app row and 3 an app
// row with room for a picture, while actionKind chooses the button's words for an installed app.
struct RowContent {
  std::string title = "Notice";
  std::string body;
  DWORD subKind = 1;
  DWORD appId = 0;
  std::string link;
  DWORD actionKind = 1;
  std::u16string picturePath;
  std::string pictureUrl;
};

// Fills a zeroed record the way the store would hold it. snprintf cuts a text to its field and
// still ends it with a null, so a title of 1000 characters is allowed here; the "%s" keeps percent
// signs in a text from being read as formats.
std::unique_ptr<SystemMsg> MakeMsg(const RowContent& content) {
  SystemMsgRecord record{};
  record.msgId = 7;
  record.time = 1700000000;
  std::snprintf(record.title, sizeof record.title, "%s", content.title.c_str());
  std::snprintf(record.body, sizeof record.body, "%s", content.body.c_str());
  std::snprintf(record.linkUrl, sizeof record.linkUrl, "%s", content.link.c_str());
  std::snprintf(record.pictureUrl, sizeof record.pictureUrl, "%s", content.pictureUrl.c_str());
  record.appId = content.appId;
  record.subKind = content.subKind;
  record.actionKind = content.actionKind;
  auto msg = std::make_unique<SystemMsg>();
  msg->Build(&record);
  // Set for the cases whose picture is there from the start. With a pictureUrl alone the row
  // begins without a picture and has to fetch it.
  if (!content.picturePath.empty()) msg->SetPicturePath(content.picturePath);
  return msg;
}

// A shown window at (100, 50) holding one row at its top left; the row spans
// it left of the scroll bar's width, 591 wide.
struct RowInWindow {
  ComPtr<IGFWin> window;
  ComPtr<SystemMsgItemCtrl> row;
  explicit RowInWindow(const RowContent& content) {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{100, 50, 100 + kRowWidth + GF_SCROLLBAR_WIDTH, 50 + 400};
    window->SetRect(&r);
    window->Show(GF_SW_SHOW);
    row = MakeComObject<SystemMsgItemCtrl>();
    // The message comes before Create, which fails with E_FAIL on a row that has none.
    row->SetMsg(MakeMsg(content));
    EXPECT_EQ(row->Create(window.Get(), 0), S_OK);
  }
  // Destroys the window while the row is still referenced, so the row's memory outlasts its
  // removal from the window.
  ~RowInWindow() {
    if (window) window->Destroy();
  }
  // A point of the row, in row coordinates, as pointer input.
  void Move(LONG x, LONG y) { GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, 100 + x, 50 + y, 0); }
  // Moves to the point first, as a real pointer would, so the row is hovered before the button
  // goes down.
  void Click(LONG x, LONG y) {
    Move(x, y);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONDOWN, 100 + x, 50 + y, 0);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONUP, 100 + x, 50 + y, 0);
  }
  // Clicks the middle of the button. For {503, 25, 571, 47} that is (537, 36), to which Click adds
  // the window's position. The row must have an action button, so this is for app rows.
  void ClickActionButton() {
    RECT button{};
    row->ActionButton()->GetRect(&button);
    Click((button.left + button.right) / 2, (button.top + button.bottom) / 2);
  }
};

RECT RectOf(IGFElement* e) {
  RECT r{};
  e->GetRect(&r);
  return r;
}

// A line of the platform journal holds every part.
bool JournalHas(std::initializer_list<std::string> parts) {
  for (const std::string& line : ZelvoState::PlatformJournal::Instance().Lines()) {
    // The parts must all stand in the same line, in whatever order; parts spread over two lines do
    // not count.
    if (std::all_of(parts.begin(), parts.end(),
                    [&](const std::string& part) { return line.find(part) != std::string::npos; })) {
      return true;
    }
  }
  return false;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  // Gives an AssertionResult instead of a bool so that a failure prints both rectangles.
  if (got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << got.left << ", " << got.top << ", " << got.right << ", " << got.bottom << ") instead of ("
         << want.left << ", " << want.top << ", " << want.right << ", " << want.bottom << ")";
}

TEST(SystemMsgItemCtrl, TextRowTakesTheMeasuredTitleAndBody) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    UseSizedText();
    // From these sizes the layout follows: the title ends at 26 + 66 = 92, the body starts at 17 +
    // 8 = 25 and ends at 65, the separator stands 11 lower at 76, and the row ends 14 below the
    // separator's top, at 90.
    SizedText::Sizes()[u"Short title"] = SIZE{66, 17};
    SizedText::Sizes()[u"Body of forty pixels"] = SIZE{120, 40};
    SizedText::Sizes()[u"Tall title"] = SIZE{60, 80};
    RowInWindow plain({.title = "Short title", .body = "Body of forty pixels"});
    const auto& p = plain.row->Parts();
    EXPECT_TRUE(SameRect(p.systemIcon, {0, 0, 16, 16}));
    EXPECT_TRUE(SameRect(p.title, {26, 0, 92, 17}));
    EXPECT_TRUE(SameRect(p.body, {26, 25, 146, 65}));
    EXPECT_TRUE(SameRect(p.separator, {0, 76, 591, 77}));
    EXPECT_EQ(plain.row->Height(), 90);
    SIZE size{};
    plain.row->GetSize(&size);
    EXPECT_EQ(size, (SIZE{591, 90}));

    RowInWindow tall({.title = "Tall title", .body = "Body of forty pixels"});
    // The listed height of 80 is above the limit, so the title's area is cut to it.
    EXPECT_EQ(tall.row->Parts().title.bottom, SystemMsgItemCtrl::kTitleMaxHeight);
  });
}

TEST(SystemMsgItemCtrl, LongTitleIsMeasuredAgainWithinTheRoomLeft) {
  ExpectInChild([] {
    setenv("LANG", "en_US.UTF-8", 1);  // an English time text, wider than the room the title leaves
    AppStage stage;
    stage.Start();
    // 100 characters of 6 pixels do not fit in the room before the time.
    RowInWindow row({.title = std::string(100, 'x'), .body = "b"});
    // The title would be 600 pixels wide but starts at 26 and must end before 541, which leaves
    // less than 515. Measured again within that room it takes two lines of 17, so 34 high, and the
    // body moves down to 42.
    const LONG end = row.row->Parts().time.left - SystemMsgItemCtrl::kTitleGap;
    EXPECT_LT(end, 541);
    EXPECT_TRUE(SameRect(row.row->Parts().title, {26, 0, end, 34}));
    EXPECT_EQ(row.row->Parts().body.top, 34 + 8);
  });
}

TEST(SystemMsgItemCtrl, TitleEndsBeforeTheTimeAndTheDeleteButtonWhateverItsLength) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    struct {
      std::size_t length;
      LONG lines;  // of 17 pixels, at most 54 high
    } cases[] = {{1, 1}, {60, 1}, {100, 2}, {250, 3}, {1000, 3}};
    // At 6 pixels a character, 60 make 360 pixels and fit on one line, 100 need two and 250 need
    // three. Three lines are 51 high, within the limit of 54, and a title of 1000 characters gets
    // no more than those three.
    for (const auto& c : cases) {
      RowInWindow row({.title = std::string(c.length, 'x'), .body = "b"});
      const auto& p = row.row->Parts();
      // Both limits are checked because the delete button takes the time's place on hover, and the
      // title is not to run under either.
      EXPECT_LE(p.title.right, p.time.left - SystemMsgItemCtrl::kTitleGap) << c.length;
      EXPECT_LE(p.title.right, row.row->DeleteRect().left - SystemMsgItemCtrl::kTitleGap) << c.length;
      EXPECT_EQ(p.title.bottom, std::min<LONG>(17 * c.lines, SystemMsgItemCtrl::kTitleMaxHeight)) << c.length;
    }
  });
}

TEST(SystemMsgItemCtrl, TitleAloneLeavesNoEmptyLine) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInWindow alone({.title = "Title only"});
    RowInWindow withBody({.title = "Title and body", .body = "one line"});
    // Without a body the separator follows the title directly, at 28. With one line of body it
    // stands at 17 + 8 + 17 + 11 = 53, which is the difference of 25 checked next.
    EXPECT_EQ(alone.row->Parts().separator.top, 17 + 11);
    EXPECT_EQ(withBody.row->Height() - alone.row->Height(), 8 + 17) << "the body's gap and its line";
  });
}

// Here elapsed is the age of the message in seconds once the first refresh has come, not when the
// row is made.
struct TimeCase {
  const char* lang;
  DWORD elapsed;
  std::u16string want;
};

class SystemMsgItemCtrlTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SystemMsgItemCtrlTime, TimeTextIsMadeAgainEachMinuteInTheUsersLanguage) {
  const TimeCase c = GetParam();
  ExpectInChild([c] {
    setenv("LANG", c.lang, 1);
    AppStage stage;
    stage.Start();
    constexpr DWORD kSent = 1700000000;  // the time MakeMsg gives
    // Starts the clock a minute short of the wanted age, so that the first refresh reaches it. For
    // 120 the row is made at an age of 60 seconds and says "1 minute ago" until the tick.
    ZelvoState::SetClockEpoch(kSent + c.elapsed - 60);
    {
      RowInWindow row({.title = "Notice", .body = "b"});
      // Stops one millisecond before the period ends, which shows that the text changes with the
      // tick and not merely with the clock.
      KVRunLoop::Instance().AdvanceClock(TimeTextsRefresh::kPeriodMs - 1);
      EXPECT_NE(row.row->Msg()->TimeText(), c.want) << "not before the minute is up";
      KVRunLoop::Instance().AdvanceClock(1);
      EXPECT_EQ(row.row->Msg()->TimeText(), c.want);
      const LONG tw = row.row->Parts().time.right - row.row->Parts().time.left;
      // Each character is 6 pixels wide in the test metrics: "1 minute ago" has 12 and takes 72,
      // the three Chinese ones take 18. An area left from the former text would have the wrong
      // width.
      EXPECT_EQ(tw, 6 * static_cast<LONG>(c.want.size())) << "the time's area follows its text";
      EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 1u);
      row.row->Destroy();
      EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 0u) << "a destroyed row hears no more ticks";
    }
    // Runs another whole period after the row and its window are gone. A subscription left behind
    // would now call into a row that no longer exists.
    KVRunLoop::Instance().AdvanceClock(TimeTextsRefresh::kPeriodMs);
  });
}

INSTANTIATE_TEST_SUITE_P(
    SystemMsg, SystemMsgItemCtrlTime,
    ::testing::Values(TimeCase{"en_US.UTF-8", 60, u"1 minute ago"}, TimeCase{"en_US.UTF-8", 120, u"2 minutes ago"},
                      TimeCase{"en_US.UTF-8", 3600, u"1 hour ago"}, TimeCase{"en_US.UTF-8", 86400, u"1 day ago"},
                      TimeCase{"en_US.UTF-8", 2 * 86400, u"2 days ago"},
                      TimeCase{"zh_CN.UTF-8", 86400, u"1\u5929\u524d"},
                      TimeCase{"zh_CN.UTF-8", 120, u"2\u5206\u949f\u524d"}),
    [](const auto& info) {
      // Language and age together keep the names apart, since 120 and 86400 occur in both
      // languages.
      std::string name = std::string(info.param.lang).substr(0, 2) + "_" + std::to_string(info.param.elapsed);
      return name;
    });

// With subKind 3 the image area depends on picture: 125 by 75 when the message has a picture path,
// otherwise the 48 by 48 icon area of an ordinary app row.
struct AppRowCase {
  const char* name;
  DWORD subKind;
  bool picture;
  RECT appImage;
  LONG height;
};

class SystemMsgItemCtrlAppRow : public ::testing::TestWithParam<AppRowCase> {};

TEST_P(SystemMsgItemCtrlAppRow, PlacesImageNameButtonAndDetail) {
  const AppRowCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    stage.SetInstalled(false);
    // The file is a 48 by 48 icon, yet the case with a picture expects an area of 125 by 75: the
    // area is fixed and does not follow the picture's own size.
    const std::u16string picture = ResourceRoot() + u"icon_default_48X48.png";
    RowInWindow row({.title = "Update",
                     .subKind = c.subKind,
                     .appId = 2001,
                     .picturePath = c.picture ? picture : std::u16string()});
    const auto& p = row.row->Parts();
    EXPECT_TRUE(SameRect(p.appImage, c.appImage));
    // Name and detail share this left edge, 10 pixels right of the image: 84 beside an icon, 161
    // beside a picture.
    const LONG x0 = c.appImage.right + 10;
    EXPECT_EQ(p.appName.left, x0);
    EXPECT_EQ(p.appName.top, 25);
    EXPECT_EQ(p.appName.bottom, 40);
    const RECT button = RectOf(row.row->ActionButton());
    EXPECT_TRUE(SameRect(button, {571 - 68, 25, 571, 25 + 22}))
        << "moved to right edge 571 at the name's top";
    EXPECT_EQ(p.detail.left, x0);
    EXPECT_EQ(p.detail.top, 46);
    EXPECT_LT(p.detail.bottom, p.appImage.bottom);
    // The image decides the height here, since the detail ends above its bottom. With an icon the
    // separator is at 73 + 16 = 89 and the row is 103 high; with a picture they are 116 and 130.
    EXPECT_EQ(p.separator.top, c.appImage.bottom + 16);
    EXPECT_EQ(row.row->Height(), c.height);
  });
}

INSTANTIATE_TEST_SUITE_P(
    SystemMsg, SystemMsgItemCtrlAppRow,
    ::testing::Values(AppRowCase{"App", 2, false, {26, 25, 74, 73}, 73 + 16 + 14},
                      AppRowCase{"PictureArea", 3, true, {26, 25, 151, 100}, 100 + 16 + 14},
                      AppRowCase{"PictureNotYetFetched", 3, false, {26, 25, 74, 73}, 73 + 16 + 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMsgItemCtrl, HoverShowsTheDeleteButtonAndHidesTheTime) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInWindow row({.title = "Hover me", .body = "text"});
    // The button is not made with the row but when it is first needed. Once the pointer has left,
    // it still exists and is hidden, which is why the later check asks for its visibility and not
    // for null.
    EXPECT_EQ(row.row->DeleteButton(), nullptr);
    row.Move(300, 20);
    ASSERT_NE(row.row->DeleteButton(), nullptr);
    EXPECT_TRUE(row.row->Hovered());
    EXPECT_TRUE(SameRect(RectOf(row.row->DeleteButton()), {591 - 22, 4, 591 - 5, 21}));
    EXPECT_TRUE(row.row->DeleteButton()->IsVisible());

    row.Move(300, 300);  // below the row
    EXPECT_FALSE(row.row->Hovered());
    EXPECT_FALSE(row.row->DeleteButton()->IsVisible());
  });
}

TEST(SystemMsgItemCtrl, DeleteButtonAsksTheStoreAndReports) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInWindow row({.title = "Delete me", .body = "text"});
    // Without this hover there would be no button to click, and the ASSERT below would end the
    // test.
    row.Move(300, 20);
    ASSERT_NE(row.row->DeleteButton(), nullptr);
    // The point (578, 12) lies inside the button's area {569, 4, 586, 21}.
    row.Click(591 - 13, 12);
    EXPECT_TRUE(stage.Reported("0x8001d08"));
  });
}

TEST(SystemMsgItemCtrl, DeleteButtonShowsWhileTheRowHoldsTheFocusSoTabReachesItAndEnterDeletes) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    // An app row, because its action button is what takes the focus first; a text row has none.
    RowInWindow row({.title = "Try it", .subKind = 2, .appId = 2010});
    IGFWin* window = row.window.Get();
    // After the first in the focus chain, in the same window.
    ComPtr<SystemMsgItemCtrl> other = MakeComObject<SystemMsgItemCtrl>();
    other->SetMsg(MakeMsg({.title = "Another", .subKind = 2, .appId = 2011}));
    ASSERT_EQ(other->Create(window, 0), S_OK);
    auto focused = [window] {
      ComPtr<IGFElement> e;
      GFGetFocus(window, e.Put());
      return e;
    };
    // Asks for null first, since the delete button does not exist until the row has been hovered
    // or focused.
    auto deleteShown = [&row] { return row.row->DeleteButton() && row.row->DeleteButton()->IsVisible(); };

    GFInjectKey(window, GF_VK_TAB, 0);
    ASSERT_EQ(focused().Get(), row.row->ActionButton());
    EXPECT_TRUE(deleteShown()) << "the row holds the focus";
    // No pointer has moved here: the focus alone puts the row in its hovered state, and that state
    // clears again when the focus goes to the other row.
    EXPECT_TRUE(row.row->Hovered()) << "the button stands in the time's place";
    GFInjectKey(window, GF_VK_TAB, 0);
    ASSERT_EQ(focused().Get(), row.row->DeleteButton());
    EXPECT_TRUE(deleteShown());
    GFInjectKey(window, GF_VK_TAB, GF_MOD_SHIFT);
    EXPECT_EQ(focused().Get(), row.row->ActionButton());
    EXPECT_TRUE(deleteShown());
    // Two steps from the action button: the first reaches the delete button, the second leaves the
    // row for the other one's action button.
    GFInjectKey(window, GF_VK_TAB, 0);
    GFInjectKey(window, GF_VK_TAB, 0);
    ASSERT_EQ(focused().Get(), other->ActionButton());
    EXPECT_FALSE(deleteShown()) << "the focus left the row";
    EXPECT_FALSE(row.row->Hovered());

    // Comes back to a row whose delete button was hidden again, and deletes with keys alone.
    GFSetFocus(row.row->ActionButton());
    GFInjectKey(window, GF_VK_TAB, 0);
    GFInjectKey(window, GF_VK_RETURN, 0);
    EXPECT_TRUE(stage.Reported("0x8001d08"));
  });
}

struct LinkCase {
  const char* name;
  const char* link;
  // What the browser is given; empty: nothing opens.
  const char* opened;
};

class SystemMsgItemCtrlLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SystemMsgItemCtrlLink, TitleClickOpensOnlyWebLinksAndSignsInOnlyOnPlatformHosts) {
  const LinkCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    ZelvoState::World* world = ZelvoState::SharedWorld();
    ASSERT_NE(world, nullptr);
    // Account and key are set so that they could appear in any link. The cases then show where
    // they may: the key bytes AB 01 FF are written as KEY=ab01ff, for platform hosts and no
    // others.
    world->SetAccountNumber(10001);
    world->SetWebSignInKey({0xAB, 0x01, 0xFF});
    setenv("LANG", "en_US.UTF-8", 1);
    std::vector<std::string> opened;
    // Catches the link instead of starting a browser, and true tells the caller that it was
    // opened. The hook holds a reference to the local list, so it is taken off again before the
    // list goes.
    Util::UrlBase::SetOpenUrlHook([&](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    RowInWindow row({.title = "Read more", .body = "text", .link = c.link});
    // Inside the title, which starts at 26 and is 17 high.
    row.Click(30, 8);
    Util::UrlBase::SetOpenUrlHook({});
    if (*c.opened) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], c.opened);
    } else {
      EXPECT_TRUE(opened.empty());
    }
    EXPECT_EQ(stage.DeskCalls().boxCalls, 0) << "a link refused is plain text, not a failure to tell";
  });
}

TEST(SystemMsgItemCtrl, LinkWithoutABrowserToOpenItTellsTheUser) {
  ExpectInChild([] {
    setenv("LANG", "en_US.UTF-8", 1);
    AppStage stage;
    stage.Start();
    // Answering false stands for a browser that could not be started, the one failure the user is
    // told about.
    Util::UrlBase::SetOpenUrlHook([](const std::string&) { return false; });
    RowInWindow row({.title = "Read more", .body = "text", .link = "https://elsewhere.example/a"});
    row.Click(30, 8);
    Util::UrlBase::SetOpenUrlHook({});
    // An ASSERT, because the text, caption and style below mean something only after a box was
    // shown.
    ASSERT_EQ(stage.DeskCalls().boxCalls, 1);
    EXPECT_STREQ(stage.DeskCalls().boxText, "No web browser could be started to open this link.");
    EXPECT_STREQ(stage.DeskCalls().boxCaption, "Message center");
    EXPECT_EQ(stage.DeskCalls().boxStyle, DesktopHelper::kStyleInformationOk);
  });
}

// A link that already has a query is continued with &, the others start one with ?. In the user
// info case the host is what follows the @, so the platform's name before it earns neither UIN nor
// KEY. Schemes other than web ones open nothing.
INSTANTIATE_TEST_SUITE_P(
    SystemMsg, SystemMsgItemCtrlLink,
    ::testing::Values(LinkCase{"PlatformHost", "https://zelvo.example/news?id=1",
                               "https://zelvo.example/news?id=1&UIN=10001&KEY=ab01ff&LANG=1033"},
                      LinkCase{"OtherHost", "https://elsewhere.example/a",
                               "https://elsewhere.example/a?LANG=1033"},
                      LinkCase{"UserInfoBeforeOtherHost", "http://zelvo.example@elsewhere.example/",
                               "http://zelvo.example@elsewhere.example/?LANG=1033"},
                      LinkCase{"Script", "javascript:alert(1)", ""},
                      LinkCase{"File", "file:///etc/passwd", ""}, LinkCase{"NoLink", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMsgItemCtrl, AppImageClickOpensTheDetailPage) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    // Drops what the start has journaled, so that a match can come only from the click.
    ZelvoState::PlatformJournal::Instance().Clear();
    RowInWindow row({.title = "New game", .subKind = 2, .appId = 2005});
    // Inside the icon area {26, 25, 74, 73}.
    row.Click(40, 40);
    EXPECT_TRUE(stage.Reported("0x8001cfb"));
    // The detail page is itself an app that gets the row's app, 2005, as an argument; the row's
    // own app is not started.
    EXPECT_TRUE(JournalHas({"ZCRunApp app=200000006", "zelvo_appid=2005&startSource=msg_center_system"}));
  });
}

struct ButtonCase {
  const char* name;
  bool installed;
  DWORD actionKind;
  const char16_t* textKey;
};

class SystemMsgItemCtrlButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(SystemMsgItemCtrlButton, SaysWhatTheClickWillDo) {
  const ButtonCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    stage.SetInstalled(c.installed);
    RowInWindow row({.title = "App", .subKind = 2, .appId = 2001, .actionKind = c.actionKind});
    LPCWSTR text = nullptr;
    row.row->ActionButton()->GetText(&text);
    // Compared by text key and not by words, so the test does not depend on the language it runs
    // in.
    EXPECT_EQ(std::u16string(text ? text : u""), LoadText(c.textKey));
    EXPECT_TRUE(row.row->ActionButton()->IsVisible());
  });
}

INSTANTIATE_TEST_SUITE_P(SystemMsg, SystemMsgItemCtrlButton,
                         ::testing::Values(ButtonCase{"Install", false, 1, u"MSG_CENTER_APP_INSTALL"},
                                           ButtonCase{"Open", true, 1, u"MSG_CENTER_APP_OPEN"},
                                           ButtonCase{"Play", true, 2, u"MSG_CENTER_APP_PLAY"},
                                           ButtonCase{"Peruse", true, 3, u"MSG_CENTER_APP_PERUSE"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMsgItemCtrl, TextRowHasNoActionButton) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInWindow row({.title = "Plain", .body = "text"});
    EXPECT_EQ(row.row->ActionButton(), nullptr);
    EXPECT_TRUE(row.row->PartsMade()) << "asked for, the parts were made without one";
  });
}

TEST(SystemMsgItemCtrl, InstallAcceptedThenFailedShowsTheBoxOnceAndTheButtonAgain) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    stage.SetInstalled(false);
    // Lets the click pass the offline question; with 0 as the second answer, as in the offline
    // test below, nothing is installed.
    stage.AnswerDesk(0, 1);
    RowInWindow row({.title = "Try it", .subKind = 2, .appId = 2010});
    row.ClickActionButton();

    EXPECT_EQ(stage.DeskCalls().offlineCalls, 1);
    EXPECT_TRUE(stage.Reported("0x8001cf9"));
    EXPECT_EQ(stage.Calls("InstallApp").size(), 1u);
    ASSERT_EQ(stage.DeskCalls().animationCalls, 1);
    EXPECT_EQ(stage.DeskCalls().animationApp, 2010u);
    RECT screen{};
    row.row->GetScreenRect(&screen);
    const RECT image = row.row->Parts().appImage;
    const LONG* fly = stage.DeskCalls().animationRect;
    // The animation starts from the app image in screen coordinates, so the row's place on the
    // screen is added to the image's place in the row.
    EXPECT_TRUE(SameRect(RECT{fly[0], fly[1], fly[2], fly[3]},
                         {screen.left + image.left, screen.top + image.top, screen.left + image.right,
                          screen.top + image.bottom}));
    // The platform has accepted the install but not finished it: the loading animation stands in
    // for the button, which also keeps a second click from starting another install.
    EXPECT_TRUE(row.row->Installing());
    EXPECT_NE(row.row->LoadingAnimation(), nullptr);
    EXPECT_FALSE(row.row->ActionButton()->IsVisible());

    // The later word from the platform, for the same app, with false for failed. It ends the
    // installing state, removes the animation and brings the button back.
    stage.Host().SendEvent(u"AppInstall", {PacketField::U32(2010), PacketField::U32(AppStage::kAppId),
                                           PacketField::Bool(false)});
    EXPECT_EQ(stage.DeskCalls().boxCalls, 1);
    EXPECT_EQ(stage.DeskCalls().boxStyle, 0x30u);
    EXPECT_FALSE(row.row->Installing());
    EXPECT_EQ(row.row->LoadingAnimation(), nullptr);
    EXPECT_TRUE(row.row->ActionButton()->IsVisible());

    // The same event again. The row is no longer installing, so it stays quiet and the count
    // remains 1.
    stage.Host().SendEvent(u"AppInstall", {PacketField::U32(2010), PacketField::U32(AppStage::kAppId),
                                           PacketField::Bool(false)});
    EXPECT_EQ(stage.DeskCalls().boxCalls, 1) << "only an install started here shows the box";
  });
}

TEST(SystemMsgItemCtrl, OfflineStopsTheActionButton) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    stage.SetInstalled(false);
    stage.AnswerDesk(0, 0);
    RowInWindow row({.title = "Try it", .subKind = 2, .appId = 2010});
    row.ClickActionButton();
    // The question was asked, and its answer stopped the click before any request went to the
    // platform.
    EXPECT_EQ(stage.DeskCalls().offlineCalls, 1);
    EXPECT_TRUE(stage.Calls("InstallApp").empty());
    EXPECT_FALSE(row.row->Installing());
  });
}

TEST(SystemMsgItemCtrl, InstalledAppIsStartedFromTheSystemTab) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    stage.SetInstalled(true);
    ZelvoState::PlatformJournal::Instance().Clear();
    RowInWindow row({.title = "Play now", .subKind = 2, .appId = 2003});
    row.ClickActionButton();
    EXPECT_TRUE(stage.Reported("0x8001cfa"));
    EXPECT_TRUE(JournalHas({"ZCRunApp app=2003", "mode=app", "startSource=msg_center_system"}));
  });
}

struct PictureCase {
  const char* name;
  const char* path;
  // The picture arrived: its 125 by 75 area; else the icon area and a request
  // for the app's details, since the row has no icon to fall back on either.
  bool fetched;
};

class SystemMsgItemCtrlPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SystemMsgItemCtrlPicture, FetchedPictureTakesItsAreaAndAFailedOneFallsBack) {
  const PictureCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    // Points the user's data directory at the stage's own folder before the start, which keeps the
    // test off the real one.
    setenv("XDG_DATA_HOME", stage.Root().Path().c_str(), 1);
    stage.Start();
    LoopbackHttpServer server;
    const std::string png = (stage.Root().AppFolder() / "Bundle" / "Res" / "icon_default_48X48.png").string();
    // Keeps its own copy of the path, as the handler runs later, when the request comes in.
    server.Add("/picture", [png](int fd) {
      std::ifstream in(png, std::ios::binary);
      const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(200, body));
    });
    server.Add("/missing", [](int fd) { LoopbackHttpServer::Send(fd, LoopbackHttpServer::Answer(404, "")); });
    RowInWindow row({.title = "Look", .subKind = 3, .appId = 2001, .pictureUrl = server.Url(c.path)});
    EXPECT_EQ(row.row->Parts().appImage.right, 74) << "the icon area until the picture is there";
    // Counted after the row is made and before the loop runs, so that a rise can come only from
    // the failed picture, not from the row's creation.
    const std::size_t updatesBefore = stage.Calls("UpdateAppInfo").size();
    // The turns bound the wait; the transfer's end is what the loop waits for.
    for (int turn = 0; turn < 400 && Download::Instance().TransfersInFlight() > 0; ++turn) {
      KVRunLoop::Instance().RunOnce(50);
    }
    stage.Turn();
    if (c.fetched) {
      EXPECT_TRUE(SameRect(row.row->Parts().appImage, {26, 25, 151, 100}));
      EXPECT_FALSE(row.row->Msg()->PicturePath().empty());
    } else {
      EXPECT_EQ(row.row->Parts().appImage.right, 74);
      EXPECT_GT(stage.Calls("UpdateAppInfo").size(), updatesBefore);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(SystemMsg, SystemMsgItemCtrlPicture,
                         ::testing::Values(PictureCase{"Fetched", "/picture", true},
                                           PictureCase{"Missing", "/missing", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ItemCtrl, NullRecordIsRefusedAndCreateThenFails) {
  ExpectInChild([] {
    AppStage stage;
    ComPtr<SystemMsgItemCtrl> row = MakeComObject<SystemMsgItemCtrl>();
    // A refused message leaves the row without one. Create must then fail before it joins the
    // parent, whose child count stays 0.
    EXPECT_EQ(row->SetMsg(nullptr), E_FAIL);
    ComPtr<IGFElement> parent = MakeGF<IGFElement>(CLSID_GFGenericControl);
    EXPECT_EQ(row->Create(parent.Get(), 0), E_FAIL);
    EXPECT_EQ(parent->GetChildCount(), 0);
  });
}

TEST(ItemCtrl, DestroyedRowHearsNoMoreAppEvents) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInWindow row({.title = "App", .subKind = 2, .appId = 2001});
    // Converted to the observer type first, since the registry is searched by that pointer.
    AppInfoObserver* observer = row.row.Get();
    ASSERT_NE(AppInfoObserverRegistry::IfMade(), nullptr);
    EXPECT_EQ(AppInfoObserverRegistry::IfMade()->Observers().count(observer), 1u);
    row.row->Destroy();
    // Either the registry is gone or it no longer holds this row; both mean that no event can
    // reach it. The row itself is still referenced here, so its message can be asked for after
    // Destroy.
    EXPECT_TRUE(AppInfoObserverRegistry::IfMade() == nullptr ||
                AppInfoObserverRegistry::IfMade()->Observers().count(observer) == 0);
    EXPECT_EQ(row.row->Msg(), nullptr);

    // A text-only row shows nothing of an app: it does not listen for one.
    RowInWindow text({.title = "Text", .subKind = 1, .appId = 2001});
    EXPECT_TRUE(AppInfoObserverRegistry::IfMade() == nullptr ||
                AppInfoObserverRegistry::IfMade()->Observers().count(text.row.Get()) == 0);
  });
}

}  // namespace
