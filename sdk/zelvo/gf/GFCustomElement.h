// Templates for custom elements and listener objects, header-only so that the
// app instantiates them without seeing the framework's inside.
//
// A custom element is an outer object over an inner framework element (a generic
// control, or one built from markup). The outer hands itself to the inner with
// SetOuter; the inner then passes the outer its messages (IGFMessageHandler),
// size questions (IGFCalcSizeSupporter) and the OnDestroy hook, and the parent
// of the inner holds the outer. Every element operation the outer does not
// override goes to the inner unchanged; without an inner object it fails with
// E_FAIL (0x80004005).
#pragma once

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

// A derived class attaches its inner object with AttachInner before it uses any element operation.
// Calls from outside then run down through inner_, while messages and hooks come back up through
// the pointer given to SetOuter. An override that still wants the inner object's behaviour calls
// this class's version of the operation, or InnerHandleMessage and InnerCalcSize for the two
// questions that lie outside the element chain. IOwn must be IBase or derive from it, so that each
// operation forwarded to IBase exists in IOwn to be overridden.
template <class IOwn, class IBase = IGFControl>
class TGFCustomElement : public IOwn {
  static_assert(std::is_base_of_v<IBase, IOwn>, "the own interface derives from the forwarded one");

 public:
  // Takes the inner object (a reference of its own is kept) and makes this its
  // outer. Fails when the object does not answer IBase.
  HRESULT AttachInner(IUnknown* inner) {
    // The new object is held in a local until it has answered IBase, so a refused object leaves an
    // earlier inner object attached and working.
    ComPtr<IBase> base;
    // Whatever code the query failed with, the caller sees E_FAIL.
    if (!inner || FAILED(inner->QueryInterface(IIDOf<IBase>(), base.PutVoid())) || !base) return E_FAIL;
    // The old inner object may live on through other references, so it must forget this outer
    // before it is let go. Attaching the same object twice also works: its outer is cleared here
    // and set again below.
    if (inner_) inner_->SetOuter(nullptr);
    inner_ = base;
    // inner_ is already set at this point, so a failure from SetOuter is reported but the object
    // stays attached. The cast picks the IOwn base, whose IUnknown identifies this outer.
    return inner_->SetOuter(static_cast<IOwn*>(this));
  }
  // Borrowed: no reference is added for the caller, and it is null until AttachInner has
  // succeeded.
  IBase* Inner() const { return inner_.Get(); }
  template <class I>
  ComPtr<I> InnerAs() const {
    // The word template is required because the type of inner_ depends on IBase; without it the
    // compiler would read the < as a comparison.
    return inner_.template As<I>();
  }

  // The inner object's own handling of a message (what happens when the outer
  // does not take it).
  HRESULT InnerHandleMessage(GFMessage* message, BOOL* handled) {
    // IGFMessageHandler is not part of the element chain, so it is queried for on each call and
    // the reference is dropped on return. When the inner object does not answer it, *handled is
    // left as the caller set it.
    auto handler = InnerAs<IGFMessageHandler>();
    return handler ? handler->HandleMessage(message, handled) : E_FAIL;
  }
  HRESULT InnerCalcSize(SIZE* size) {
    // On E_FAIL the size still holds the limits that came in, so a caller must not take it for a
    // measured size.
    auto calc = InnerAs<IGFCalcSizeSupporter>();
    return calc ? calc->CalcSize(size) : E_FAIL;
  }

  // Answers the ids of the element chain this object implements, for the
  // derived class's query step (ComObject's QueryExtraInterface).
  bool QueryChainInterface(REFIID riid, void** object) {
    // *object must be null on entry, because a match is recognised only by its having been filled.
    // The ids tested stop at the level IOwn reaches: with an IOwn derived from IGFControl, asking
    // for IGFFrame succeeds, while asking for IGFWin leaves *object null and gives false. The id
    // of an own interface that extends the chain is not tested here.
    IOwn* self = this;
    if (riid == IGFElement::iid) {
      *object = static_cast<IGFElement*>(self);
    } else if constexpr (std::is_base_of_v<IGFFrame, IOwn>) {
      // These tests are compiled in only where IOwn has the interface; a static_cast to an
      // unrelated one would not compile.
      if (riid == IGFFrame::iid) *object = static_cast<IGFFrame*>(self);
      if constexpr (std::is_base_of_v<IGFControl, IOwn>) {
        if (riid == IGFControl::iid) *object = static_cast<IGFControl*>(self);
      }
      if constexpr (std::is_base_of_v<IGFWin, IOwn>) {
        if (riid == IGFWin::iid) *object = static_cast<IGFWin*>(self);
      }
      if constexpr (std::is_base_of_v<IGFPopupWin, IOwn>) {
        if (riid == IGFPopupWin::iid) *object = static_cast<IGFPopupWin*>(self);
      }
    }
    // Nothing matched and no reference was taken, so the caller can go on to try other ids.
    if (!*object) return false;
    // The reference belongs to the caller, as QueryInterface demands. Going from void* straight to
    // IUnknown* relies on the single-inheritance chain, where IUnknown shares the address of the
    // interface stored above.
    static_cast<IUnknown*>(*object)->AddRef();
    return true;
  }

  HRESULT Create(IGFElement* parent, DWORD flags) override {
    return inner_ ? inner_->Create(parent, flags) : E_FAIL;
  }
  HRESULT Destroy() override { return inner_ ? inner_->Destroy() : E_FAIL; }
  // The inner object's Destroy calls this hook on the outer, and by default it comes back down to
  // the inner object's own OnDestroy. An override that cleans up should therefore call this
  // version as well.
  HRESULT OnDestroy() override { return inner_ ? inner_->OnDestroy() : E_FAIL; }
  // This does not record an outer for this object: it replaces the outer known to the inner
  // object, which then reports to the new one instead of to this.
  HRESULT SetOuter(IUnknown* outer) override { return inner_ ? inner_->SetOuter(outer) : E_FAIL; }
  // Without an inner object the out parameter is not written, here and in the other getters, so
  // callers must test the result before reading it.
  HRESULT GetParent(IGFElement** parent) override { return inner_ ? inner_->GetParent(parent) : E_FAIL; }
  HRESULT FindChild(LPCWSTR name, REFIID iid, void** child) override {
    return inner_ ? inner_->FindChild(name, iid, child) : E_FAIL;
  }
  // A count has no room for an error code: E_FAIL read as a LONG would be -2147467259. With 0, a
  // loop over the children simply does nothing.
  LONG GetChildCount() override { return inner_ ? inner_->GetChildCount() : 0; }
  HRESULT GetChildAt(LONG index, IGFElement** child) override {
    return inner_ ? inner_->GetChildAt(index, child) : E_FAIL;
  }
  HRESULT RemoveChild(IGFElement* child) override { return inner_ ? inner_->RemoveChild(child) : E_FAIL; }
  HRESULT SetChildIndex(IGFElement* child, LONG index) override {
    return inner_ ? inner_->SetChildIndex(child, index) : E_FAIL;
  }
  HRESULT BeginUpdate() override { return inner_ ? inner_->BeginUpdate() : E_FAIL; }
  HRESULT EndUpdate() override { return inner_ ? inner_->EndUpdate() : E_FAIL; }
  HRESULT SetElementName(LPCWSTR name) override { return inner_ ? inner_->SetElementName(name) : E_FAIL; }
  HRESULT GetElementName(LPCWSTR* name) override { return inner_ ? inner_->GetElementName(name) : E_FAIL; }
  HRESULT GetWindow(IGFWin** window) override { return inner_ ? inner_->GetWindow(window) : E_FAIL; }
  HRESULT GetRect(RECT* rect) override { return inner_ ? inner_->GetRect(rect) : E_FAIL; }
  HRESULT SetRect(const RECT* rect) override { return inner_ ? inner_->SetRect(rect) : E_FAIL; }
  HRESULT GetClientRect(RECT* rect) override { return inner_ ? inner_->GetClientRect(rect) : E_FAIL; }
  HRESULT GetScreenRect(RECT* rect) override { return inner_ ? inner_->GetScreenRect(rect) : E_FAIL; }
  HRESULT GetSize(SIZE* size) override { return inner_ ? inner_->GetSize(size) : E_FAIL; }
  HRESULT SetSize(LONG width, LONG height) override {
    return inner_ ? inner_->SetSize(width, height) : E_FAIL;
  }
  HRESULT SetMargins(LONG left, LONG top, LONG right, LONG bottom) override {
    return inner_ ? inner_->SetMargins(left, top, right, bottom) : E_FAIL;
  }
  HRESULT SetAnchor(LPCWSTR anchor) override { return inner_ ? inner_->SetAnchor(anchor) : E_FAIL; }
  HRESULT ScreenPoint2ClientPoint(POINT* point) override {
    return inner_ ? inner_->ScreenPoint2ClientPoint(point) : E_FAIL;
  }
  HRESULT SetHidden(BOOL hidden) override { return inner_ ? inner_->SetHidden(hidden) : E_FAIL; }
  HRESULT Show(int command) override { return inner_ ? inner_->Show(command) : E_FAIL; }
  // Not E_FAIL, which is nonzero and would read as visible; IsEnabled gives 0 for the same reason.
  BOOL IsVisible() override { return inner_ ? inner_->IsVisible() : 0; }
  HRESULT SetEnabled(BOOL enabled) override { return inner_ ? inner_->SetEnabled(enabled) : E_FAIL; }
  BOOL IsEnabled() override { return inner_ ? inner_->IsEnabled() : 0; }
  HRESULT Invalidate(const RECT* rect) override { return inner_ ? inner_->Invalidate(rect) : E_FAIL; }
  HRESULT SetSkin(LPCWSTR skin) override { return inner_ ? inner_->SetSkin(skin) : E_FAIL; }
  HRESULT SetTooltip(LPCWSTR text) override { return inner_ ? inner_->SetTooltip(text) : E_FAIL; }
  HRESULT SetCursor(LPCWSTR cursor) override { return inner_ ? inner_->SetCursor(cursor) : E_FAIL; }
  HRESULT SetBackgroundColor(DWORD argb) override {
    return inner_ ? inner_->SetBackgroundColor(argb) : E_FAIL;
  }
  HRESULT SetText(LPCWSTR text) override { return inner_ ? inner_->SetText(text) : E_FAIL; }
  HRESULT GetText(LPCWSTR* text) override { return inner_ ? inner_->GetText(text) : E_FAIL; }
  HRESULT SetTextColor(DWORD argb) override { return inner_ ? inner_->SetTextColor(argb) : E_FAIL; }
  HRESULT SetTextFormat(DWORD format) override { return inner_ ? inner_->SetTextFormat(format) : E_FAIL; }
  HRESULT SetFontWeight(LONG weight) override { return inner_ ? inner_->SetFontWeight(weight) : E_FAIL; }
  HRESULT GetFont(IGFFont** font) override { return inner_ ? inner_->GetFont(font) : E_FAIL; }
  HRESULT SetFont(IGFFont* font) override { return inner_ ? inner_->SetFont(font) : E_FAIL; }
  HRESULT SetFontSize(float points) override { return inner_ ? inner_->SetFontSize(points) : E_FAIL; }
  HRESULT SetLineFormat(DWORD preset) override { return inner_ ? inner_->SetLineFormat(preset) : E_FAIL; }
  HRESULT SetFillLine(BOOL fill) override { return inner_ ? inner_->SetFillLine(fill) : E_FAIL; }
  HRESULT SetAutoSize(BOOL autoSize) override { return inner_ ? inner_->SetAutoSize(autoSize) : E_FAIL; }
  HRESULT SetShielded(BOOL shielded) override { return inner_ ? inner_->SetShielded(shielded) : E_FAIL; }
  HRESULT SetImageFile(LPCWSTR path) override { return inner_ ? inner_->SetImageFile(path) : E_FAIL; }
  HRESULT SetImageData(const void* data, DWORD length) override {
    return inner_ ? inner_->SetImageData(data, length) : E_FAIL;
  }
  HRESULT SetTexture(const GFTexture* texture) override {
    return inner_ ? inner_->SetTexture(texture) : E_FAIL;
  }
  HRESULT SetDrawMode(DWORD mode) override { return inner_ ? inner_->SetDrawMode(mode) : E_FAIL; }
  HRESULT SetDrawQuality(DWORD quality) override { return inner_ ? inner_->SetDrawQuality(quality) : E_FAIL; }
  HRESULT LoadAnimation(LPCWSTR path) override { return inner_ ? inner_->LoadAnimation(path) : E_FAIL; }
  HRESULT StartAnimation() override { return inner_ ? inner_->StartAnimation() : E_FAIL; }
  HRESULT StopAnimation() override { return inner_ ? inner_->StopAnimation() : E_FAIL; }
  HRESULT DrawAt(GFCanvas* canvas, const RECT* rect) override {
    return inner_ ? inner_->DrawAt(canvas, rect) : E_FAIL;
  }

 protected:
  // Leaves inner_ empty, so every forwarded operation fails or gives 0 until AttachInner succeeds.
  TGFCustomElement() = default;
  // Protected and not virtual: the object must be deleted as its most derived type, never through
  // a pointer to this template.
  ~TGFCustomElement() {
    // The inner object does not count its outer, and others may keep it alive after this object.
    // Clearing the pointer stops it from calling into freed memory; inner_ releases its reference
    // afterwards.
    if (inner_) inner_->SetOuter(nullptr);
  }
  // The owning half of the pair. The pointer back is uncounted, since references in both
  // directions would keep both objects alive for good.
  ComPtr<IBase> inner_;
};

// Adds the container operations, so IOwn and IBase must both reach at least IGFFrame. The using
// declaration is needed because a name from a base that depends on template parameters is not
// found by plain lookup.
template <class IOwn, class IBase = IGFControl>
class TGFCustomFrame : public TGFCustomElement<IOwn, IBase> {
 protected:
  using TGFCustomElement<IOwn, IBase>::inner_;

 public:
  HRESULT SetLayoutMode(DWORD mode) override { return inner_ ? inner_->SetLayoutMode(mode) : E_FAIL; }
  HRESULT SetScrollable(BOOL scrollable) override {
    return inner_ ? inner_->SetScrollable(scrollable) : E_FAIL;
  }
  HRESULT SetClipChildren(BOOL clip) override { return inner_ ? inner_->SetClipChildren(clip) : E_FAIL; }
  HRESULT GetScrollPos(LONG* y) override { return inner_ ? inner_->GetScrollPos(y) : E_FAIL; }
  HRESULT SetScrollPos(LONG y) override { return inner_ ? inner_->SetScrollPos(y) : E_FAIL; }
  HRESULT SetSpacing(LONG pixels) override { return inner_ ? inner_->SetSpacing(pixels) : E_FAIL; }
};

// Adds the button state and style class operations; both interfaces must reach at least
// IGFControl.
template <class IOwn, class IBase = IGFControl>
class TGFCustomControl : public TGFCustomFrame<IOwn, IBase> {
 protected:
  using TGFCustomElement<IOwn, IBase>::inner_;

 public:
  HRESULT SetButtonState(DWORD state) override { return inner_ ? inner_->SetButtonState(state) : E_FAIL; }
  // 0 stands for a missing inner object too, so it can't be told from a real state of 0.
  DWORD GetButtonState() override { return inner_ ? inner_->GetButtonState() : 0; }
  HRESULT SetStyleClass(LPCWSTR name) override { return inner_ ? inner_->SetStyleClass(name) : E_FAIL; }
};

// IBase is IGFPopupWin by default here, so AttachInner refuses an inner object that does not
// answer it, and IOwn must derive from it.
template <class IOwn, class IBase = IGFPopupWin>
class TGFCustomPopupWin : public TGFCustomControl<IOwn, IBase> {
 protected:
  using TGFCustomElement<IOwn, IBase>::inner_;

 public:
  HRESULT GetHostWindow(GFNativeWindow* window) override {
    return inner_ ? inner_->GetHostWindow(window) : E_FAIL;
  }
  HRESULT Close() override { return inner_ ? inner_->Close() : E_FAIL; }
  HRESULT BringToFront() override { return inner_ ? inner_->BringToFront() : E_FAIL; }
  HRESULT GetPosition(POINT* position) override { return inner_ ? inner_->GetPosition(position) : E_FAIL; }
  HRESULT SetPosition(LONG x, LONG y) override { return inner_ ? inner_->SetPosition(x, y) : E_FAIL; }
  HRESULT SetSmallIcon(LPCWSTR path) override { return inner_ ? inner_->SetSmallIcon(path) : E_FAIL; }
  HRESULT SetLargeIcon(LPCWSTR path) override { return inner_ ? inner_->SetLargeIcon(path) : E_FAIL; }
  // 0 means no style bits. E_FAIL, 0x80004005, would look like a style with bits 0, 2, 14 and 31
  // set.
  DWORD GetExStyle() override { return inner_ ? inner_->GetExStyle() : 0; }
  HRESULT SetExStyle(DWORD style) override { return inner_ ? inner_->SetExStyle(style) : E_FAIL; }
  HRESULT SetTitle(LPCWSTR title) override { return inner_ ? inner_->SetTitle(title) : E_FAIL; }
  HRESULT SetWindowClass(LPCWSTR name) override { return inner_ ? inner_->SetWindowClass(name) : E_FAIL; }
  HRESULT SaveSnapshot(const char* pngPath) override {
    return inner_ ? inner_->SaveSnapshot(pngPath) : E_FAIL;
  }
  HRESULT GetOwnerWindow(GFNativeWindow* owner) override {
    return inner_ ? inner_->GetOwnerWindow(owner) : E_FAIL;
  }
};

// Listener objects that call a member of their owner. The owner detaches them
// (Detach) before it goes, so that a late call from the framework reaches
// nothing; the framework may still hold the object for a while.
template <class T>
class CGFEventListener : public ComObject<CGFEventListener<T>, IGFEventListener> {
 public:
  using Callback = HRESULT (T::*)(const GFEvent* event);
  // The owner is kept as a plain pointer and not counted, so T need not be a counted object and an
  // owner that holds its listener makes no cycle.
  CGFEventListener(T* owner, Callback callback) : owner_(owner), callback_(callback) {}
  HRESULT OnEvent(const GFEvent* event) override {
    // S_FALSE tells the caller that nobody took the event. No member is read after the callback
    // returns, so the callback itself may call Detach.
    return owner_ && callback_ ? (owner_->*callback_)(event) : S_FALSE;
  }
  // A plain store without a lock, so it belongs on the thread that delivers the events. It can't
  // be undone: a new listener is needed to listen again.
  void Detach() { owner_ = nullptr; }

 private:
  T* owner_;
  Callback callback_;
};

// The callback receives the element, so one listener can be added to several elements and still
// tell which one is going.
template <class T>
class CGFElementDestroyListener : public ComObject<CGFElementDestroyListener<T>, IGFElementDestroyListener> {
 public:
  using Callback = HRESULT (T::*)(IGFElement* element);
  CGFElementDestroyListener(T* owner, Callback callback) : owner_(owner), callback_(callback) {}
  HRESULT OnElementDestroy(IGFElement* element) override {
    return owner_ && callback_ ? (owner_->*callback_)(element) : S_FALSE;
  }
  void Detach() { owner_ = nullptr; }

 private:
  T* owner_;
  Callback callback_;
};

// The callback gets the handled flag itself and decides whether to set it.
template <class T>
class CGFMessageListener : public ComObject<CGFMessageListener<T>, IGFMessageListener> {
 public:
  using Callback = HRESULT (T::*)(IGFElement* element, GFMessage* message, BOOL* handled);
  CGFMessageListener(T* owner, Callback callback) : owner_(owner), callback_(callback) {}
  HRESULT OnMessage(IGFElement* element, GFMessage* message, BOOL* handled) override {
    // Once detached, *handled is left untouched, so a late message is not marked as taken by an
    // owner that has gone.
    return owner_ && callback_ ? (owner_->*callback_)(element, message, handled) : S_FALSE;
  }
  void Detach() { owner_ = nullptr; }

 private:
  T* owner_;
  Callback callback_;
};
