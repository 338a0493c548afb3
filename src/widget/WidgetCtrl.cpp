/*
 * Wraps an inner element built from markup in a popup window that drags with the mouse and hides
 * or shows itself on host notices. The constructor registers the host handlers with a raw this
 * pointer, so they can fire before CreateFromMarkup has run. CreateFromMarkup attaches the inner
 * element, looks up the named parts and then hooks the close click and the message listener.
 * Window messages drive the drag through dragging_ and the two points taken at the press.
 * OnDestroy undoes the registrations, and the destructor repeats this for a control that did not
 * get that far.
 */
#include "widget/WidgetCtrl.h"

#include <memory>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFMake.h>

#include "host/Event.h"
#include "host/HostApi.h"
#include "host/HostEvents.h"
#include "host/HostConnection.h"
#include "lists/RowActions.h"

namespace {

constexpr WCHAR kDesktopChange[] = u"DesktopChange";
constexpr WCHAR kResolutionChange[] = u"ResolutionChange";

// Desktop changes that take the widget off the screen.
bool HidesWidget(DWORD b) {
  return b == 3 || b == 4;
}

// Makes a new desktop object on each call. The result can be null, so callers test it before use.
ComPtr<IGFDesktop> Desktop() {
  return MakeGFElement<IGFDesktop>(CLSID_GFDesktop);
}

GFNativeWindow ForegroundWindow() {
  ComPtr<IGFDesktop> desktop = Desktop();
  return desktop ? desktop->GetForegroundWindow() : 0;
}

void SetForegroundWindow(GFNativeWindow window) {
  if (ComPtr<IGFDesktop> desktop = Desktop()) desktop->SetForegroundWindow(window);
}

// Gives (0, 0) when no desktop object could be made.
POINT CursorPos() {
  POINT point{};
  if (ComPtr<IGFDesktop> desktop = Desktop()) desktop->GetCursorPos(&point);
  return point;
}

// An inverted rectangle counts as empty too: left 10 with right 10 or with right 5 are both
// rejected.
bool IsEmpty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

WidgetCtrl::WidgetCtrl()
    : messageListener_(MakeComObject<CGFMessageListener<WidgetCtrl>>(this, &WidgetCtrl::OnWindowMessage)),
      listeners_(this) {
  RegisterHostEvents();
}

WidgetCtrl::~WidgetCtrl() {
  UnregisterHostEvents();
  DetachListeners();
}

std::optional<RECT> WidgetCtrl::StoredRect(DWORD width, DWORD height) {
  RECT rect{};  // left empty unless the reply has all four fields
  if (FAILED(HostApi::GetWidgetLayoutRect(Connection().runAppId, width, height, &rect, kSelfCaller)) ||
      IsEmpty(rect)) {
    return std::nullopt;
  }
  return rect;
}

HRESULT WidgetCtrl::Create(IGFElement*, DWORD) {
  return S_OK;
}

// Our teardown runs before the base's: DetachListeners goes through the inner window to take the
// message listener off.
HRESULT WidgetCtrl::OnDestroy() {
  UnregisterHostEvents();
  DetachListeners();
  return TGFCustomPopupWin::OnDestroy();
}

HRESULT WidgetCtrl::CreateFromMarkup(LPCWSTR reference, IGFElement** root) {
  if (!root) return E_POINTER;
  *root = nullptr;
  // Read before anything is built or shown, since both may move the foreground. It is handed back
  // at the end.
  const GFNativeWindow foreground = ForegroundWindow();
  if (inner_) {
    // A rebuild loads the markup into the inner element already attached, so AttachInner is not
    // called again.
    if (FAILED(RawInitGFElementByXtml(reference, inner_.Get(), nullptr))) return E_FAIL;
  } else {
    ComPtr<IGFElement> built;
    if (FAILED(RawCreateGFElementByXtml(reference, nullptr, built.Put())) || !built) return E_FAIL;
    if (FAILED(AttachInner(built.Get()))) {
      // The element was not attached, so this method still has to destroy it.
      built->Destroy();
      return E_FAIL;
    }
  }
  // Hidden while the style changes and the parts are looked up. A failure below returns with the
  // window hidden and *root null.
  Show(GF_SW_HIDE);
  SetExStyle(GetExStyle() | GF_WS_EX_TOOLWINDOW);

  containerFrame_ = FindNamedElement(Self(), u"ContainerFrame");
  operatebar_ = FindNamedElement(Self(), u"Operatebar");
  closeBtn_ = FindNamedElement(Self(), u"CloseBtn");
  if (!containerFrame_ || !operatebar_ || !closeBtn_) return E_FAIL;

  // Stays hidden until the mouse enters or moves over the window.
  closeBtn_->SetHidden(1);
  if (ComPtr<IGFFont> font = MakeGFElement<IGFFont>(CLSID_GFFont)) {
    font->SetFontSize(12.0f);
    font->SetFontWeight(600);
    font->SetItalic(0);
    font->SetUnderline(0);
    font->SetFontFace(u"Tahoma");
    closeBtn_->SetFont(font.Get());
  }
  closeBtn_->SetTooltip(BundleText(u"MSG_WIDGET_CLOSE").c_str());
  listeners_.Listen(closeBtn_.Get(), GFEVT_CLICK, &WidgetCtrl::OnCloseClick);
  AddMessageListener(messageListener_.Get());

  // The call's result is not checked. Zero differs from kHiddenDesktopPage, so a call that leaves
  // page alone still lets the widget show.
  DWORD page = 0;
  HostApi::GetZelvoDesktopPage(&page, kSelfCaller);
  if (page != kHiddenDesktopPage) Show(GF_SW_SHOW);
  SetForegroundWindow(foreground);

  *root = Self();
  (*root)->AddRef();
  return S_OK;
}

// Only watches: it leaves the handled flag alone and returns S_OK whatever the message, null
// included.
HRESULT WidgetCtrl::OnWindowMessage(IGFElement*, GFMessage* message, BOOL*) {
  if (!message) return S_OK;
  switch (message->id) {
    case GFMSG_MOUSEENTER:
      ShowHoverBar(true);
      break;
    case GFMSG_MOUSELEAVE:
      // The window stays where the last move put it, unadjusted.
      dragging_ = 0;
      ShowHoverBar(false);
      break;
    case GFMSG_MOUSEMOVE:
      if (dragging_) DragTo();
      // Hides the button during a drag. The first move after the release shows it again, as the
      // release itself does not.
      if (closeBtn_) closeBtn_->SetHidden(dragging_ ? 1 : 0);
      break;
    case GFMSG_LBUTTONDOWN:
      StartDrag(message->target,
                POINT{static_cast<LONG>(message->param1), static_cast<LONG>(message->param2)});
      break;
    case GFMSG_LBUTTONUP:
      // After a MOUSELEAVE dragging_ is already 0, so a late release does not adjust the position.
      if (dragging_) EndDrag();
      dragging_ = 0;
      break;
    default:
      break;
  }
  return S_OK;
}

// Decides whether a press starts a drag. A null target, the container frame and the control itself
// start one at once; another element is first asked, with a test message, whether it takes the
// press.
void WidgetCtrl::StartDrag(IGFElement* pressed, POINT at) {
  if (pressed && pressed != containerFrame_.Get() && pressed != Self()) {
    // An element that takes the press itself (a button, a text that opens
    // something) is not a handle to drag the window by.
    ComPtr<IGFMessageHandler> handler;
    pressed->QueryInterface(IIDOf<IGFMessageHandler>(), handler.PutVoid());
    // An element without a message handler cannot claim the press, so the drag starts.
    if (handler) {
      GFMessage test;
      test.id = GFMSG_PRESSTEST;
      test.target = pressed;
      test.flags = GF_PRESSTEST_FLAGS;
      test.extra = 0;
      test.param1 = at.x;
      test.param2 = at.y;
      BOOL handled = 0;
      handler->HandleMessage(&test, &handled);
      if (handled == 1) return;
    }
  }
  dragging_ = 1;
  // The drag works from the desktop's cursor position, not from the message's point, which serves
  // only the press test.
  cursorAtPress_ = CursorPos();
  RECT rect{};
  GetRect(&rect);
  originAtPress_ = POINT{rect.left, rect.top};
}

// Offsets the origin by the cursor's whole travel since the press, so skipped moves leave no
// error. With the window at (100, 50), a press at (300, 200) and the cursor now at (320, 190), it
// goes to (120, 40).
void WidgetCtrl::DragTo() {
  const POINT cursor = CursorPos();
  SetPosition(originAtPress_.x + cursor.x - cursorAtPress_.x, originAtPress_.y + cursor.y - cursorAtPress_.y);
}

void WidgetCtrl::EndDrag() {
  POINT position{};
  SIZE size{};
  GetPosition(&position);
  GetSize(&size);
  // Positions cross the host as 32-bit words and come back signed.
  DWORD x = static_cast<DWORD>(position.x), y = static_cast<DWORD>(position.y);
  HostApi::AdjustWidgetInScreen(x, y, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy), &x, &y,
                                kSelfCaller);
  SetPosition(static_cast<LONG>(x), static_cast<LONG>(y));
}

void WidgetCtrl::ShowHoverBar(bool shown) {
  if (operatebar_) operatebar_->SetHidden(shown ? 0 : 1);
  if (closeBtn_) closeBtn_->SetHidden(shown ? 0 : 1);
}

HRESULT WidgetCtrl::OnCloseClick(const GFEvent*) {
  // The flag is stored first, before the window starts to go.
  HostApi::SetAppRoamBoolean(Connection().runAppId, kWidgetOnFlag, false, kSelfCaller);
  // Asked before Close, while the window can still name its owner. It stays 0 when there is none,
  // and the last step is skipped.
  GFNativeWindow owner = 0;
  GetOwnerWindow(&owner);
  // Keeps this object while the window lets go of it.
  ComPtr<IGFElement> keep(Self());
  Close();
  if (owner) {
    if (ComPtr<IGFDesktop> desktop = Desktop()) desktop->DestroyNativeWindow(owner);
  }
  return S_OK;
}

// Plain function for the host's table; self is the this pointer given at registration.
void WidgetCtrl::OnDesktopChange(void* self, unsigned long, unsigned long b, bool flag) {
  if (self) static_cast<WidgetCtrl*>(self)->DesktopChanged(static_cast<DWORD>(b), flag);
}

// Does nothing when flag is set. Otherwise Show is called only on a real change: b = 3 hides a
// visible widget, b = 1 shows a hidden one, and a repeat of either does nothing.
void WidgetCtrl::DesktopChanged(DWORD b, bool flag) {
  if (flag) return;
  const GFNativeWindow foreground = ForegroundWindow();
  const bool visible = IsVisible() != 0;
  if (HidesWidget(b)) {
    if (visible) Show(GF_SW_HIDE);
  } else if (!visible) {
    Show(GF_SW_SHOW);
  }
  SetForegroundWindow(foreground);
}

// Ignores the two numbers it is given and asks the host for the rectangle again, with width and
// height 0.
void WidgetCtrl::OnResolutionChange(void* self, int, int) {
  if (!self) return;
  auto* widget = static_cast<WidgetCtrl*>(self);
  // Without a usable answer the widget stays where it is.
  if (std::optional<RECT> rect = StoredRect(0, 0)) widget->SetRect(&*rect);
}

// The handlers are keyed by event name and this, the same pair UnregisterHostEvents passes.
void WidgetCtrl::RegisterHostEvents() {
  HostEvents::RegisterHandler(kDesktopChange, std::make_unique<AppInstallEvent>(&WidgetCtrl::OnDesktopChange),
                              this, kSelfCaller);
  HostEvents::RegisterHandler(kResolutionChange,
                              std::make_unique<ResolutionEvent>(&WidgetCtrl::OnResolutionChange), this, kSelfCaller);
  hostEventsRegistered_ = true;
}

void WidgetCtrl::UnregisterHostEvents() {
  if (!hostEventsRegistered_) return;
  // Cleared first, so the destructor's call after OnDestroy returns at once.
  hostEventsRegistered_ = false;
  HostEvents::UnregisterHandler(kDesktopChange, this, kSelfCaller);
  HostEvents::UnregisterHandler(kResolutionChange, this, kSelfCaller);
}

void WidgetCtrl::DetachListeners() {
  listeners_.Clear();
  if (messageListener_) {
    RemoveMessageListener(messageListener_.Get());
    // The listener is reference counted and was made with a raw this pointer, so it is detached as
    // well as removed in case another holder keeps it longer.
    messageListener_->Detach();
  }
}

// This and the forwarders below look up the inner window's interface on each call, and give E_FAIL
// when InnerAs yields none.
HRESULT WidgetCtrl::AddMessageListener(IGFMessageListener* listener) {
  auto supporter = InnerAs<IGFMessageSupporter>();
  return supporter ? supporter->AddMessageListener(listener) : E_FAIL;
}
HRESULT WidgetCtrl::RemoveMessageListener(IGFMessageListener* listener) {
  auto supporter = InnerAs<IGFMessageSupporter>();
  return supporter ? supporter->RemoveMessageListener(listener) : E_FAIL;
}
HRESULT WidgetCtrl::HandleMessage(GFMessage* message, BOOL* handled) {
  return InnerHandleMessage(message, handled);
}
HRESULT WidgetCtrl::AddEventListener(DWORD eventId, IGFEventListener* listener) {
  auto supporter = InnerAs<IGFEventSupporter>();
  return supporter ? supporter->AddEventListener(eventId, listener) : E_FAIL;
}
HRESULT WidgetCtrl::RemoveEventListener(DWORD eventId, IGFEventListener* listener) {
  auto supporter = InnerAs<IGFEventSupporter>();
  return supporter ? supporter->RemoveEventListener(eventId, listener) : E_FAIL;
}
HRESULT WidgetCtrl::AddDestroyListener(IGFElementDestroyListener* listener) {
  auto supporter = InnerAs<IGFEventSupporter>();
  return supporter ? supporter->AddDestroyListener(listener) : E_FAIL;
}
HRESULT WidgetCtrl::RemoveDestroyListener(IGFElementDestroyListener* listener) {
  auto supporter = InnerAs<IGFEventSupporter>();
  return supporter ? supporter->RemoveDestroyListener(listener) : E_FAIL;
}
HRESULT WidgetCtrl::CalcSize(SIZE* size) {
  return InnerCalcSize(size);
}
