// The desktop helper's window mode: the message box's window (its buttons by
// style, the answer of the button clicked or of closing it), and the library
// handing the box to its program with the texts as separate arguments.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <zelvo/gf/GFApi.h>
#include <zelvo/libs/DeskAideApi.h>

#include "FlyInAnimation.h"
#include "MessageBoxWindow.h"
#include "platform6/LoadedLibraries.h"
#include "state/WorldTestRoot.h"

namespace {

using DeskAide::MessageBoxWindow;

class DeskAideWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { GFSetBackend("headless"); }
  // Press and release fall on the same point, the centre of r, so both belong to one button. The
  // move goes first, as with a real mouse.
  static void Click(IGFWin* window, const RECT& r) {
    const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    GFInjectPointer(window, GFMSG_MOUSEMOVE, x, y, 0);
    GFInjectPointer(window, GFMSG_LBUTTONDOWN, x, y, 0);
    GFInjectPointer(window, GFMSG_LBUTTONUP, x, y, 0);
  }
};

// The style picks the buttons and the locale their words: 0x44 gives 6 and 7 (yes and no), 0x31
// gives 1 and 2 (OK and cancel). 1028 shares the words of 2052, and 1031 gets the English ones.
TEST_F(DeskAideWindowTest, EachButtonOfAStyleAnswersItsNumberInTheLocalesWords) {
  const struct {
    DWORD style;
    DWORD lcid;
    std::vector<std::u16string> labels;
    std::vector<int> answers;
    int closed;
  } cases[] = {
      {0x44, 2052, {u"是", u"否"}, {6, 7}, 7},
      {0x30, 2052, {u"确定"}, {1}, 1},
      {0x31, 1028, {u"确定", u"取消"}, {1, 2}, 2},
      {0x44, 1033, {u"Yes", u"No"}, {6, 7}, 7},
      {0x30, 1033, {u"OK"}, {1}, 1},
      {0x31, 1031, {u"OK", u"Cancel"}, {1, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.lcid);
    const std::vector<DeskAide::BoxButton> buttons = DeskAide::ButtonsOfStyle(c.style, c.lcid);
    // Must stop the test on a mismatch, because the loop below indexes labels and answers by the
    // button's number.
    ASSERT_EQ(buttons.size(), c.labels.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i].label, c.labels[i]);
      // Each button needs a box of its own, since a box keeps the first answer it got.
      auto box = MessageBoxWindow::Make("清空所有动态消息吗?", "提示", c.style, 100, 80, c.lcid);
      ASSERT_TRUE(box);
      box->Window()->Show(GF_SW_SHOW);
      // Showing the box must not choose anything: the answer tests false until the click.
      EXPECT_FALSE(box->Answer());
      Click(box->Window(), box->ButtonRects().at(i));
      EXPECT_EQ(box->Answer(), c.answers[i]);
    }
    // Closing without a click answers as the last button in these cases: 7 for yes/no, 2 for
    // OK/cancel, 1 for OK alone.
    auto box = MessageBoxWindow::Make("text", "caption", c.style, 100, 80, c.lcid);
    ASSERT_TRUE(box);
    box->Window()->Show(GF_SW_SHOW);
    box->Window()->Destroy();
    EXPECT_EQ(box->Answer(), c.closed);
  }
}

// The third hex digit from the right names the default button: 0x44 has the first, so Enter gives
// 6, while 0x144 has the second and Enter gives 7.
TEST_F(DeskAideWindowTest, EscapeAnswersAsClosingAndEnterAsTheDefaultButton) {
  using DeskAide::BoxKey;
  const struct {
    DWORD style;
    BoxKey key;
    int answer;
  } cases[] = {
      {0x44, BoxKey::kEscape, 7}, {0x44, BoxKey::kEnter, 6},  {0x144, BoxKey::kEnter, 7},
      {0x31, BoxKey::kEscape, 2}, {0x131, BoxKey::kEnter, 2}, {0x30, BoxKey::kEnter, 1},
      {0x30, BoxKey::kEscape, 1}, {0x230, BoxKey::kEnter, 1},  // no third button: the first
  };
  for (const auto& c : cases) {
    auto box = MessageBoxWindow::Make("a", "b", c.style, 100, 80, 1033);
    ASSERT_TRUE(box);
    box->Window()->Show(GF_SW_SHOW);
    box->OnKey(c.key);
    // Presses the other key as well. For 0x44, Escape followed by Enter must stay 7, although
    // Enter alone gives 6.
    box->OnKey(c.key == BoxKey::kEnter ? BoxKey::kEscape : BoxKey::kEnter);  // the first choice counts
    EXPECT_EQ(box->Answer(), c.answer) << c.style;
  }
}

// Half the difference of the sizes is added to the owner's corner: 200 + (640 - 360) / 2 = 340 and
// 120 + (580 - 120) / 2 = 350. A box larger than its owner gets a negative offset, which is kept
// and not moved to 0.
TEST_F(DeskAideWindowTest, TheBoxIsCentredOnItsOwner) {
  EXPECT_EQ(DeskAide::CentredOn(RECT{200, 120, 840, 700}, SIZE{360, 120}), (POINT{340, 350}));
  EXPECT_EQ(DeskAide::CentredOn(RECT{0, 0, 100, 100}, SIZE{360, 120}), (POINT{-130, -10}));
}

// The second button is clicked first because its 7 differs from the 6 that the later click would
// leave.
TEST_F(DeskAideWindowTest, OnlyTheFirstChoiceCounts) {
  auto box = MessageBoxWindow::Make("a", "b", 0x44, 100, 80, 2052);
  ASSERT_TRUE(box);
  box->Window()->Show(GF_SW_SHOW);
  Click(box->Window(), box->ButtonRects().at(1));
  Click(box->Window(), box->ButtonRects().at(0));
  box->Window()->Destroy();
  EXPECT_EQ(box->Answer(), 7);
}

// ---- the fly-in ----

class DeskAideFlyInTest : public DeskAideWindowTest {
 protected:
  void SetUp() override {
    DeskAideWindowTest::SetUp();
    KVRunLoop::Instance().UseManualClock(0);
  }
  // The run loop is one instance for the process, so a clock left on manual would stand still for
  // later tests.
  void TearDown() override { KVRunLoop::Instance().UseSystemClock(); }
  static constexpr RECT kFrom{100, 200, 148, 248};
  static constexpr LONG kBottom = 800;
};

TEST_F(DeskAideFlyInTest, IconSinksToTheBottomEdgeShrinking) {
  using DeskAide::FlyInAnimation;
  const RECT start = FlyInAnimation::RectAt(kFrom, kBottom, 0);
  EXPECT_EQ(start, kFrom);
  // At the last step the 48 pixel wide icon is down to 24, still centred on x = 124, the middle of
  // 100 and 148.
  const RECT end = FlyInAnimation::RectAt(kFrom, kBottom, FlyInAnimation::kSteps);
  EXPECT_EQ(end.bottom, kBottom);
  EXPECT_EQ(end.Width(), 24);
  EXPECT_EQ((end.left + end.right) / 2, 124);  // straight down
  for (int step = 1; step <= FlyInAnimation::kSteps; ++step) {
    const RECT before = FlyInAnimation::RectAt(kFrom, kBottom, step - 1);
    const RECT now = FlyInAnimation::RectAt(kFrom, kBottom, step);
    // The top must move at each step, but the width may stay the same between two steps, as it
    // counts in whole pixels.
    EXPECT_GT(now.top, before.top) << step;
    EXPECT_LE(now.Width(), before.Width()) << step;
  }
}

TEST_F(DeskAideFlyInTest, RunsOnTheLoopsTimersAndGoesAway) {
  using DeskAide::FlyInAnimation;
  // The icon file does not exist, yet the window is made and runs its course.
  auto flyIn = FlyInAnimation::Start("/no/such/icon.png", kFrom, kBottom);
  ASSERT_TRUE(flyIn);
  RECT shown{};
  flyIn->Window()->GetRect(&shown);
  EXPECT_EQ(shown, kFrom);
  KVRunLoop::Instance().AdvanceClock(FlyInAnimation::kStepMs * 10);
  flyIn->Window()->GetRect(&shown);
  EXPECT_EQ(shown, FlyInAnimation::RectAt(kFrom, kBottom, 10));
  // Ten intervals have passed already; the rest brings the total to kSteps + 1, one interval
  // beyond the last step, by which time the animation counts as finished.
  KVRunLoop::Instance().AdvanceClock(FlyInAnimation::kStepMs * (FlyInAnimation::kSteps + 1 - 10));
  EXPECT_TRUE(flyIn->Finished());
  EXPECT_FALSE(FlyInAnimation::Start("/icon.png", RECT{10, 10, 10, 40}, kBottom));  // empty: no window
}

TEST_F(DeskAideFlyInTest, RunningFlyInsAreKeptUntilTheyEnd) {
  // The caller gets nothing to hold, so the fly-ins have to be kept alive on the helper's side.
  // Two with the same arguments count as two.
  DeskAide::StartFlyIn("/icon.png", kFrom, kBottom);
  DeskAide::StartFlyIn("/icon.png", kFrom, kBottom);
  EXPECT_EQ(DeskAide::RunningFlyIns(), 2u);
  KVRunLoop::Instance().AdvanceClock(DeskAide::FlyInAnimation::kStepMs *
                                     (DeskAide::FlyInAnimation::kSteps + 1));
  EXPECT_EQ(DeskAide::RunningFlyIns(), 0u);
}

// ---- the library's side ----

class DeskAideWindowModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZELVO_DESKAIDE_WINDOWS", "1", 1);
    setenv("P6_STANDIN_ARGS", (root_.Path() / "args").c_str(), 1);
    messageBox_ =
        libraries_.Export<DeskAideApi::ZDMessageBoxFn>("deskaide.so", DeskAideApi::Names::ZDMessageBox);
    ASSERT_TRUE(messageBox_);
  }
  // Only some tests set the answer; unsetting a variable that is not there does nothing.
  void TearDown() override {
    unsetenv("ZELVO_DESKAIDE_WINDOWS");
    unsetenv("P6_STANDIN_ARGS");
    unsetenv("P6_STANDIN_ANSWER");
  }
  // Not part of SetUp, because one test needs a bin folder without the program.
  void InstallStandIn() const {
    std::filesystem::copy_file(P6_STANDIN_PROGRAM, root_.Bin() / "zelvo-msgbox",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Splits the file at the zero byte that ends each argument, the last one included, so an
  // argument may hold spaces and line breaks. A file that was never written gives an empty list.
  std::vector<std::string> StandInArguments() const {
    std::ifstream in(root_.Path() / "args", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\0', at);
      arguments.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return arguments;
  }

  WorldTestRoot root_;
  // Declared after root_, whose bin folder it is built from, and so destroyed, with its libraries
  // unloaded, before the root.
  LoadedLibraries libraries_{root_.Bin()};
  DeskAideApi::ZDMessageBoxFn messageBox_ = nullptr;
};

// The text is full of shell syntax: passed through a shell, it would arrive changed and touch
// would create x. The program gets the style in decimal (0x44 is 68), the caption, the text and
// the owner's number, in that order.
TEST_F(DeskAideWindowModeTest, TheBoxProgramGetsTheTextsWholeAndItsAnswerIsReturned) {
  InstallStandIn();
  setenv("P6_STANDIN_ANSWER", "6", 1);
  const char* text = "清空? $(touch x) 'a' \"b\"\nline two";
  EXPECT_EQ(messageBox_(0x2a0000b, text, "提示 ; ls", 0x44), 6);
  EXPECT_EQ(StandInArguments(), (std::vector<std::string>{"68", "提示 ; ls", text, std::to_string(0x2a0000b)}));
  EXPECT_FALSE(std::filesystem::exists(root_.Bin() / "x"));
}

TEST_F(DeskAideWindowModeTest, NoUsableAnswerIsNoButton) {
  InstallStandIn();
  for (const char* printed : {"", "yes"}) {
    setenv("P6_STANDIN_ANSWER", printed, 1);
    EXPECT_EQ(messageBox_(0, "a", "b", 0x44), 0) << printed;
  }
}

TEST_F(DeskAideWindowModeTest, WithoutTheBoxProgramNoButtonIsChosen) {
  EXPECT_EQ(messageBox_(0, "a", "b", 0x44), 0);
}

TEST_F(DeskAideWindowModeTest, AFlyInStillRunningEndsWithTheLibrary) {
  // This fixture does not derive from the headless one, so the test selects the backend and the
  // clock itself.
  GFSetBackend("headless");
  KVRunLoop::Instance().UseManualClock(0);
  auto animation = libraries_.Export<DeskAideApi::ZDDoPreInstallAnimationFn>(
      "deskaide.so", DeskAideApi::Names::ZDDoPreInstallAnimation);
  ASSERT_TRUE(animation);
  animation(2001, "/icon.png", 10, 10, 58, 58);
  KVRunLoop::Instance().AdvanceClock(60);
  libraries_.UnloadAll();                    // deskaide.so goes mid-flight
  // A timer left behind would call into code that is no longer mapped and crash here.
  KVRunLoop::Instance().AdvanceClock(2000);  // no timer of the unloaded library is left to fire
  KVRunLoop::Instance().UseSystemClock();
}

TEST_F(DeskAideWindowModeTest, ASetAnswerIsGivenWithoutAWindow) {
  InstallStandIn();
  ZelvoState::PlatformJournal::Instance().SetAnswer("ZDMessageBox", 7);
  EXPECT_EQ(messageBox_(0, "a", "b", 0x44), 7);
  EXPECT_FALSE(std::filesystem::exists(root_.Path() / "args"));
}

}  // namespace
