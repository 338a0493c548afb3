// The desktop widget: the unread counts of dynamic messages and shares, the
// newest system message, and two carousels that show the newest dynamic
// messages and shares one row at a time, sliding to the next every 5000 ms.
// The counts and the system text open the main window on their tab. The
// widget follows the push store's notices; its window (WidgetCtrl) handles
// placement, dragging and the close button.
#pragma once

#include <memory>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/KVTimer.h>

#include "lists/CGFEventListenerHelper.h"
#include "pushstore/MsgObserver.h"
#include "widget/WidgetCtrl.h"
#include "widget/WidgetDynamicMsgItem.h"
#include "widget/WidgetShareMsgItem.h"

class MsgWidget : public MsgObserver {
 public:
  // The carousels' timer ids.
  static constexpr DWORD kDynamicTimer = 10;
  static constexpr DWORD kShareTimer = 20;
  static constexpr DWORD kSlideIntervalMs = 5000;
  // The size the platform is told the widget has, and where it goes when the
  // platform keeps no place for it.
  static constexpr DWORD kWidth = 240;
  static constexpr DWORD kHeight = 186;
  static constexpr RECT kDefaultRect{0, 0, 200, 200};

  MsgWidget();
  // Tears down whatever is still set up, also when Shutdown was never called.
  ~MsgWidget() override;
  MsgWidget(const MsgWidget&) = delete;
  MsgWidget& operator=(const MsgWidget&) = delete;

  // Builds the window and its content and fills it; false when the window, its
  // frame or one of their named elements is missing.
  bool Create();
  // Leaves the hub, stops the carousels, detaches the callbacks and destroys
  // the window. Idempotent; copes with a widget that was never created.
  void Shutdown();

  // The widget has gone from the screen: tells the module, which deletes this
  // object. Nothing may touch `this` after the call.
  void OnClosed();

  void OnPushCommand(const PushCommand* command) override;
  // A carousel's step: 0 after a slide (or for an unknown id), 1 when its list
  // has fewer than two rows.
  int OnRowTimer(DWORD id);

  bool IsCreated() const { return frame_ != nullptr; }
  WidgetCtrl* Window() const { return window_.Get(); }
  IGFElement* Frame() const { return frame_.Get(); }
  const std::vector<std::unique_ptr<WidgetDynamicMsgItem>>& DynamicRows() const { return dynamic_.rows; }
  const std::vector<std::unique_ptr<WidgetShareMsgItem>>& ShareRows() const { return share_.rows; }
  LONG ShownDynamicRow() const { return dynamic_.shown; }
  LONG ShownShareRow() const { return share_.shown; }

 private:
  // One carousel: its rows in a clipping container, the count above it, the
  // text shown instead when it has no rows, and which row is in view.
  template <class Row>
  struct Carousel {
    DWORD timerId;
    ComPtr<IGFElement> container, count, emptyText;
    LONG shown = -1;
    std::vector<std::unique_ptr<Row>> rows;
  };

  bool FindElements();
  void Fill();
  void ShowTotalState();
  void LoadDynamicRows();
  void LoadShareRows();
  template <class Row>
  void ClearRows(Carousel<Row>& carousel);
  template <class Row>
  void ShowState(Carousel<Row>& carousel, DWORD unread);
  template <class Row, class Other>
  void StartCarousel(Carousel<Row>& carousel, Carousel<Other>& other);
  template <class Row>
  int Step(Carousel<Row>& carousel);
  template <class Row>
  static void PutRowsInPlace(Carousel<Row>& carousel);
  void SlideRows(IGFElement* out, IGFElement* in, IGFElement* container);
  void ShowSystemText();
  void OpenMainWindow(const char16_t* launch);
  void ReleaseElements();

  HRESULT OnDynamicCountClick(const GFEvent* event);
  HRESULT OnShareCountClick(const GFEvent* event);
  HRESULT OnSystemTextClick(const GFEvent* event);
  HRESULT OnFrameDestroyed(IGFElement* element);

  CGFEventListenerHelper<MsgWidget> listeners_;
  ComPtr<CGFElementDestroyListener<MsgWidget>> destroyListener_;
  CKVTimerCallbackPtr<CKVTimerCallback<MsgWidget>> timerCallback_;
  // Kept from Create: a destroyed frame can no longer name its window, and
  // the window's rectangle is saved when the frame goes.
  ComPtr<WidgetCtrl> window_;
  ComPtr<IGFElement> frame_;
  ComPtr<IGFElement> dynamicMsgFrame_, shareMsgFrame_, systemMsgText_, staNoAnyMsg_, msgContainer_;
  ComPtr<IGFSlideAnimation> slide_;
  Carousel<WidgetDynamicMsgItem> dynamic_{kDynamicTimer};
  Carousel<WidgetShareMsgItem> share_{kShareTimer};
  bool observing_ = false;
};
