// Every kind of row that shows a "how long ago" text makes it again each
// minute while it is shown, and a destroyed row hears no more ticks.
#include <gtest/gtest.h>

#include <functional>

#include "AppStage.h"
#include "lists/DynamicMsgItemCtrl.h"
#include "lists/MyShareMsgItemCtrl.h"
#include "lists/ShareMsgItemCtrl.h"
#include "lists/SystemMsgItemCtrl.h"
#include "model/TimeTextsRefresh.h"
#include "widget/WidgetDynamicMsgItem.h"

namespace {

// The send time in every record here. The test sets its clock relative to it, so the expected
// texts follow from this value alone.
constexpr DWORD kSent = 1700000000;

// A null element or a null text gives an empty string, so a failed lookup shows up as a text
// mismatch and not as a crash.
std::u16string TextOf(IGFElement* element) {
  LPCWSTR text = nullptr;
  if (element) element->GetText(&text);
  return text ? text : u"";
}

// Passes a null parent on as a null child, so lookups can be chained and checked once at the end
// by TextOf.
ComPtr<IGFElement> ChildAt(IGFElement* parent, LONG index) {
  ComPtr<IGFElement> child;
  if (parent) parent->GetChildAt(index, child.Put());
  return child;
}

// The group only points at the caller's item, so that item must stay alive until Build has read
// it.
MsgGroupRecord Group(DWORD kind, DWORD appId, void* items) {
  MsgGroupRecord group{};
  group.word1 = kind;
  group.word2 = appId;
  group.itemCount = 1;
  group.items = items;
  return group;
}

// The item and the group are locals that end with this call, while the message lives on in a row.
// Build must therefore have taken what it needs by the time it returns.
std::unique_ptr<DynamicMsg> OneDynamic() {
  DynamicItemRecord item{};
  item.time = kSent;
  std::snprintf(item.text, sizeof item.text, "news");
  MsgGroupRecord group{1, 2001, 1, 1, &item};
  auto msg = std::make_unique<DynamicMsg>();
  msg->Build(&group);
  return msg;
}

// A row made in the window, what it shows as its time, and how it goes.
struct RowUnderTest {
  // Reads the text anew at each call, so the same function serves before and after a tick.
  std::function<std::u16string()> shownTime;
  // The width of the area the row keeps for the time; 0 where the time is an
  // element of its own, which the framework sizes.
  std::function<LONG()> timeArea = [] { return 0L; };
  std::function<void()> destroy;
};

// The code-built rows: the record's text, drawn in the area the row keeps.
template <class Row>
RowUnderTest CodeBuilt(ComPtr<Row> row, std::function<std::u16string(const Row&)> text) {
  RowUnderTest made;
  // Each function holds its own reference to the row, so the object outlives Destroy. A
  // subscription that ends in the test ends through Destroy, not through the last release.
  made.shownTime = [row, text] { return text(*row); };
  made.timeArea = [row] { return row->Parts().time.right - row->Parts().time.left; };
  made.destroy = [row] { row->Destroy(); };
  return made;
}

RowUnderTest SystemRow(IGFWin* window) {
  SystemMsgRecord record{};
  record.msgId = 7;
  record.time = kSent;
  record.subKind = 1;
  std::snprintf(record.title, sizeof record.title, "Notice");
  auto msg = std::make_unique<SystemMsg>();
  msg->Build(&record);
  ComPtr<SystemMsgItemCtrl> row = MakeComObject<SystemMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // EXPECT and not ASSERT, because gtest's fatal checks cannot be used in a function that returns
  // a value.
  EXPECT_EQ(row->Create(window, 0), S_OK);
  return CodeBuilt<SystemMsgItemCtrl>(row, [](const SystemMsgItemCtrl& r) { return r.Msg()->TimeText(); });
}

RowUnderTest ShareRow(IGFWin* window) {
  ShareItemRecord item{};
  item.time = kSent;
  item.friendId = 300101;
  MsgGroupRecord group = Group(1, 2001, &item);
  auto msg = std::make_unique<ShareMsg>();
  msg->Build(&group);
  ComPtr<ShareMsgItemCtrl> row = MakeComObject<ShareMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  EXPECT_EQ(row->Create(window, 0), S_OK);
  // The group has one item, so the front entry is the one sent at kSent.
  return CodeBuilt<ShareMsgItemCtrl>(
      row, [](const ShareMsgItemCtrl& r) { return r.Msg()->FriendEntries().front()->TimeText(); });
}

RowUnderTest MyShareRow(IGFWin* window) {
  MyShareItemRecord item{};
  item.time = kSent;
  item.friendId = 300101;
  MsgGroupRecord group = Group(1, 2004, &item);
  auto msg = std::make_unique<MyShareMsg>();
  msg->Build(&group);
  ComPtr<MyShareMsgItemCtrl> row = MakeComObject<MyShareMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // This row is given its width, 591, before Create.
  const RECT rect{0, 0, 591, 10};
  row->SetRect(&rect);
  EXPECT_EQ(row->Create(window, 0), S_OK);
  return CodeBuilt<MyShareMsgItemCtrl>(row,
                                       [](const MyShareMsgItemCtrl& r) { return r.Msg()->LatestShareTimeText(); });
}

RowUnderTest DynamicRow(IGFWin* window) {
  ComPtr<IGFElement> stack = MakeGF<IGFElement>(CLSID_GFStack);
  const RECT rect{0, 0, 608, 400};
  stack->SetRect(&rect);
  stack->Create(window, 0);
  ComPtr<DynamicMsgItemCtrl> row = MakeComObject<DynamicMsgItemCtrl>();
  row->SetMsg(OneDynamic());
  EXPECT_EQ(row->Create(stack.Get(), 0), S_OK);
  RowUnderTest made;
  made.shownTime = [row] {
    // The message lines follow the row's own kOwnChildren children in the container, so this index
    // is the first line; its second child is the time.
    ComPtr<IGFElement> line = ChildAt(row->MsgContainer(), DynamicMsgItemCtrl::kOwnChildren);
    return TextOf(ChildAt(line.Get(), 1).Get());
  };
  made.destroy = [row] { row->Destroy(); };
  return made;
}

RowUnderTest WidgetRow(IGFWin* window) {
  ComPtr<IGFElement> container = MakeGF<IGFElement>(CLSID_GFFrame);
  const RECT rect{0, 0, 300, 40};
  container->SetRect(&rect);
  container->Create(window, 0);
  // std::function needs a callable that can be copied, which a captured unique_ptr would prevent.
  // The shared holder also lets destroy empty the very pointer that shownTime checks.
  auto row = std::make_shared<std::unique_ptr<WidgetDynamicMsgItem>>(std::make_unique<WidgetDynamicMsgItem>());
  (*row)->SetMsg(OneDynamic());
  EXPECT_TRUE((*row)->Build(container.Get()));
  RowUnderTest made;
  made.shownTime = [row] {
    ComPtr<IGFElement> time;
    if (*row) (*row)->Element()->FindChild(u"StaTime", IIDOf<IGFElement>(), time.PutVoid());
    return TextOf(time.Get());
  };
  made.destroy = [row] { row->reset(); };
  return made;
}

// A plain function pointer, so the row is built only once the test body has a window to put it in.
struct RowKindCase {
  const char* name;
  RowUnderTest (*make)(IGFWin* window);
};

class RowTimeTexts : public ::testing::TestWithParam<RowKindCase> {};

TEST_P(RowTimeTexts, MadeAgainEachMinuteUntilTheRowIsDestroyed) {
  const RowKindCase c = GetParam();
  ExpectInChild([c] {
    // The expected texts are English, so the language is set before the stage starts.
    setenv("LANG", "en_US.UTF-8", 1);
    AppStage stage;
    stage.Start();
    // 60 seconds after kSent reads "1 minute ago"; one more period makes it 120 seconds and "2
    // minutes ago".
    ZelvoState::SetClockEpoch(kSent + 60);
    ComPtr<IGFWin> window = MakeGF<IGFWin>(CLSID_GFWindow);
    const RECT r{100, 50, 100 + 640, 50 + 400};
    window->SetRect(&r);
    window->Show(GF_SW_SHOW);
    RowUnderTest row = c.make(window.Get());
    GFPaintPending();
    EXPECT_EQ(row.shownTime(), u"1 minute ago");
    const LONG before = row.timeArea();

    KVRunLoop::Instance().AdvanceClock(TimeTextsRefresh::kPeriodMs);
    GFPaintPending();
    EXPECT_EQ(row.shownTime(), u"2 minutes ago");
    if (before != 0) {
      // "1 minute ago" has 12 characters and "2 minutes ago" 13, so the area grows by one 6 pixel
      // letter. Rows whose time is an element of its own report 0 and skip this check.
      EXPECT_EQ(row.timeArea(), before + 6) << "the time's area follows its text, one letter longer";
    }

    // Exactly one: the row subscribes once, and the count shows that the tick above came through
    // this subscription.
    EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 1u);
    row.destroy();
    EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 0u) << "a destroyed row hears no more ticks";
    // One more tick with the row destroyed but its object perhaps still held by the functions
    // above; it must pass without touching the row.
    KVRunLoop::Instance().AdvanceClock(TimeTextsRefresh::kPeriodMs);
    window->Destroy();
  });
}

INSTANTIATE_TEST_SUITE_P(RowKinds, RowTimeTexts,
                         ::testing::Values(RowKindCase{"System", SystemRow}, RowKindCase{"Share", ShareRow},
                                           RowKindCase{"MyShare", MyShareRow}, RowKindCase{"Dynamic", DynamicRow},
                                           RowKindCase{"Widget", WidgetRow}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
