// The dynamic row: its lines, the "......" line, tooltips, the count falling to
// 0, the shield state by roam number and flag, hover, open and delete.
#include <gtest/gtest.h>

#include <map>

#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "AppStage.h"
#include "lists/DynamicMsgItemCtrl.h"

namespace {

// Drives single dynamic rows without a page. MakeMsg builds the message from a local record,
// RowInStack puts its row into a shown window, and the tests then read the row's elements back or
// inject pointer input. The stage and the row live inside the ExpectInChild body, where the stage
// must be started before the row is made. This app id goes into the records of MakeMsg, and the
// launch text "zelvo_appid=2004" of the Missing case repeats it, so the two must change together.
constexpr DWORD kApp = 2004;

// A text line that keeps what the row set on it, for what the framework
// cannot be asked back (the colour, the tooltip).
class RecordedText
    : public ComObject<RecordedText, TGFCustomElement<IGFElement, IGFElement>, IGFCalcSizeSupporter> {
 public:
  // The real text line comes from MakeGF and not from the platform core. Once RecordTextLines has
  // run, the core's factory for this class id makes a RecordedText, so asking the core here would
  // make the constructor call itself.
  RecordedText() {
    ComPtr<IUnknown> inner = MakeGF<IUnknown>(CLSID_GFTextLine);
    AttachInner(inner.Get());
  }
  bool QueryExtraInterface(REFIID riid, void** object) override { return QueryChainInterface(riid, object); }
  HRESULT CalcSize(SIZE* size) override { return InnerCalcSize(size); }
  HRESULT SetTooltip(LPCWSTR text) override {
    // Null is kept as an empty string, so a tooltip that was set to null and one that was not set
    // compare equal. The inner element still gets the pointer as it came.
    tooltip = text ? text : u"";
    return Inner()->SetTooltip(text);
  }
  HRESULT SetTextColor(DWORD argb) override {
    color = argb;
    return Inner()->SetTextColor(argb);
  }
  // QueryInterface takes the caller's reference. The temporary pointer drops its own at the end of
  // the statement, so the object does not outlive a failed query.
  static HRESULT Make(REFCLSID, REFIID iid, void** object) {
    return MakeComObject<RecordedText>()->QueryInterface(iid, object);
  }

  std::u16string tooltip;
  // Stays 0 until the row sets a colour, which is how the count test sees that a line was left
  // alone.
  DWORD color = 0;
};

// Call this before the row is made, because lines that already exist are not replaced and LineText
// would give null for them. The registration lasts as long as the test's child process.
void RecordTextLines() {
  Util::Core::GetPlatformCore()->RegisterClassFactory(CLSID_GFTextLine, RecordedText::Make);
}

struct Line {
  std::string text;
  // 1 is drawn in the unread colour and 0 in the read colour. Another value, such as the 7 in the
  // count test, sets no colour.
  WORD state = 1;
  std::string param;
};

// Lines are given oldest first, their times one second apart, while the row shows the newest on
// top: the last entry here is LineElement(0). Texts too long for the record's fields are cut by
// snprintf.
std::unique_ptr<DynamicMsg> MakeMsg(DWORD unread, const std::vector<Line>& lines) {
  std::vector<DynamicItemRecord> items(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    items[i].time = 1700000000 + static_cast<DWORD>(i);
    std::snprintf(items[i].text, sizeof items[i].text, "%s", lines[i].text.c_str());
    std::snprintf(items[i].pushParam, sizeof items[i].pushParam, "%s", lines[i].param.c_str());
    items[i].state = lines[i].state;
  }
  // The unread count is passed on its own and need not match the states of the lines. Five unread
  // with three lines is what brings up the dots. The record points into the local items, so it
  // must not be used after this function.
  MsgGroupRecord group{1, kApp, unread, static_cast<DWORD>(items.size()), items.data()};
  auto msg = std::make_unique<DynamicMsg>();
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and would not compile
  // here.
  EXPECT_TRUE(msg->Build(&group));
  return msg;
}

// A shown window at (100, 50) with a stack holding one row.
struct RowInStack {
  ComPtr<IGFWin> window;
  ComPtr<IGFElement> stack;
  ComPtr<DynamicMsgItemCtrl> row;
  RowInStack(DWORD unread, const std::vector<Line>& lines) {
    window = MakeGF<IGFWin>(CLSID_GFWindow);
    // The origin is away from (0, 0), so screen and window coordinates differ and a mix-up between
    // them shows in the hover test.
    const RECT r{100, 50, 100 + 640, 50 + 400};
    window->SetRect(&r);
    stack = MakeGF<IGFElement>(CLSID_GFStack);
    const RECT s{0, 0, 608, 400};
    stack->SetRect(&s);
    stack->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
    row = MakeComObject<DynamicMsgItemCtrl>();
    // The message goes in before Create, which fails on a row without one.
    row->SetMsg(MakeMsg(unread, lines));
    EXPECT_EQ(row->Create(stack.Get(), 0), S_OK);
  }
  // Runs before the members let go, so the window is destroyed while the stack and the row are
  // still referenced.
  ~RowInStack() { window->Destroy(); }

  ComPtr<IGFElement> Child(LONG index) const {
    ComPtr<IGFElement> child;
    row->MsgContainer()->GetChildAt(index, child.Put());
    return child;
  }
  // The message text of line i (0: the newest).
  ComPtr<IGFElement> LineElement(LONG i) const {
    ComPtr<IGFElement> line = Child(DynamicMsgItemCtrl::kOwnChildren + i);
    ComPtr<IGFElement> text;
    if (line) line->GetChildAt(0, text.Put());
    return text;
  }
  // The same, as the recording text line RecordTextLines made; null otherwise.
  RecordedText* LineText(LONG i) const { return dynamic_cast<RecordedText*>(LineElement(i).Get()); }
  std::u16string Text(IGFElement* element) const {
    LPCWSTR text = nullptr;
    if (element) element->GetText(&text);
    return text ? text : u"";
  }
  std::u16string Title() const {
    ComPtr<IGFElement> title;
    row->FindChild(u"MsgTitle", IIDOf<IGFElement>(), title.PutVoid());
    return Text(title.Get());
  }
  // The result is in screen coordinates, the ones the injected pointer messages are given in.
  POINT CentreOf(IGFElement* element) const {
    RECT r{};
    element->GetScreenRect(&r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Move(POINT p) { GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, p.x, p.y, 0); }
  void Click(IGFElement* element) {
    // The point is taken once, before the move, so the move, press and release share it even if
    // hovering changes the row.
    const POINT p = CentreOf(element);
    Move(p);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONDOWN, p.x, p.y, 0);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONUP, p.x, p.y, 0);
  }
  // The leave message as the framework sends it when the pointer leaves the row.
  void Leave() {
    // This hands the message straight to the row and does not move the pointer. What the row then
    // does depends on where the last Move put it, so call Move first.
    GFMessage leave{};
    leave.id = GFMSG_MOUSELEAVE;
    leave.target = static_cast<IGFElement*>(static_cast<IDynamicMsgItemCtrl*>(row.Get()));
    BOOL handled = 0;
    row->HandleMessage(&leave, &handled);
  }
};

const std::vector<Line> kThree = {{"oldest"}, {"middle"}, {"newest"}};

struct MoreCase {
  const char* name;
  DWORD unread;
  // Two own children and three lines make 5; the dots line makes 6.
  LONG children;
};

class DynamicMsgItemCtrlMore : public ::testing::TestWithParam<MoreCase> {};

TEST_P(DynamicMsgItemCtrlMore, ShowsThreeLinesAndDotsOnlyBeyondThem) {
  const MoreCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    RowInStack w(c.unread, kThree);
    // Fatal, because the lines below index children by this count.
    ASSERT_EQ(w.row->MsgContainer()->GetChildCount(), c.children);
    EXPECT_EQ(w.Text(w.LineElement(0).Get()), u"newest");
    EXPECT_EQ(w.Text(w.LineElement(2).Get()), u"oldest");
    const bool dots = c.children == DynamicMsgItemCtrl::kOwnChildren + 4;
    // Without dots the last child is the oldest line, so the comparison must be false there.
    EXPECT_EQ(w.Text(w.Child(c.children - 1).Get()) == u"......", dots);
    // The row is as tall as what it holds, and its page gives it that height.
    SIZE asked{608, -1}, size{};
    // The height of -1 leaves it to the row to fill in what it needs at a width of 608. That
    // result must equal the size the row really has.
    w.row->CalcSize(&asked);
    w.row->GetSize(&size);
    EXPECT_EQ(size.cy, asked.cy);
    RECT row{}, last{};
    w.row->GetScreenRect(&row);
    w.Child(c.children - 1)->GetScreenRect(&last);
    EXPECT_LE(last.bottom, row.bottom);
  });
}

INSTANTIATE_TEST_SUITE_P(DynamicMsg, DynamicMsgItemCtrlMore,
                         ::testing::Values(MoreCase{"FiveUnread", 5, 6}, MoreCase{"ThreeUnread", 3, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Repeats bytes, not characters: a three-byte piece taken 30 times gives 90 bytes.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct TooltipCase {
  const char* name;
  std::string text;
  bool tooltip;
};

class DynamicMsgItemCtrlTooltip : public ::testing::TestWithParam<TooltipCase> {};

// The limit counts characters. Counting UTF-16 units would give the pair case a tooltip (31
// units), and counting bytes would give the three-byte case one (90 bytes).
TEST_P(DynamicMsgItemCtrlTooltip, LongerThanThirtyCharactersGetsTheWholeText) {
  const TooltipCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    RecordTextLines();
    RowInStack w(1, {{c.text}});
    // Also shows that the row got its text line from the registered factory.
    ASSERT_NE(w.LineText(0), nullptr);
    EXPECT_EQ(w.LineText(0)->tooltip, c.tooltip ? w.Text(w.LineText(0)) : u"");
  });
}

INSTANTIATE_TEST_SUITE_P(
    DynamicMsg, DynamicMsgItemCtrlTooltip,
    ::testing::Values(TooltipCase{"ThirtyOne", std::string(31, 'a'), true},
                      TooltipCase{"Thirty", std::string(30, 'a'), false},
                      // 29 letters and one character beyond the 16-bit range: 31 UTF-16 units.
                      TooltipCase{"ThirtyWithAPair", std::string(29, 'a') + "\xF0\x9F\x98\x80", false},
                      // Thirty characters of three bytes each.
                      TooltipCase{"ThirtyCjk", Repeat("\xE7\x9A\x84", 30), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynamicMsgItemCtrl, CountFallingToZeroRebuildsTheLinesGreyAndKeepsTheOwnChildren) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RecordTextLines();
    // Shown in reverse: LineText(0) is "unread" with state 1, LineText(1) is "odd" with 7,
    // LineText(2) is "read" with 0. Five unread add the dots, hence six children.
    RowInStack w(5, {{"read", 0}, {"odd", 7}, {"unread", 1}});
    ASSERT_EQ(w.row->MsgContainer()->GetChildCount(), 6);
    EXPECT_EQ(w.LineText(0)->color, DynamicMsgItemCtrl::kUnreadColor);
    EXPECT_EQ(w.LineText(1)->color, 0u) << "another state word keeps the element's colour";
    EXPECT_EQ(w.LineText(2)->color, DynamicMsgItemCtrl::kReadColor);
    // Holding both references keeps their addresses from being reused, so equal pointers after the
    // rebuild mean the same elements.
    const ComPtr<IGFElement> header = w.Child(0), gap = w.Child(1);
    const std::u16string before = w.Title();
    SIZE tall{};
    w.row->GetSize(&tall);

    // The store holds nothing unread of the app.
    ASSERT_EQ(w.row->RefreshTitle(), S_OK);
    EXPECT_NE(w.Title(), before);
    EXPECT_NE(w.Title().find(u"0"), std::u16string::npos);
    ASSERT_EQ(w.row->MsgContainer()->GetChildCount(), 5) << "three lines, no dots";
    EXPECT_EQ(w.Child(0).Get(), header.Get());
    EXPECT_EQ(w.Child(1).Get(), gap.Get());
    // At a count of 0 the state words no longer matter: the lines with 1 and 7 turn to the read
    // colour too.
    for (LONG i = 0; i < 3; ++i) EXPECT_EQ(w.LineText(i)->color, DynamicMsgItemCtrl::kReadColor) << i;
    SIZE shorter{};
    w.row->GetSize(&shorter);
    EXPECT_LT(shorter.cy, tall.cy);
  });
}

struct ShieldCase {
  const char* name;
  DWORD roamNumber;
  std::optional<bool> flag;  // the platform's answer for flag 6; none: no answer
  bool shielded;
};

class DynamicMsgItemCtrlShield : public ::testing::TestWithParam<ShieldCase> {};

// Number 0 shields, 1 does not, 2 leaves it to the app's flag, and 9 stands for numbers the row
// does not know, which count as not shielded. The cases for 1 and 9 answer the flag with true to
// show that it is ignored.
TEST_P(DynamicMsgItemCtrlShield, FollowsTheRoamNumberAndTheAppsOwnFlag) {
  const ShieldCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    ZelvoState::World* world = ZelvoState::SharedWorld();
    ASSERT_TRUE(world);
    // Built shielded, so that an unanswered question is seen to change nothing.
    world->SetRoamNumber(kRoamNumberDynamicShield, 0);
    RowInStack w(1, {{"hello"}});
    const std::u16string shieldedText = BundleText(u"MSG_CENTER_SHIELDED_APP");
    ASSERT_EQ(w.Text(w.row->ShieldMsg()), shieldedText);

    world->SetRoamNumber(kRoamNumberDynamicShield, c.roamNumber);
    stage.Host().SetAnswer(u"GetAppRoamBoolean", c.flag ? HostAnswer::With({PacketField::Bool(*c.flag)})
                                                        : HostAnswer::None());
    // The condition groups as (flag or number other than 2), so failure is expected just for
    // number 2 without an answer. The row then keeps the shielded state it was built with.
    EXPECT_EQ(w.row->RefreshShieldState(), c.flag || c.roamNumber != 2 ? S_OK : E_FAIL);
    EXPECT_EQ(w.Text(w.row->ShieldMsg()),
              c.shielded ? shieldedText : BundleText(u"MSG_CENTER_SHIELD_APP"));
    EXPECT_EQ(w.row->ShieldMsg()->IsEnabled() != 0, !c.shielded);
    // The row was built under number 0, which asks nothing, so a call in the journal can come only
    // from the refresh.
    EXPECT_EQ(stage.Calls("GetAppRoamBoolean").empty(), c.roamNumber != 2);
  });
}

INSTANTIATE_TEST_SUITE_P(
    DynamicMsg, DynamicMsgItemCtrlShield,
    ::testing::Values(ShieldCase{"AllShielded", 0, true, true}, ShieldCase{"NoneShielded", 1, true, false},
                      ShieldCase{"AppFlagSet", 2, true, true}, ShieldCase{"AppFlagClear", 2, false, false},
                      ShieldCase{"AppFlagUnanswered", 2, std::nullopt, true},
                      ShieldCase{"UnknownNumber", 9, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynamicMsgItemCtrl, ActionsShowOnHoverAndStayWhileThePointerIsOverThem) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    RowInStack w(1, {{"hello"}});
    EXPECT_FALSE(w.row->BtnDelete()->IsVisible());
    w.Move(w.CentreOf(w.row->MsgContainer()));
    ASSERT_TRUE(w.row->BtnDelete()->IsVisible());
    ASSERT_TRUE(w.row->ShieldMsg()->IsVisible());

    // Onto the delete button, near the row's right end: far beyond the
    // container's own width from the screen's origin, so only the screen
    // rectangle holds it.
    w.Move(w.CentreOf(w.row->BtnDelete()));
    w.Leave();
    EXPECT_TRUE(w.row->BtnDelete()->IsVisible());
    EXPECT_TRUE(w.row->ShieldMsg()->IsVisible());

    // The point (720, 440) is inside the window, which ends at x 740, but right of the stack,
    // which ends at 100 + 608 = 708. The pointer is therefore off the row when the leave message
    // comes.
    w.Move(POINT{100 + 620, 50 + 390});
    w.Leave();
    EXPECT_FALSE(w.row->BtnDelete()->IsVisible());
    EXPECT_FALSE(w.row->ShieldMsg()->IsVisible());
  });
}

struct OpenCase {
  const char* name;
  DWORD installed;
  const char* launch;
  bool report;
};

class DynamicMsgItemCtrlOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(DynamicMsgItemCtrlOpen, TitleOpensTheAppOrItsDetailPage) {
  const OpenCase c = GetParam();
  ExpectInChild([c] {
    AppStage stage;
    stage.Start();
    // Set before the row is made, so the answer is in place whenever the row asks.
    ZelvoState::PlatformJournal::Instance().SetAnswer("ZVCheckAppInstalled", c.installed);
    RowInStack w(1, {{"old", 1, "p=old"}, {"new", 1, "p=new"}});
    ComPtr<IGFElement> title;
    w.row->FindChild(u"MsgTitle", IIDOf<IGFElement>(), title.PutVoid());
    // Drops the lines written while the row was built, so a launch found below comes from the
    // click.
    ZelvoState::PlatformJournal::Instance().Clear();
    w.Click(title.Get());
    stage.Turn();
    bool launched = false;
    for (const std::string& line : ZelvoState::PlatformJournal::Instance().Lines()) {
      // rfind with position 0 matches just at the start of the line, so this is a prefix test.
      if (line.rfind("ZCRunApp", 0) == 0 && line.find(c.launch) != std::string::npos) launched = true;
    }
    EXPECT_TRUE(launched) << c.launch;
    EXPECT_EQ(stage.Calls("APPClickReport").size(), c.report ? 1u : 0u);
  });
}

// The installed case expects "p=new", the parameter of the newest line, and not "p=old".
INSTANTIATE_TEST_SUITE_P(
    DynamicMsg, DynamicMsgItemCtrlOpen,
    ::testing::Values(OpenCase{"Installed", 1, "pushParam=p=new&startSource=msg_center_dynamic", true},
                      OpenCase{"Missing", 0, "zelvo_appid=2004&startSource=msg_center_dynamic", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynamicMsgItemCtrl, DeleteReportsAndAsksTheStoreButTheRowStays) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    // The row is built from its own record, so the store needs a message of the same app for the
    // deletion to have something to remove.
    ASSERT_EQ(stage.Pushctl({"post", "dynamic", "--app", std::to_string(kApp), "--text", "bye"}), 0);
    RowInStack w(1, {{"bye"}});
    // The delete button is hidden until the pointer is over the row, so hover before clicking it.
    w.Move(w.CentreOf(w.row->MsgContainer()));
    w.Click(w.row->BtnDelete());
    EXPECT_TRUE(stage.Reported("0x8001d02"));
    MsgGroupRecord* groups = nullptr;
    EXPECT_EQ(PushStore::PushGetDynamicMsgForApp(kApp, 3, &groups, 0), 0u);
    EXPECT_EQ(w.stack->GetChildCount(), 1) << "the page takes the row away on the store's notice";
  });
}

TEST(DynamicMsgItemCtrl, CreateNeedsAParentAndARecord) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    ComPtr<IGFElement> stack = MakeGF<IGFElement>(CLSID_GFStack);
    ComPtr<DynamicMsgItemCtrl> bare = MakeComObject<DynamicMsgItemCtrl>();
    // The refused null leaves the row without a record, so Create fails although the parent is
    // good. The orphan below is the reverse case: a record and no parent.
    EXPECT_EQ(bare->SetMsg(nullptr), E_FAIL);
    EXPECT_EQ(bare->Create(stack.Get(), 0), E_FAIL);
    ComPtr<DynamicMsgItemCtrl> orphan = MakeComObject<DynamicMsgItemCtrl>();
    orphan->SetMsg(MakeMsg(1, {{"x"}}));
    EXPECT_EQ(orphan->Create(nullptr, 0), E_FAIL);
    // Works like a comparison: 0 means the row belongs to that app, 1 that it does not. Do not
    // read it as a boolean.
    EXPECT_EQ(orphan->MatchMsg(kApp), 0);
    EXPECT_EQ(orphan->MatchMsg(kApp + 1), 1);
    EXPECT_EQ(bare->RefreshShieldState(), E_FAIL);
  });
}

}  // namespace
