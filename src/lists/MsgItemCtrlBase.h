// What the code-built rows of the message lists share: a custom framework
// control over an inner generic control, the record it owns, the six messages
// it takes (pointer move, enter, leave, click, paint, size change), the hover
// delete button, and the teardown in OnDestroy.
//
// The derived row supplies the hooks of CodeBuiltRow below; a row that lacks
// one fails to compile with the hook's name.
#pragma once

#include <concepts>
#include <memory>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/groundwork/PlatformCore.h>

#include "host/AppInfoObserver.h"
#include "host/AppInfoObserverRegistry.h"
#include "lists/CGFEventListenerHelper.h"
#include "lists/RowActions.h"
#include "model/Download.h"

// A hot area holds its left and top edges, not its right and bottom ones.
constexpr bool HotAreaHolds(const RECT& area, POINT point) {
  return point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
}

// The width every code-built row is laid out for first.
inline constexpr LONG kRowWidth = 591;

// What a code-built row gives the base: its layout for a width (the parts'
// rectangles and height_), its painting, the cursor and tooltip at a point, a
// click at a point, and its delete button's click. Points are in the row's own
// coordinates.
template <class Row>
concept CodeBuiltRow = requires(Row& row, LONG width, GFCanvas* canvas, POINT point, const GFEvent* event) {
  { row.LayoutFor(width) } -> std::same_as<void>;
  { row.Paint(canvas) } -> std::same_as<void>;
  { row.OnPointerAt(point) } -> std::same_as<void>;
  { row.OnClickAt(point) } -> std::same_as<void>;
  { row.OnDeleteClick(event) } -> std::same_as<HRESULT>;
};

template <class Derived, class IRow, class Record>
class MsgItemCtrlBase
    : public ComObject<Derived, TGFCustomControl<IRow, IGFControl>, IGFMessageHandler, IGFCalcSizeSupporter>,
      public AppInfoObserver {
  using Custom = TGFCustomControl<IRow, IGFControl>;

 public:
  bool QueryExtraInterface(REFIID riid, void** object) override { return this->QueryChainInterface(riid, object); }

  HRESULT SetMsg(std::unique_ptr<Record> record) override {
    if (!record) return E_FAIL;
    record_ = std::move(record);
    return S_OK;
  }

  HRESULT HandleMessage(GFMessage* message, BOOL* handled) override {
    if (!message || message->target != Self()) return this->InnerHandleMessage(message, handled);
    Derived& row = static_cast<Derived&>(*this);
    switch (message->id) {
      case GFMSG_MOUSEMOVE:
        row.OnPointerAt(RowPoint(message));
        break;
      case GFMSG_MOUSEENTER:
        UpdateDeleteButton();
        row.OnPointerAt(RowPoint(message));
        break;
      case GFMSG_MOUSELEAVE:
        this->SetCursor(u"arrow");
        UpdateDeleteButton();
        break;
      case GFMSG_CLICK:
        row.OnClickAt(RowPoint(message));
        break;
      case GFMSG_PAINT:
        if (record_) row.Paint(reinterpret_cast<GFCanvas*>(message->param1));
        return S_OK;
      case GFMSG_SIZECHANGED:
        if (record_) ApplyLayout(static_cast<LONG>(message->param1));
        return S_OK;
      default:
        break;
    }
    return this->InnerHandleMessage(message, handled);
  }

  // The row's height; the width is left as asked.
  HRESULT CalcSize(SIZE* size) override {
    if (!size) return E_POINTER;
    size->cy = height_;
    return S_OK;
  }

  HRESULT OnDestroy() override {
    listeners_.Clear();
    Withdraw();
    record_.reset();
    return Custom::OnDestroy();
  }

  const Record* Msg() const { return record_.get(); }
  LONG Height() const { return height_; }
  bool Hovered() const { return hovered_; }
  const RECT& DeleteRect() const { return deleteRect_; }
  IGFControl* DeleteButton() const { return deleteButton_.Get(); }

 protected:
  MsgItemCtrlBase(const char16_t* deleteTipKey)
      : deleteTipKey_(deleteTipKey) {
    // Here, not at the class: only the derived row's own constructor sees it whole.
    static_assert(CodeBuiltRow<Derived>, "a code-built row supplies LayoutFor, Paint, OnPointerAt, OnClickAt "
                                         "and OnDeleteClick");
    ComPtr<IUnknown> inner;
    if (IKVPlatformCore* core = Util::Core::GetPlatformCore()) {
      core->CreateObject(CLSID_GFGenericControl, IUnknown::iid, inner.PutVoid());
    }
    if (inner) this->AttachInner(inner.Get());
  }
  ~MsgItemCtrlBase() override { Withdraw(); }

  IGFElement* Self() { return static_cast<IGFElement*>(static_cast<IRow*>(this)); }

  // The row's listeners, routed to the row itself (named here, once the row is
  // whole, never while the base is being built).
  CGFEventListenerHelper<Derived>& Listeners() {
    listeners_.SetOwner(static_cast<Derived*>(this));
    return listeners_;
  }

  // Lays out for the width and takes the height it gives.
  void ApplyLayout(LONG width) {
    if (width <= 0) return;
    static_cast<Derived&>(*this).LayoutFor(width);
    width_ = width;
    SIZE size{};
    this->GetSize(&size);
    if (size.cx != width || size.cy != height_) this->SetSize(width, height_);
  }
  LONG CurrentWidth() {
    RECT client{};
    return SUCCEEDED(this->GetClientRect(&client)) && client.right > client.left ? client.right - client.left
                                                                                 : width_;
  }

  // The app's events for the app this row shows.
  void ObserveApp(DWORD appId) {
    AppInfoObserverRegistry::Get().Add(this, appId);
    observing_ = true;
  }
  void RequestDownload(const std::u16string& url) {
    downloading_ = true;
    Download::Instance().Start(url, this);
  }

  // The native window of the row's window, for the platform's dialogs.
  GFNativeWindow HostWindow() {
    ComPtr<IGFWin> window;
    GFNativeWindow native = 0;
    if (SUCCEEDED(this->GetWindow(window.Put())) && window) window->GetHostWindow(&native);
    return native;
  }

  // Made on the first hover; shown while the pointer is over the row.
  void UpdateDeleteButton() {
    if (!deleteButton_) {
      deleteButton_ = MakeGFControlOf(CLSID_GFButton);
      if (!deleteButton_) return;
      deleteButton_->Create(Self(), 0);
      deleteButton_->SetElementName(u"BtnDelMsg");
      deleteButton_->SetSkin(u"MsgCenter_Btn_DelMsg");
      deleteButton_->SetTooltip(BundleText(deleteTipKey_).c_str());
      deleteButton_->SetSize(17, 17);
      deleteButton_->SetHidden(1);
      Listeners().Listen(deleteButton_.Get(), GFEVT_CLICK, &Derived::OnDeleteClick);
    }
    RECT screen{};
    POINT cursor{};
    this->GetScreenRect(&screen);
    ComPtr<IGFDesktop> desktop = MakeGFElement<IGFDesktop>(CLSID_GFDesktop);
    if (desktop) desktop->GetCursorPos(&cursor);
    const bool hovered = HotAreaHolds(screen, cursor);
    deleteButton_->SetRect(&deleteRect_);
    deleteButton_->SetHidden(hovered ? 0 : 1);
    if (hovered != hovered_) {
      hovered_ = hovered;
      this->Invalidate(nullptr);
    }
  }

  CGFEventListenerHelper<Derived> listeners_;
  std::unique_ptr<Record> record_;
  ComPtr<IGFControl> deleteButton_;
  RECT deleteRect_{};
  bool hovered_ = false;
  bool installing_ = false;
  LONG width_ = 0;
  LONG height_ = 0;

 private:
  POINT RowPoint(const GFMessage* message) {
    POINT point{static_cast<LONG>(message->param1), static_cast<LONG>(message->param2)};
    this->ScreenPoint2ClientPoint(&point);
    return point;
  }
  void Withdraw() {
    if (observing_) {
      if (AppInfoObserverRegistry* registry = AppInfoObserverRegistry::IfMade()) registry->Remove(this);
      observing_ = false;
    }
    if (downloading_) {
      Download::Instance().RemoveListener(this);
      downloading_ = false;
    }
  }

  const char16_t* deleteTipKey_;
  bool observing_ = false;
  bool downloading_ = false;
};
