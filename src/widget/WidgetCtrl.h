// The widget's window: a frameless popup built from the package's markup, with
// no taskbar entry and a hover bar whose close button switches the widget off.
// It drags with the mouse and is put back on the screen when a drag ends, and
// it follows the platform's desktop and screen changes. It never takes the
// focus when it shows itself.
#pragma once

#include <optional>

#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/gf/GFInterfaces.h>

#include "lists/CGFEventListenerHelper.h"

struct IWidgetCtrl : IGFPopupWin {
  static constexpr IID iid = MakeGuid("f85dcaa8-1843-44f1-abd4-c975dfad034e");
  // Builds the window from the markup reference (again in place when it was
  // built before); *root gets the control itself, with a reference.
  virtual HRESULT CreateFromMarkup(LPCWSTR reference, IGFElement** root) = 0;

 protected:
  ~IWidgetCtrl() = default;
};

constexpr CLSID CLSID_WidgetCtrl = MakeGuid("be17c56f-4326-4beb-b75f-0a80c2ac0a03");
inline constexpr char16_t kWidgetCtrlProgId[] = u"WidgetCtrl.WidgetCtrl.1";

class WidgetCtrl : public ComObject<WidgetCtrl, TGFCustomPopupWin<IWidgetCtrl, IGFPopupWin>, IGFMessageSupporter,
                                    IGFMessageHandler, IGFEventSupporter, IGFCalcSizeSupporter> {
 public:
  // The platform's desktop page on which the widget stays hidden.
  static constexpr DWORD kHiddenDesktopPage = 1024;
  // The app's roaming flag that says the user has the widget on.
  static constexpr DWORD kWidgetOnFlag = 7;

  // Registers the host's desktop and resolution events.
  WidgetCtrl();
  ~WidgetCtrl() override;

  // The rectangle the platform keeps for a widget of that size; nothing when
  // it answers none, fewer than four fields, or an empty rectangle (a widget
  // placed there could never be seen again).
  static std::optional<RECT> StoredRect(DWORD width, DWORD height);

  bool QueryExtraInterface(REFIID riid, void** object) override { return QueryChainInterface(riid, object); }

  HRESULT Create(IGFElement* parent, DWORD flags) override;
  // The host's events leave with the window: the window may outlive this
  // library's code, and the host's table must not call into it then.
  HRESULT OnDestroy() override;
  HRESULT CreateFromMarkup(LPCWSTR reference, IGFElement** root) override;

  // IGFMessageSupporter, IGFMessageHandler, IGFEventSupporter and
  // IGFCalcSizeSupporter: the inner window's.
  HRESULT AddMessageListener(IGFMessageListener* listener) override;
  HRESULT RemoveMessageListener(IGFMessageListener* listener) override;
  HRESULT HandleMessage(GFMessage* message, BOOL* handled) override;
  HRESULT AddEventListener(DWORD eventId, IGFEventListener* listener) override;
  HRESULT RemoveEventListener(DWORD eventId, IGFEventListener* listener) override;
  HRESULT AddDestroyListener(IGFElementDestroyListener* listener) override;
  HRESULT RemoveDestroyListener(IGFElementDestroyListener* listener) override;
  HRESULT CalcSize(SIZE* size) override;

  // The host's events (user data: the control).
  static void OnDesktopChange(void* self, unsigned long a, unsigned long b, bool flag);
  static void OnResolutionChange(void* self, int, int);
  HRESULT OnCloseClick(const GFEvent* event);

  bool Dragging() const { return dragging_ != 0; }
  IGFElement* CloseButton() const { return closeBtn_.Get(); }
  IGFElement* Operatebar() const { return operatebar_.Get(); }

 private:
  IGFElement* Self() { return static_cast<IGFElement*>(static_cast<IWidgetCtrl*>(this)); }
  HRESULT OnWindowMessage(IGFElement* element, GFMessage* message, BOOL* handled);
  void StartDrag(IGFElement* pressed, POINT at);
  void DragTo();
  void EndDrag();
  void ShowHoverBar(bool shown);
  void DesktopChanged(DWORD b, bool flag);
  void RegisterHostEvents();
  void UnregisterHostEvents();
  void DetachListeners();

  ComPtr<IGFElement> containerFrame_, closeBtn_, operatebar_;
  DWORD dragging_ = 0;
  POINT originAtPress_{};
  POINT cursorAtPress_{};
  ComPtr<CGFMessageListener<WidgetCtrl>> messageListener_;
  CGFEventListenerHelper<WidgetCtrl> listeners_;
  bool hostEventsRegistered_ = false;
};
