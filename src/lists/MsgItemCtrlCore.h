// What every row of the message lists is made of, whether it builds its parts
// in code or loads them from markup: a custom framework control over an inner
// generic control, the record it owns, its event listeners, the native window
// for the platform's dialogs, the minute tick of its time texts, and the
// teardown in OnDestroy.
#pragma once

#include <memory>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/groundwork/PlatformCore.h>

#include "lists/CGFEventListenerHelper.h"
#include "lists/RowActions.h"
#include "model/TimeTextsRefresh.h"

// A hot area holds its left and top edges, not its right and bottom ones.
constexpr bool HotAreaHolds(const RECT& area, POINT point) {
  return point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
}

// Whether the pointer is over the element: its screen position against the
// element's screen rectangle, so that it holds wherever the window stands.
inline bool PointerOver(IGFElement* element) {
  RECT screen{};
  POINT cursor{};
  if (!element || FAILED(element->GetScreenRect(&screen))) return false;
  ComPtr<IGFDesktop> desktop = MakeGFElement<IGFDesktop>(CLSID_GFDesktop);
  if (!desktop || FAILED(desktop->GetCursorPos(&cursor))) return false;
  return HotAreaHolds(screen, cursor);
}

template <class Derived, class IRow, class Record>
class MsgItemCtrlCore
    : public ComObject<Derived, TGFCustomControl<IRow, IGFControl>, IGFMessageHandler, IGFCalcSizeSupporter> {
 protected:
  using Custom = TGFCustomControl<IRow, IGFControl>;

 public:
  bool QueryExtraInterface(REFIID riid, void** object) override { return this->QueryChainInterface(riid, object); }

  HRESULT SetMsg(std::unique_ptr<Record> record) override {
    if (!record) return E_FAIL;
    record_ = std::move(record);
    return S_OK;
  }

  HRESULT OnDestroy() override {
    timeTexts_ = {};
    listeners_.Clear();
    record_.reset();
    return Custom::OnDestroy();
  }

  const Record* Msg() const { return record_.get(); }

 protected:
  MsgItemCtrlCore() {
    ComPtr<IUnknown> inner;
    if (IKVPlatformCore* core = Util::Core::GetPlatformCore()) {
      core->CreateObject(CLSID_GFGenericControl, IUnknown::iid, inner.PutVoid());
    }
    if (inner) this->AttachInner(inner.Get());
  }
  ~MsgItemCtrlCore() override = default;

  IGFElement* Self() { return static_cast<IGFElement*>(static_cast<IRow*>(this)); }

  // The row's listeners, routed to the row itself (named here, once the row is
  // whole, never while the base is being built).
  CGFEventListenerHelper<Derived>& Listeners() {
    listeners_.SetOwner(static_cast<Derived*>(this));
    return listeners_;
  }

  // The native window of the row's window, for the platform's dialogs.
  GFNativeWindow HostWindow() {
    ComPtr<IGFWin> window;
    GFNativeWindow native = 0;
    if (SUCCEEDED(this->GetWindow(window.Put())) && window) window->GetHostWindow(&native);
    return native;
  }

  // From now until OnDestroy, the derived row's RefreshTimeTexts(now) runs
  // each minute: it makes its time texts again and repaints just them.
  void FollowTimeTexts() {
    timeTexts_ = TimeTextsRefresh::Subscribe([this](DWORD now) { static_cast<Derived*>(this)->RefreshTimeTexts(now); });
  }

  CGFEventListenerHelper<Derived> listeners_;
  std::unique_ptr<Record> record_;

 private:
  TimeTextsRefresh::Subscription timeTexts_;
};
