/*
 * Copies a system message out of the platform's record and adds what the host knows of its app.
 * Build does both in one go; later CompleteAppDetails and RefreshTimeText renew their own parts
 * without the record.
 */
#include "model/SystemMsg.h"

#include <zelvo/groundwork/CKVStringW.h>

#include "model/AppInfo.h"
#include "model/RelativeTimeText.h"
#include "model/StoreText.h"

bool SystemMsg::Build(const SystemMsgRecord* record) {
  if (!record) return false;
  msgId_ = record->msgId;
  title_ = WithoutLineBreaks(StoreText(record->title));
  body_ = StoreText(record->body);
  linkUrl_ = CKVStringW(StoreText(record->linkUrl)).Trim().Str();
  pictureUrl_ = StoreText(record->pictureUrl);
  launchParam_ = StoreText(record->launchParam);
  time_ = record->time;
  timeText_ = RelativeTimeText(time_);
  appId_ = record->appId;
  subKind_ = record->subKind;
  actionKind_ = record->actionKind;
  // Must follow the copying of appId_ and subKind_, which it reads to decide whether to ask and
  // for which app.
  CompleteAppDetails();
  return true;
}

bool SystemMsg::RefreshTimeText(DWORD now) {
  return RemakeTimeText(time_, now, &timeText_);
}

void SystemMsg::CompleteAppDetails() {
  // A text-only message shows no app: its details are not asked of the host.
  if (subKind_ != 2 && subKind_ != 3) return;
  AppInfo::TakeIcon(appId_, AppInfo::kLogo48, &appIconPath_);
  if (auto name = AppInfo::Answer(appId_, AppInfo::kName)) appName_ = std::move(*name);
  appDetailLine_ = AppInfo::DetailLine(appId_, AppInfo::DetailLineKind::SystemOrShare);
  if (auto desc = AppInfo::Answer(appId_, AppInfo::kDesc)) {
    // The line break only separates: with no detail line before it, the description starts the
    // text.
    if (!appDetailLine_.empty()) appDetailLine_ += u'\n';
    appDetailLine_ += *desc;
  }
}
