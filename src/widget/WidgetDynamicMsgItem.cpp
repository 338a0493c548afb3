/*
 * Shows one DynamicMsg record as a row and opens its app on a click. SetMsg has to come before
 * Build, because Build fills the row and subscribes to the time refresh only for a record it
 * already has. After that the subscription changes just the time text.
 */
#include "widget/WidgetDynamicMsgItem.h"

#include <zelvo/libs/LinkedPlatformApi.h>

#include "host/PlatformAccess.h"
#include "lists/RowActions.h"
#include "widget/WidgetRowParts.h"

WidgetDynamicMsgItem::WidgetDynamicMsgItem() : listeners_(this) {}

WidgetDynamicMsgItem::~WidgetDynamicMsgItem() {
  // The subscription's callback captures this, so it goes before the elements and the record.
  timeTexts_ = {};
  listeners_.Clear();
  if (element_) element_->Destroy();
  Release();
}

void WidgetDynamicMsgItem::SetMsg(std::unique_ptr<DynamicMsg> record) {
  if (record) record_ = std::move(record);
}

bool WidgetDynamicMsgItem::Build(IGFElement* container) {
  element_ = BuildWidgetRow(u"WidgetDynamicMsgItem", container,
                            {{{u"ImgApp", &imgApp_}, {u"MsgText", &msgText_}, {u"StaTime", &staTime_}}});
  if (!element_) return false;
  Fill();
  listeners_.Listen(imgApp_.Get(), GFEVT_CLICK, &WidgetDynamicMsgItem::OnOpenApp);
  listeners_.Listen(msgText_.Get(), GFEVT_CLICK, &WidgetDynamicMsgItem::OnOpenApp);
  if (record_) timeTexts_ = TimeTextsRefresh::Subscribe([this](DWORD now) { RefreshTimeText(now); });
  return true;
}

void WidgetDynamicMsgItem::Fill() {
  // Without a record the row is a placeholder with clicks disabled.
  if (!record_) {
    msgText_->SetText(u"......");
    imgApp_->SetEnabled(0);
    msgText_->SetEnabled(0);
    return;
  }
  imgApp_->SetImageFile(record_->SmallIconPath().c_str());
  // A record without entries gets its icon, but the texts stay as the markup made them.
  if (record_->Entries().empty()) return;
  const DynamicEntry& newest = *record_->Entries().front();
  msgText_->SetText(newest.Text().c_str());
  staTime_->SetText(newest.TimeText().c_str());
}

// Only the newest message shows; the text repaints itself.
void WidgetDynamicMsgItem::RefreshTimeText(DWORD now) {
  // RefreshTimeTexts both updates the record and says whether there is something to repaint, so it
  // runs only once the pointers are known to be set.
  if (!record_ || !staTime_ || !record_->RefreshTimeTexts(now) || record_->Entries().empty()) return;
  staTime_->SetText(record_->Entries().front()->TimeText().c_str());
}

HRESULT WidgetDynamicMsgItem::OnOpenApp(const GFEvent*) {
  if (!record_) return S_OK;
  const DWORD appId = record_->AppId();
  if (!ZVCheckAppInstalled(appId)) {
    OpenAppDetail(appId, StartSource::kDynamic);
    return S_OK;
  }
  // A record without entries still opens the app, with an empty parameter.
  const std::u16string parameter = record_->Entries().empty() ? std::u16string()
                                                              : record_->Entries().front()->PushParam();
  RunAppWithSource(appId, parameter, StartSource::kDynamic);
  return S_OK;
}

void WidgetDynamicMsgItem::Release() {
  element_ = imgApp_ = msgText_ = staTime_ = nullptr;
}
