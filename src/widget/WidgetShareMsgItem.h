// A row of the widget's share carousel: the shared app's icon (or the share's
// own picture), who shared it and the app's name, built from markup inside the
// carousel's container. Clicking the icon or the name opens the app (its
// detail page when it is not installed) and marks the share read. The row
// hears the app's updates, its picture download and the friend list's
// changes while it lives.
#pragma once

#include <memory>
#include <string>

#include <zelvo/gf/GFInterfaces.h>

#include "host/AppInfoObserver.h"
#include "lists/CGFEventListenerHelper.h"
#include "model/ShareMsg.h"

class WidgetShareMsgItem : public AppInfoObserver {
 public:
  WidgetShareMsgItem();
  // Leaves the registry and the downloads first, then destroys the row's
  // element and its record.
  ~WidgetShareMsgItem() override;
  WidgetShareMsgItem(const WidgetShareMsgItem&) = delete;
  WidgetShareMsgItem& operator=(const WidgetShareMsgItem&) = delete;

  // The row owns the record from now on; null changes nothing.
  void SetMsg(std::unique_ptr<ShareMsg> record);
  // Builds the row inside the container and fills it; false, leaving no
  // element, when the markup or one of its parts is missing.
  bool Build(IGFElement* container);

  IGFElement* Element() const { return element_.Get(); }
  const ShareMsg* Msg() const { return record_.get(); }

  // The sharer's name as the row shows it once the friend list has changed:
  // at most four characters (a character outside the basic plane counts as
  // one and is never split), "..." when cut, then " 分享".
  static std::u16string SharedByText(const std::u16string& name);

  void OnDownloadFinished(const std::u16string& url, const std::u16string& localFile, bool succeeded) override;
  void OnUpdated(DWORD appId, bool flag) override;
  void OnDataCenterNotice(DWORD first, DWORD second) override;

  HRESULT OnOpenApp(const GFEvent* event);

 private:
  void Fill();
  void Refresh();
  void Withdraw();
  void Release();

  std::unique_ptr<ShareMsg> record_;
  CGFEventListenerHelper<WidgetShareMsgItem> listeners_;
  ComPtr<IGFElement> element_, imgApp_, staMsg_, staTitle_;
  bool observing_ = false;
  bool downloading_ = false;
};
