/*
 * Shows one ShareMsg record as a row and keeps it current while the app's details, the picture and
 * the friend list change. SetMsg has to come before Build, which fills the row and registers it as
 * an observer under the record's app id. The download and the registry then call back into the
 * row, and the callbacks repaint it from the record. Both hold the row by raw pointer, so Withdraw
 * has to run before anything is torn down.
 */
#include "widget/WidgetShareMsgItem.h"

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "host/AppInfoObserverRegistry.h"
#include "host/PlatformAccess.h"
#include "host/UsageReports.h"
#include "lists/RowActions.h"
#include "model/AppInfo.h"
#include "model/Download.h"
#include "pushstore/PushStore.h"
#include "widget/WidgetRowParts.h"

namespace {

constexpr std::size_t kShownNameCharacters = 4;

bool IsLeadSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// Where the first `characters` characters end, in UTF-16 units; npos when the
// text has no more than that.
std::size_t EndOfCharacters(const std::u16string& text, std::size_t characters) {
  // Steps over two units for a surrogate pair and one for anything else, including a lead
  // surrogate that ends the text. With four characters asked for, "abcdef" gives 4, "abcd" gives
  // npos, and a pair followed by "abcd" gives 5.
  std::size_t at = 0;
  for (std::size_t n = 0; n < characters; ++n) {
    if (at >= text.size()) return std::u16string::npos;
    at += IsLeadSurrogate(text[at]) && at + 1 < text.size() ? 2 : 1;
  }
  return at < text.size() ? at : std::u16string::npos;
}

const FriendEntry* FirstFriend(const ShareMsg& record) {
  return record.FriendEntries().empty() ? nullptr : record.FriendEntries().front().get();
}

}  // namespace

// "abcdef" becomes "abcd... 分享", while "abcd" fits and stays whole. An empty name leaves just the
// suffix.
std::u16string WidgetShareMsgItem::SharedByText(const std::u16string& name) {
  const std::size_t end = EndOfCharacters(name, kShownNameCharacters);
  std::u16string shown = end == std::u16string::npos ? name : name.substr(0, end) + u"...";
  return shown + u" 分享";
}

WidgetShareMsgItem::WidgetShareMsgItem() : listeners_(this) {}

WidgetShareMsgItem::~WidgetShareMsgItem() {
  // First, so that no callback reaches a row whose elements are gone.
  Withdraw();
  listeners_.Clear();
  if (element_) element_->Destroy();
  Release();
}

void WidgetShareMsgItem::SetMsg(std::unique_ptr<ShareMsg> record) {
  if (record) record_ = std::move(record);
}

bool WidgetShareMsgItem::Build(IGFElement* container) {
  element_ = BuildWidgetRow(u"WidgetShareMsgItem", container,
                            {{{u"ImgApp", &imgApp_}, {u"StaMsg", &staMsg_}, {u"StaTitle", &staTitle_}}});
  if (!element_) return false;
  Fill();
  listeners_.Listen(staTitle_.Get(), GFEVT_CLICK, &WidgetShareMsgItem::OnOpenApp);
  listeners_.Listen(imgApp_.Get(), GFEVT_CLICK, &WidgetShareMsgItem::OnOpenApp);
  if (record_) {
    AppInfoObserverRegistry::Get().Add(this, record_->AppId());
    // Remembered so that Withdraw removes only a row that was added.
    observing_ = true;
  }
  return true;
}

void WidgetShareMsgItem::Fill() {
  if (!record_) {
    staMsg_->SetText(u"......");
    imgApp_->SetEnabled(0);
    staTitle_->SetEnabled(0);
    return;
  }
  if (const FriendEntry* sharer = FirstFriend(*record_)) staMsg_->SetText(sharer->DisplayName().c_str());
  imgApp_->SetImageFile(record_->AppIconPath().c_str());
  staTitle_->SetText(record_->AppName().c_str());
  if (record_->ShareKind() == ShareMsg::kShareWithOwnPicture && !record_->PictureUrl().empty()) {
    // Set before Start, which may call OnDownloadFinished before it returns. It stays set after
    // the answer, so Withdraw still removes the listener.
    downloading_ = true;
    // A cached picture answers before Start returns.
    Download::Instance().Start(record_->PictureUrl(), this);
  }
}

void WidgetShareMsgItem::OnDownloadFinished(const std::u16string& url, const std::u16string& localFile,
                                            bool succeeded) {
  // Answers for another address are dropped, since the record may have been replaced since the
  // request.
  if (!record_ || url != record_->PictureUrl()) return;
  if (succeeded) record_->SetIconPath(localFile);
  // Also runs after a failed download, which leaves the icon path as it was.
  Refresh();
  const std::u16string& icon = record_->AppIconPath();
  // Checked after Refresh, which may have completed the details. If the icon is still the default
  // one or its file is missing, the app's details are requested again.
  if (icon == AppInfo::DefaultLargeIcon() || !FS::IsFileExist(icon.c_str()))
    AppInfo::RequestAppDetailRefresh(record_->AppId());
}

void WidgetShareMsgItem::OnUpdated(DWORD appId, bool flag) {
  if (record_ && appId == record_->AppId() && flag) Refresh();
}

void WidgetShareMsgItem::OnDataCenterNotice(DWORD first, DWORD second) {
  // Only the low byte of each number counts, and both must be non-zero: 0x0101 passes, 0x0100 does
  // not.
  if ((first & 0xFF) == 0 || (second & 0xFF) == 0 || !record_ || !staMsg_) return;
  record_->CompleteFriendsAgain();
  const FriendEntry* sharer = FirstFriend(*record_);
  staMsg_->SetText(SharedByText(sharer ? sharer->DisplayName() : std::u16string()).c_str());
  staMsg_->Invalidate(nullptr);
}

void WidgetShareMsgItem::Refresh() {
  if (!record_ || !imgApp_ || !staMsg_ || !staTitle_) return;
  // Completes the record first, so that the icon and name set below are the current ones.
  record_->CompleteAppDetails();
  imgApp_->SetImageFile(record_->AppIconPath().c_str());
  imgApp_->Invalidate(nullptr);
  staTitle_->SetText(record_->AppName().c_str());
  staTitle_->Invalidate(nullptr);
}

HRESULT WidgetShareMsgItem::OnOpenApp(const GFEvent*) {
  if (!record_) return S_OK;
  const DWORD appId = record_->AppId();
  const FriendEntry* sharer = FirstFriend(*record_);
  // The share counts as seen whichever way it opened; read these first, since
  // the store's notice reloads the rows.
  const DWORD shareKind = record_->ShareKind();
  // A record without friends is reported with time 0.
  const DWORD time = sharer ? sharer->Time() : 0;
  if (ZVCheckAppInstalled(appId)) {
    RunAppWithSource(appId, sharer ? sharer->ShareParam() : std::u16string(), StartSource::kDynamic);
  } else {
    OpenAppDetail(appId, StartSource::kDynamic);
    UsageReports::ButtonReport(UsageReports::kAppDetailPageOpened);
  }
  // Comes last and uses only locals, because the reload it sets off may replace this row.
  PushStore::PushUpdateShareMsgReadState(appId, shareKind, 1, time);
  return S_OK;
}

void WidgetShareMsgItem::Withdraw() {
  // The flags make a second call harmless. IfMade can return null, and then there is nothing to
  // leave.
  if (observing_) {
    if (AppInfoObserverRegistry* registry = AppInfoObserverRegistry::IfMade()) registry->Remove(this);
    observing_ = false;
  }
  if (downloading_) {
    Download::Instance().RemoveListener(this);
    downloading_ = false;
  }
}

void WidgetShareMsgItem::Release() {
  element_ = imgApp_ = staMsg_ = staTitle_ = nullptr;
}
