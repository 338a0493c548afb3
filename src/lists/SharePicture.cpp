/*
 * Takes a finished picture download into a share record, refreshes the row and may then ask for
 * the app's details.
 */
#include "lists/SharePicture.h"

#include "model/AppInfo.h"

void OnSharePictureFinished(ShareMsgBase* record, const std::u16string& url, const std::u16string& localFile,
                            bool succeeded, const std::function<void()>& refresh) {
  // A record without a picture address would otherwise match an empty url.
  if (!record || record->PictureUrl().empty() || url != record->PictureUrl()) return;
  if (succeeded) {
    record->SetIconRefreshed(true);
    record->SetIconPath(localFile);
  }
  const DWORD appId = record->AppId();
  refresh();
  if (record->IconMissing()) AppInfo::RequestAppDetailRefresh(appId);
}
