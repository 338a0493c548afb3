// A row of the widget's dynamic carousel: the app's small icon, its newest
// message and that message's time (made again each minute), built from markup inside the carousel's
// container. Clicking the icon or the text opens the app (its detail page when
// it is not installed).
#pragma once

#include <memory>

#include <zelvo/gf/GFInterfaces.h>

#include "lists/CGFEventListenerHelper.h"
#include "model/DynamicMsg.h"
#include "model/TimeTextsRefresh.h"

class WidgetDynamicMsgItem {
 public:
  WidgetDynamicMsgItem();
  // Destroys the row's element and its record.
  ~WidgetDynamicMsgItem();
  WidgetDynamicMsgItem(const WidgetDynamicMsgItem&) = delete;
  WidgetDynamicMsgItem& operator=(const WidgetDynamicMsgItem&) = delete;

  // The row owns the record from now on; null changes nothing.
  void SetMsg(std::unique_ptr<DynamicMsg> record);
  // Builds the row inside the container and fills it; false, leaving no
  // element, when the markup or one of its parts is missing.
  bool Build(IGFElement* container);

  // The row's element, which the widget moves and slides; null before a Build
  // that succeeded.
  IGFElement* Element() const { return element_.Get(); }
  const DynamicMsg* Msg() const { return record_.get(); }

  HRESULT OnOpenApp(const GFEvent* event);

 private:
  void Fill();
  void RefreshTimeText(DWORD now);
  void Release();

  std::unique_ptr<DynamicMsg> record_;
  CGFEventListenerHelper<WidgetDynamicMsgItem> listeners_;
  ComPtr<IGFElement> element_, imgApp_, msgText_, staTime_;
  TimeTextsRefresh::Subscription timeTexts_;
};
