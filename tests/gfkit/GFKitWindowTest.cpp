// Windows: native handles made at the first Show, the tool-window style, the
// popup's owner window, the foreground window and the cursor, the platform core
// object and the configuration from a foundation data tree.
#include <zelvo/groundwork/KVData.h>
#include <zelvo/groundwork/PlatformCore.h>

#include "GFKitTestSupport.h"
#include "UiConfig.h"
#include "Window.h"

using namespace gftest;

namespace {

class GFKitWindow : public GFKitTest {};

TEST_F(GFKitWindow, NativeWindowIsMadeAtTheFirstShowAndStylesSetBeforeItStay) {
  auto win = Make<IGFWin>(CLSID_GFWindow);
  // Seeded with 1 so that the check for 0 shows GetHostWindow clearing its out value as well as
  // returning S_FALSE while there is no native window.
  GFNativeWindow native = 1;
  EXPECT_EQ(win->GetHostWindow(&native), S_FALSE);
  EXPECT_EQ(native, 0u);
  // The bit is added to whatever style is already there, before any native window exists. Reading
  // it back after Show proves that making the window does not reset it.
  win->SetExStyle(win->GetExStyle() | GF_WS_EX_TOOLWINDOW);
  EXPECT_FALSE(win->IsVisible());
  win->Show(GF_SW_SHOWNORMAL);
  EXPECT_EQ(win->GetHostWindow(&native), S_OK);
  EXPECT_NE(native, 0u);
  EXPECT_TRUE(win->IsVisible());
  EXPECT_EQ(win->GetExStyle() & GF_WS_EX_TOOLWINDOW, GF_WS_EX_TOOLWINDOW);
  // Hiding must make the window invisible, and both showing and restoring must bring it back. The
  // handle read afterwards must equal the first one, so none of these commands may remake the
  // native window.
  for (int cmd : {GF_SW_HIDE, GF_SW_SHOW, GF_SW_RESTORE}) {
    win->Show(cmd);
    EXPECT_EQ(win->IsVisible(), cmd != GF_SW_HIDE) << cmd;
  }
  GFNativeWindow again = 0;
  win->GetHostWindow(&again);
  EXPECT_EQ(again, native);
}

// However many elements change in a turn, one paint task is posted for them
// all; a change after it ran posts the next.
TEST_F(GFKitWindow, ATurnsChangesPostOnePaintTask) {
  auto win = Window(100, 100);
  std::vector<ComPtr<IGFElement>> boxes;
  // Ten strips of 10 pixels tile the 100 by 100 window; i = 3 gives top 30 and bottom 40.
  for (LONG i = 0; i < 10; ++i) boxes.push_back(Child(CLSID_GFFrame, win.Get(), RECT{0, i * 10, 100, i * 10 + 10}));
  // Building the window and its boxes may already have posted paint work. It is run off before the
  // counter is sampled, so the differences below count only what this test causes.
  gf::Loop::Get().RunPending();
  const std::uint64_t before = gf::WindowState::PaintTasksPosted();
  // Twenty changes in all, two on each of ten boxes, with no turn of the loop between them, so a
  // single posted task has to serve them all.
  for (auto& box : boxes) {
    box->Invalidate(nullptr);
    box->SetBackgroundColor(0xFF00FF00);
  }
  EXPECT_EQ(gf::WindowState::PaintTasksPosted() - before, 1u);
  gf::Loop::Get().RunPending();
  boxes[0]->Invalidate(nullptr);
  EXPECT_EQ(gf::WindowState::PaintTasksPosted() - before, 2u);
}

TEST_F(GFKitWindow, DestroyingThePopupsOwnerWindowClosesItOnALaterTurn) {
  auto popup = Make<IGFPopupWin>(CLSID_GFPopupWindow);
  auto destroyed = MakeComObject<DestroyRecorder>();
  popup.As<IGFEventSupporter>()->AddDestroyListener(destroyed.Get());
  popup->Show(GF_SW_SHOW);
  GFNativeWindow owner = 0;
  ASSERT_EQ(popup->GetOwnerWindow(&owner), S_OK);
  auto desktop = Make<IGFDesktop>(CLSID_GFDesktop);
  // The owner's native window is destroyed, not the popup itself. The listener must stay silent
  // until the loop runs, because the popup closes on a later turn and not inside this call. The
  // second destroy returns S_FALSE as the handle is gone by then.
  EXPECT_EQ(desktop->DestroyNativeWindow(owner), S_OK);
  EXPECT_TRUE(destroyed->heard.empty());
  gf::Loop::Get().RunPending();
  EXPECT_EQ(destroyed->heard.size(), 1u);
  EXPECT_EQ(desktop->DestroyNativeWindow(owner), S_FALSE);
}

TEST_F(GFKitWindow, ForegroundWindowAndCursorPosition) {
  auto desktop = Make<IGFDesktop>(CLSID_GFDesktop);
  auto main = Window(100, 100);
  GFNativeWindow mainNative = 0;
  main->GetHostWindow(&mainNative);
  EXPECT_EQ(desktop->GetForegroundWindow(), mainNative);  // a normal window takes it when shown
  auto popup = Make<IGFPopupWin>(CLSID_GFPopupWindow);
  popup->Show(GF_SW_SHOW);
  EXPECT_EQ(desktop->GetForegroundWindow(), mainNative);  // a popup does not
  GFNativeWindow popupNative = 0;
  popup->GetHostWindow(&popupNative);
  desktop->SetForegroundWindow(popupNative);
  EXPECT_EQ(desktop->GetForegroundWindow(), popupNative);
  // The expected cursor position is in screen coordinates: 107 is 100 + 7 and 59 is 50 + 9, which
  // puts the window's origin at (100, 50). A change to where windows are first placed breaks this
  // check.
  Move(main.Get(), 7, 9);
  POINT p;
  desktop->GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{107, 59}));
}

TEST_F(GFKitWindow, PlatformCoreMakesTheFrameworksClasses) {
  IKVPlatformCore* core = Util::Core::GetPlatformCore();
  ASSERT_TRUE(core);
  ComPtr<IGFControl> button;
  // The class id also serves as the interface id here, and the result is used as an IGFControl.
  // The SetButtonState call shows that the pointer really works as one.
  ASSERT_EQ(core->CreateObject(CLSID_GFButton, CLSID_GFButton, button.PutVoid()), S_OK);
  EXPECT_EQ(button->SetButtonState(GF_BTN_SELECTED), S_OK);
  ComPtr<IGFElement> image;
  EXPECT_EQ(core->CreateObject(CLSID_GFImage, IGFElement::iid, image.PutVoid()), S_OK);
}

TEST_F(GFKitWindow, ConfigurationFromAFoundationDataTree) {
  ComPtr<IKVData> root;
  ASSERT_EQ(Util::Data::CreateKVData(root.Put()), S_OK);
  root->SetName(u"ui");
  ComPtr<IKVData> style;
  root->AddChild(u"style", style.Put());
  style->SetString(u"name", u"msgcenter_tabbutton");
  style->SetString(u"selected-bg", u"#FF0474CB");
  auto config = Make<IGFConfig>(CLSID_GFConfig);
  // The path names no real directory, yet the call must succeed, since the style comes from the
  // tree. It lands in the shared gf::UiConfig, which is why the test clears that at its end.
  ASSERT_EQ(config->SetConfig(u"/nonexistent", root.Get()), S_OK);
  const gf::StyleClass* found = gf::UiConfig::Get().FindStyle("msgcenter_tabbutton");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->selectedBackground, 0xFF0474CBu);
  // A tab button of that class shows the selected look in state 3.
  auto win = Window(100, 40);
  auto tab = Make<IGFControl>(CLSID_GFTabButton);
  RECT r = R(0, 0, 88, 24);
  tab->SetRect(&r);
  tab->SetStyleClass(u"msgcenter_tabbutton");
  tab->Create(win.Get(), 0);
  tab->SetButtonState(GF_BTN_SELECTED);
  TempDir dir;
  std::string png = dir.path() + "/tab.png";
  win->SaveSnapshot(png.c_str());
  // The tab covers 88 by 24 pixels from the window's corner, so x = 44 is its middle and y = 2
  // lies just inside its top edge.
  EXPECT_EQ(PixelAt(png, 44, 2), 0xFF0474CBu);
  EXPECT_LT(config->SetConfig(u"/x", MakeComObject<DestroyRecorder>().Get()), 0);  // not a data tree
  gf::UiConfig::Get().Clear();
}

TEST_F(GFKitWindow, StackAsksACustomElementForItsHeight) {
  auto stack = Make<IGFFrame>(CLSID_GFStack);
  RECT r = R(0, 0, 100, 300);
  stack->SetRect(&r);
  auto custom = MakeComObject<TestCustom>();  // answers 77
  RECT cr = R(0, 0, 100, 10);
  custom->SetRect(&cr);
  custom->Create(stack.Get(), 0);
  auto after = Child(CLSID_GFText, stack.Get(), R(0, 0, 100, 10));
  // The element asked for a height of 10 but answers 77, so the stack must use the answer. The
  // text that follows then starts at 77, although its own rectangle said 0.
  EXPECT_EQ(RectOf(custom.Get()).Height(), 77);
  EXPECT_EQ(RectOf(after.Get()).top, 77);
}

}  // namespace
