// What the code-built rows of the message lists share on top of every row's
// core (MsgItemCtrlCore): the app's events, the six messages they take
// (pointer move, enter, leave, click, paint, size change), the delete button
// shown on hover and while the row holds the keyboard focus, and their part of
// the teardown in OnDestroy.
//
// A row out of view costs only what its height needs: its record, the texts it
// measures and its layout. What only a seen row needs (the pictures and texts
// it just draws, its buttons and their listeners, the host's answers that
// shape no height) the derived row makes in MakeSeenParts, once: when the row
// is first painted (children it makes then are painted in the same pass), when
// the pointer or the focus chain (Tab) reaches it, or when an accessor asks
// for them. Until then the app's events and the minute tick change only its
// record and layout, and the parts take the record as it is when they are
// made. A row's height never changes with them.
//
// The derived row supplies the hooks of CodeBuiltRow below; a row that lacks
// one fails to compile with the hook's name.
#pragma once

#include <algorithm>
#include <concepts>
#include <memory>
#include <string>

#include <zelvo/gf/GFApi.h>

#include "host/AppInfoObserver.h"
#include "host/AppInfoObserverRegistry.h"
#include "lists/MsgItemCtrlCore.h"
#include "lists/RowMeasures.h"
#include "model/Download.h"

constexpr LONG RectWidth(const RECT& r) {
  return r.right - r.left;
}
constexpr LONG RectHeight(const RECT& r) {
  return r.bottom - r.top;
}
// The rectangle `by` pixels further out on every side.
constexpr RECT Grown(const RECT& r, LONG by) {
  return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

// How a code-built row paints: its parts are elements it made and never
// placed, drawn at the rectangles of its layout.
struct PartPainter {
  GFCanvas* canvas;
  void Draw(IGFElement* part, const RECT& rect) const {
    if (part) part->DrawAt(canvas, &rect);
  }
  void DrawText(IGFElement* part, const std::u16string& text, DWORD color, const RECT& rect) const {
    if (!part) return;
    part->SetText(text.c_str());
    part->SetTextColor(color);
    part->DrawAt(canvas, &rect);
  }
};

// The width a code-built row is laid out for first when its list has none yet.
inline constexpr LONG kRowWidth = 591;

// What a code-built row gives the base: the parts only a seen row needs, its
// layout for a width (the parts' rectangles and height_), its painting, the
// cursor and tooltip at a point, a click at a point, and its delete button's
// click. Points are in the row's own coordinates.
template <class Row>
concept CodeBuiltRow = requires(Row& row, LONG width, GFCanvas* canvas, POINT point, const GFEvent* event) {
  { row.MakeSeenParts() } -> std::same_as<void>;
  { row.LayoutFor(width) } -> std::same_as<void>;
  { row.Paint(canvas) } -> std::same_as<void>;
  { row.OnPointerAt(point) } -> std::same_as<void>;
  { row.OnClickAt(point) } -> std::same_as<void>;
  { row.OnDeleteClick(event) } -> std::same_as<HRESULT>;
};

template <class Derived, class IRow, class Record>
class MsgItemCtrlBase : public MsgItemCtrlCore<Derived, IRow, Record>, public AppInfoObserver {
  using Core = MsgItemCtrlCore<Derived, IRow, Record>;

 public:
  HRESULT HandleMessage(GFMessage* message, BOOL* handled) override {
    if (!message || message->target != Self()) return this->InnerHandleMessage(message, handled);
    Derived& row = static_cast<Derived&>(*this);
    switch (message->id) {
      case GFMSG_MOUSEMOVE:
        MakeParts();
        row.OnPointerAt(RowPoint(message));
        break;
      case GFMSG_MOUSEENTER:
        MakeParts();
        UpdateDeleteButton();
        row.OnPointerAt(RowPoint(message));
        break;
      case GFMSG_MOUSELEAVE:
        this->SetCursor(u"arrow");
        UpdateDeleteButton();
        break;
      case GFMSG_CLICK:
        MakeParts();
        row.OnClickAt(RowPoint(message));
        break;
      case GFMSG_PAINT:
        MakeParts();
        if (record_ && partsMade_) row.Paint(reinterpret_cast<GFCanvas*>(message->param1));
        return S_OK;
      case GFMSG_FOCUSCHAIN:
        MakeParts();
        return S_OK;
      case GFMSG_SIZECHANGED:
        // The row sets its own height after each layout: only a new width lays it out again.
        if (record_ && static_cast<LONG>(message->param1) != width_) ApplyLayout(static_cast<LONG>(message->param1));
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
    measures_.reset();
    Withdraw();
    if (focusListener_) focusListener_->Detach();
    return Core::OnDestroy();
  }

  HRESULT OnButtonMessage(IGFElement*, GFMessage* message, BOOL*) {
    if (message && (message->id == GFMSG_SETFOCUS || message->id == GFMSG_KILLFOCUS)) UpdateDeleteButton();
    return S_OK;
  }

  // Makes what only a seen row needs, once, from the time the row was created.
  void MakeParts() {
    if (partsMade_ || !created_ || !record_) return;
    partsMade_ = true;
    static_cast<Derived&>(*this).MakeSeenParts();
  }
  bool PartsMade() const { return partsMade_; }

  LONG Height() const { return height_; }
  bool Hovered() const { return hovered_; }
  const RECT& DeleteRect() const { return deleteRect_; }
  IGFControl* DeleteButton() const { return deleteButton_.Get(); }

 protected:
  MsgItemCtrlBase(const char16_t* deleteTipKey) : deleteTipKey_(deleteTipKey) {
    // Here, not at the class: only the derived row's own constructor sees it whole.
    static_assert(CodeBuiltRow<Derived>, "a code-built row supplies MakeSeenParts, LayoutFor, Paint, "
                                         "OnPointerAt, OnClickAt and OnDeleteClick");
  }
  ~MsgItemCtrlBase() override {
    if (focusListener_) focusListener_->Detach();
    Withdraw();
  }

  using Core::HostWindow;
  using Core::Listeners;
  using Core::Self;
  using Core::listeners_;
  using Core::record_;

  // The framework made the row's element: from now on its parts can be made.
  void TakeCreated() { created_ = true; }

  // A row spans its list's width, left of the list's scroll bar, which is
  // drawn over the rows' right edge: times and buttons stay clear of it.
  void SpanListWidth() {
    this->SetAnchor(u"TOPLEFT,RIGHT");
    this->SetMargins(0, 0, GF_SCROLLBAR_WIDTH, 0);
  }

  // The width the list gives the row (see SpanListWidth), known before the
  // list places it: a new row is laid out once, at the width it is drawn at.
  LONG SpannedWidth(IGFElement* list) {
    RECT client{};
    if (list && SUCCEEDED(list->GetClientRect(&client)) && client.right - client.left > GF_SCROLLBAR_WIDTH)
      return client.right - client.left - GF_SCROLLBAR_WIDTH;
    return kRowWidth;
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

  // The texts the row's layout measures, on elements the rows share and never
  // draw: a change of a drawn part repaints the whole row.
  RowMeasures& Measures() {
    if (!measures_) measures_ = RowMeasures::Shared();
    return *measures_;
  }
  LONG TimeTextWidth(const std::u16string& text) {
    return Measures().Measure(text, GF_DT_SINGLELINE | GF_DT_NOPREFIX | GF_DT_END_ELLIPSIS).cx;
  }
  // The time's area, at the row's right, made as wide as a new time text of
  // width tw; what it covered and covers is repainted, unless the delete
  // button stands in its place.
  void MoveTimeArea(RECT* time, LONG tw) {
    // Not laid out yet: the layout will take the new text.
    if (width_ <= 0) return;
    RECT dirty = *time;
    time->left = time->right - tw;
    dirty.left = std::min(dirty.left, time->left);
    if (!hovered_) this->Invalidate(&dirty);
  }

  // The row's action button at `place`: its clicks go to the row's
  // OnActionClick, and the row holds the focus while it has it.
  ComPtr<IGFControl> MakeActionButton(const RECT& place) {
    ComPtr<IGFControl> button = MakeGFControlOf(CLSID_GFButton);
    if (!button) return nullptr;
    button->SetRect(&place);
    button->Create(Self(), 0);
    button->SetElementName(u"BtnAction");
    button->SetCursor(u"hand");
    Listeners().Listen(button.Get(), GFEVT_CLICK, &Derived::OnActionClick);
    FollowFocusOf(button.Get());
    return button;
  }

  // The row holds the keyboard focus while one of its buttons has it: the
  // delete button shows then too, so that Tab reaches it and Enter deletes.
  void FollowFocusOf(IGFElement* button) {
    ComPtr<IGFMessageSupporter> supporter;
    if (!button || FAILED(button->QueryInterface(IIDOf<IGFMessageSupporter>(), supporter.PutVoid())) || !supporter)
      return;
    if (!focusListener_)
      focusListener_ = MakeComObject<CGFMessageListener<MsgItemCtrlBase>>(this, &MsgItemCtrlBase::OnButtonMessage);
    supporter->AddMessageListener(focusListener_.Get());
  }
  bool HoldsFocus() {
    ComPtr<IGFWin> window;
    ComPtr<IGFElement> focused;
    if (FAILED(this->GetWindow(window.Put())) || !window || GFGetFocus(window.Get(), focused.Put()) != S_OK)
      return false;
    for (ComPtr<IGFElement> e = focused; e;) {
      if (e.Get() == Self()) return true;
      ComPtr<IGFElement> parent;
      if (FAILED(e->GetParent(parent.Put()))) break;
      e = parent;
    }
    return false;
  }

  // Made on the first hover or focus; shown while the pointer is over the row
  // or the row holds the keyboard focus.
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
      FollowFocusOf(deleteButton_.Get());
    }
    const bool hovered = PointerOver(Self()) || HoldsFocus();
    deleteButton_->SetRect(&deleteRect_);
    deleteButton_->SetHidden(hovered ? 0 : 1);
    if (hovered != hovered_) {
      hovered_ = hovered;
      this->Invalidate(nullptr);
    }
  }

  ComPtr<IGFControl> deleteButton_;
  RECT deleteRect_{};
  bool hovered_ = false;
  bool installing_ = false;
  LONG width_ = 0;
  LONG height_ = 0;

 private:
  POINT RowPoint(const GFMessage* message) {
    POINT point = GFMessagePoint(*message);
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

  std::shared_ptr<RowMeasures> measures_;
  ComPtr<CGFMessageListener<MsgItemCtrlBase>> focusListener_;
  const char16_t* deleteTipKey_;
  bool observing_ = false;
  bool downloading_ = false;
  bool created_ = false;
  bool partsMade_ = false;
};
