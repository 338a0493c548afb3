// The element tree: making by class id, names, child order, finding, removing,
// destroying, destroy listeners, and custom elements over an inner object.
#include "GFKitTestSupport.h"

using namespace gftest;

namespace {

// Drives the element tree through its public interfaces and checks the result codes, child order
// and element lifetimes that come back. The base fixture selects the headless backend and notes
// the live element count before each test, so a test can compare against it after a teardown.
// Children mostly come from Child, which sets the rectangle and name before Create attaches them
// to a parent. Destroyed elements are still called on purpose: the local ComPtr keeps the object
// reachable, and the call must fail with a code.
class GFKitTree : public GFKitTest {};

TEST_F(GFKitTree, EveryClassIdMakesAnObjectAnsweringItsMainInterface) {
  const CLSID* ids[] = {&CLSID_GFGenericControl, &CLSID_GFFrame,   &CLSID_GFStack,          &CLSID_GFText,
                        &CLSID_GFTextLine,       &CLSID_GFButton,  &CLSID_GFTabButton,      &CLSID_GFTabPanel,
                        &CLSID_GFImage,          &CLSID_GFPicture, &CLSID_GFAnimation,      &CLSID_GFWindow,
                        &CLSID_GFPopupWindow,    &CLSID_GFFont,    &CLSID_GFSlideAnimation, &CLSID_GFConfig,
                        &CLSID_GFDesktop};
  for (const CLSID* id : ids) {
    ComPtr<IUnknown> object;
    // The class id is passed as the interface id too, so each object must also answer a query for
    // its own class id.
    EXPECT_EQ(GFCreateObject(id, id, object.PutVoid()), S_OK);
    EXPECT_TRUE(object);
  }
  ComPtr<IUnknown> none;
  const CLSID unknown = MakeGuid("00000000-1111-2222-3333-444444444444");
  EXPECT_LT(GFCreateObject(&unknown, &IUnknown::iid, none.PutVoid()), 0);
  // Make drops the result code, so a refused interface shows up only as a null pointer.
  EXPECT_FALSE(Make<IGFWin>(CLSID_GFText));  // a text is no window
  EXPECT_TRUE(Make<IGFPopupWin>(CLSID_GFPopupWindow));
  EXPECT_TRUE(Make<IGFTabPanel>(CLSID_GFTabPanel));
}

TEST_F(GFKitTree, FindChildSearchesTheWholeSubtreeByNameAndInterface) {
  auto root = Make<IGFElement>(CLSID_GFFrame);
  auto mid = Child(CLSID_GFFrame, root.Get(), R(0, 0, 10, 10), u"Mid");
  auto deep = Child(CLSID_GFButton, mid.Get(), R(0, 0, 5, 5), u"Deep");
  ComPtr<IGFControl> found;
  EXPECT_EQ(root->FindChild(u"Deep", IGFControl::iid, found.PutVoid()), S_OK);
  // Both sides are brought to IGFElement so that the same base pointer is compared. Deep is a
  // grandchild of root, which proves the search goes below direct children.
  EXPECT_EQ(static_cast<IGFElement*>(found.Get()), deep.Get());
  ComPtr<IGFWin> notAWindow;
  // The name matches here but the interface does not. The call must fail and leave the out pointer
  // null.
  EXPECT_LT(root->FindChild(u"Deep", IGFWin::iid, notAWindow.PutVoid()), 0);
  EXPECT_FALSE(notAWindow);
  ComPtr<IGFElement> absent;
  EXPECT_LT(root->FindChild(u"Nobody", IGFElement::iid, absent.PutVoid()), 0);
  EXPECT_FALSE(absent);
}

TEST_F(GFKitTree, ChildOrderIndexAndRemoval) {
  auto root = Make<IGFElement>(CLSID_GFFrame);
  auto a = Child(CLSID_GFText, root.Get(), R(0, 0, 1, 1), u"a");
  auto b = Child(CLSID_GFText, root.Get(), R(0, 0, 1, 1), u"b");
  auto c = Child(CLSID_GFText, root.Get(), R(0, 0, 1, 1), u"c");
  // Joins the one-letter names in index order, so a whole child order compares as one string.
  auto order = [&] {
    std::u16string names;
    for (LONG i = 0; i < root->GetChildCount(); ++i) {
      ComPtr<IGFElement> e;
      root->GetChildAt(i, e.Put());
      LPCWSTR n;
      e->GetElementName(&n);
      names += n;
    }
    return names;
  };
  EXPECT_EQ(order(), u"abc");
  EXPECT_EQ(root->SetChildIndex(c.Get(), 0), S_OK);
  EXPECT_EQ(order(), u"cab");
  EXPECT_EQ(root->SetChildIndex(c.Get(), 99), S_OK);  // clamped to the end
  EXPECT_EQ(order(), u"abc");
  EXPECT_EQ(root->RemoveChild(b.Get()), S_OK);
  EXPECT_EQ(order(), u"ac");
  RECT r;
  EXPECT_EQ(b->GetRect(&r), E_FAIL);  // removed means destroyed
  // b is no longer among root's children, so a second removal is a bad argument, not a repeated
  // success.
  EXPECT_EQ(root->RemoveChild(b.Get()), E_INVALIDARG);
  ComPtr<IGFElement> out;
  EXPECT_EQ(root->GetChildAt(5, out.Put()), E_INVALIDARG);
}

TEST_F(GFKitTree, CreateRefusesCyclesAndDestroyedParents) {
  auto a = Make<IGFElement>(CLSID_GFFrame);
  auto b = Child(CLSID_GFFrame, a.Get(), R(0, 0, 1, 1));
  // b already sits under a, so attaching a below b would close a loop.
  EXPECT_EQ(a->Create(b.Get(), 0), E_INVALIDARG);
  auto gone = Make<IGFElement>(CLSID_GFFrame);
  gone->Destroy();
  auto c = Make<IGFElement>(CLSID_GFText);
  // A destroyed parent gives E_FAIL, while a cycle gives E_INVALIDARG; the two refusals stay
  // distinct.
  EXPECT_EQ(c->Create(gone.Get(), 0), E_FAIL);
}

TEST_F(GFKitTree, DestroyTellsListenersOnceAndTheElementAnswersNothingAfter) {
  auto root = Make<IGFElement>(CLSID_GFFrame);
  auto child = Child(CLSID_GFButton, root.Get(), R(0, 0, 5, 5));
  auto kept = MakeComObject<DestroyRecorder>();
  auto removed = MakeComObject<DestroyRecorder>();
  auto childSupporter = child.As<IGFEventSupporter>();
  childSupporter->AddDestroyListener(kept.Get());
  childSupporter->AddDestroyListener(removed.Get());
  EXPECT_EQ(childSupporter->RemoveDestroyListener(removed.Get()), S_OK);
  // Destroying root takes the child with it. The later Destroy on the child still succeeds but
  // must not notify again, so kept hears exactly one call.
  EXPECT_EQ(root->Destroy(), S_OK);
  EXPECT_EQ(root->Destroy(), S_OK);  // idempotent
  EXPECT_EQ(child->Destroy(), S_OK);
  ASSERT_EQ(kept->heard.size(), 1u);
  EXPECT_EQ(kept->heard[0], child.Get());
  EXPECT_TRUE(removed->heard.empty());
  RECT r;
  EXPECT_EQ(child->GetRect(&r), E_FAIL);
  EXPECT_EQ(child->SetText(u"x"), E_FAIL);
  EXPECT_EQ(childSupporter->AddEventListener(GFEVT_CLICK, MakeComObject<EventRecorder>().Get()), E_FAIL);
  // GetChildCount returns a plain count rather than a result code, so a destroyed root reports 0.
  EXPECT_EQ(root->GetChildCount(), 0);
}

TEST_F(GFKitTree, DestroyInsideItsOwnDestroyListenerIsSafe) {
  auto e = Make<IGFElement>(CLSID_GFText);
  struct Again : ComObject<Again, IGFElementDestroyListener> {
    int calls = 0;
    HRESULT OnElementDestroy(IGFElement* el) override {
      ++calls;
      // Re-enters Destroy while the first call is still notifying. If the nested call notified
      // again, this would recurse without end.
      return el->Destroy();
    }
  };
  auto l = MakeComObject<Again>();
  e.As<IGFEventSupporter>()->AddDestroyListener(l.Get());
  e->Destroy();
  EXPECT_EQ(l->calls, 1);
}

TEST_F(GFKitTree, DetachedListenerTemplatesReachNothing) {
  struct Owner {
    int events = 0, destroys = 0;
    HRESULT OnEvent(const GFEvent*) { return ++events, S_OK; }
    HRESULT OnGone(IGFElement*) { return ++destroys, S_OK; }
  } owner;
  auto ev = MakeComObject<CGFEventListener<Owner>>(&owner, &Owner::OnEvent);
  auto gone = MakeComObject<CGFElementDestroyListener<Owner>>(&owner, &Owner::OnGone);
  GFEvent e;
  ev->OnEvent(&e);
  ev->Detach();
  gone->Detach();
  // After Detach the listener answers S_FALSE and leaves owner alone, so events stays at 1 from
  // the call made before it.
  EXPECT_EQ(ev->OnEvent(&e), S_FALSE);
  EXPECT_EQ(gone->OnElementDestroy(nullptr), S_FALSE);
  EXPECT_EQ(owner.events, 1);
  EXPECT_EQ(owner.destroys, 0);
}

TEST_F(GFKitTree, BeginEndUpdateBatchesLayout) {
  auto stack = Make<IGFFrame>(CLSID_GFStack);
  RECT r = R(0, 0, 100, 100);
  stack->SetRect(&r);
  // Opened before the children are added, so that attaching them does not trigger a layout.
  stack->BeginUpdate();
  auto a = Child(CLSID_GFText, stack.Get(), R(0, 0, 100, 10));
  auto b = Child(CLSID_GFText, stack.Get(), R(0, 0, 100, 10));
  EXPECT_EQ(RectOf(b.Get()).top, 0);  // not laid out yet
  stack->EndUpdate();
  // a is 10 high and starts at 0, so the stack moves b from its given top of 0 to 10.
  EXPECT_EQ(RectOf(b.Get()).top, 10);
  EXPECT_EQ(stack->EndUpdate(), E_FAIL);  // unbalanced
}

TEST_F(GFKitTree, CustomElementWithoutInnerFailsEveryForwardedOperation) {
  // Passing false skips AttachInner, leaving no object to forward calls to.
  auto custom = MakeComObject<TestCustom>(false);
  RECT r;
  EXPECT_EQ(custom->GetRect(&r), E_FAIL);
  EXPECT_EQ(custom->Create(nullptr, 0), E_FAIL);
  EXPECT_EQ(custom->SetButtonState(3), E_FAIL);
  EXPECT_EQ(static_cast<HRESULT>(0x80004005u), E_FAIL);
}

TEST_F(GFKitTree, ParentHoldsTheOuterObjectOfACustomElement) {
  auto root = Make<IGFElement>(CLSID_GFFrame);
  TestCustom* raw = nullptr;
  {
    auto custom = MakeComObject<TestCustom>();
    // A plain pointer that owns nothing. Once the block ends, root's reference keeps the element
    // alive, so raw is good only until root is destroyed.
    raw = custom.Get();
    RECT r = R(0, 0, 20, 20);
    custom->SetRect(&r);
    custom->SetElementName(u"Row");
    ASSERT_EQ(custom->Create(root.Get(), 0), S_OK);
  }
  // Found by name as the outer object, with its own interface.
  ComPtr<ITestCustom> found;
  ASSERT_EQ(root->FindChild(u"Row", ITestCustom::iid, found.PutVoid()), S_OK);
  EXPECT_EQ(found.Get(), static_cast<ITestCustom*>(raw));
  EXPECT_EQ(found->Ping(), S_OK);
  ComPtr<IGFElement> first;
  root->GetChildAt(0, first.Put());
  // The cast goes through ITestCustom to name the base path by which the IGFElement pointer is
  // reached.
  EXPECT_EQ(first.Get(), static_cast<IGFElement*>(static_cast<ITestCustom*>(raw)));
  // Both pointers hold references to the custom element. They are dropped first so that root is
  // its last owner and the live count can fall.
  found.Reset();
  first.Reset();
  root->Destroy();                                       // the hook runs once on the outer object
  EXPECT_EQ(gf::Element::LiveCount(), liveBefore_ + 1);  // only root is left
}

TEST_F(GFKitTree, OuterHookRunsOnceWhenTheCustomElementIsDestroyed) {
  auto custom = MakeComObject<TestCustom>();
  auto root = Make<IGFElement>(CLSID_GFFrame);
  custom->Create(root.Get(), 0);
  custom->Destroy();
  custom->Destroy();
  // The second Destroy must not reach the hook again, so the count stays at 1.
  EXPECT_EQ(custom->destroyHooks, 1);
  EXPECT_EQ(root->GetChildCount(), 0);
}

}  // namespace
