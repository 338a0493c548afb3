// The rows' event routing: one listener per element however often it is asked
// for, handlers by element and event, nothing heard after Clear or after the
// element is gone.
#include <gtest/gtest.h>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>

#include "lists/CGFEventListenerHelper.h"

namespace {

// Stage puts a real button in a headless window and injects pointer input, so a count in Owner
// rises when the route from input through the element's listeners to the handler works. Handlers
// are registered through the helper, which is declared after Stage and Owner in the tests that use
// them and so is destroyed first. The refusal test needs no Stage, because it passes a null
// element.
template <class I>
ComPtr<I> Make(const CLSID& clsid) {
  ComPtr<I> out;
  GFCreateObject(&clsid, &IIDOf<I>(), out.PutVoid());
  return out;
}

struct Owner {
  int clicks = 0;
  int others = 0;
  HRESULT OnClick(const GFEvent*) {
    ++clicks;
    return S_OK;
  }
  HRESULT OnOther(const GFEvent*) {
    ++others;
    return S_OK;
  }
};

// Sends the click event as the window would, through the element's listeners.
struct Stage {
  Stage() {
    GFSetBackend("headless");
    window = Make<IGFWin>(CLSID_GFWindow);
    const RECT r{100, 50, 400, 250};
    window->SetRect(&r);
    button = Make<IGFControl>(CLSID_GFButton);
    const RECT b{10, 10, 90, 40};
    button->SetRect(&b);
    button->Create(window.Get(), 0);
    window->Show(GF_SW_SHOW);
  }
  ~Stage() { window->Destroy(); }
  // The window starts at (100, 50) and the button covers 10..90 by 10..40 inside it, so the
  // injected point (150, 75) is (50, 25) in the window, the button's middle.
  void Click() {
    GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, 150, 75, 0);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONDOWN, 150, 75, 0);
    GFInjectPointer(window.Get(), GFMSG_LBUTTONUP, 150, 75, 0);
  }
  ComPtr<IGFWin> window;
  ComPtr<IGFControl> button;
};

TEST(ItemCtrlListeners, SecondListenKeepsOneElementAndTheLastHandler) {
  Stage stage;
  Owner owner;
  CGFEventListenerHelper<Owner> helper(&owner);
  ASSERT_TRUE(helper.Listen(stage.button.Get(), GFEVT_CLICK, &Owner::OnOther));
  // Registering the same element and event again replaces OnOther, so the click below must raise
  // clicks and leave others at 0.
  ASSERT_TRUE(helper.Listen(stage.button.Get(), GFEVT_CLICK, &Owner::OnClick));
  EXPECT_EQ(helper.ElementCount(), 1u);
  stage.Click();
  EXPECT_EQ(owner.clicks, 1);
  EXPECT_EQ(owner.others, 0);

  helper.Clear();
  EXPECT_EQ(helper.ElementCount(), 0u);
  stage.Click();
  EXPECT_EQ(owner.clicks, 1) << "nothing heard after Clear";
}

TEST(ItemCtrlListeners, DestroyedElementIsForgotten) {
  Stage stage;
  Owner owner;
  CGFEventListenerHelper<Owner> helper(&owner);
  ASSERT_TRUE(helper.Listen(stage.button.Get(), GFEVT_CLICK, &Owner::OnClick));
  stage.button->Destroy();
  // No Clear is called here: the count has to fall through the element's own destruction.
  EXPECT_EQ(helper.ElementCount(), 0u);
  EXPECT_FALSE(helper.Handles(stage.button.Get(), GFEVT_CLICK));
}

TEST(ItemCtrlListeners, ElementWithoutEventsIsRefused) {
  Owner owner;
  CGFEventListenerHelper<Owner> helper(&owner);
  EXPECT_FALSE(helper.Listen(nullptr, GFEVT_CLICK, &Owner::OnClick));
  EXPECT_EQ(helper.ElementCount(), 0u);
}

TEST(ItemCtrlListeners, HelperGoneBeforeTheElementLeavesNoCallback) {
  Stage stage;
  Owner owner;
  {
    CGFEventListenerHelper<Owner> helper(&owner);
    helper.Listen(stage.button.Get(), GFEVT_CLICK, &Owner::OnClick);
  }
  stage.Click();
  EXPECT_EQ(owner.clicks, 0);
}

}  // namespace
