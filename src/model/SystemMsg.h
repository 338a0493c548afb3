// A system message from the platform: a title and text, maybe a picture to
// fetch, a web link, and maybe an app to open or install.
#pragma once

#include <string>

#include "model/MsgBase.h"

class SystemMsg : public MsgBase {
 public:
  SystemMsg() : MsgBase(RecordKind::System) {}

  // Copies the record's texts and numbers, makes the time text and completes
  // the app's details. False when given nothing.
  bool Build(const SystemMsgRecord* record);
  // Reads the app's icon, name and detail line (the description included)
  // again; the row calls it when the platform reports new details.
  void CompleteAppDetails();

  // Without line breaks.
  const std::u16string& Title() const { return title_; }
  const std::u16string& Body() const { return body_; }
  DWORD Time() const { return time_; }
  const std::u16string& TimeText() const { return timeText_; }
  // Makes the time text again for now; true when it reads differently.
  bool RefreshTimeText(DWORD now);
  // Trimmed of surrounding white space; empty when the message has none.
  const std::u16string& LinkUrl() const { return linkUrl_; }
  // The local file of the picture, once the row has fetched it.
  const std::u16string& PicturePath() const { return picturePath_; }
  void SetPicturePath(std::u16string path) { picturePath_ = std::move(path); }
  const std::u16string& PictureUrl() const { return pictureUrl_; }
  DWORD AppId() const { return appId_; }
  const std::u16string& AppName() const { return appName_; }
  // Empty until the platform names an icon file that exists.
  const std::u16string& AppIconPath() const { return appIconPath_; }
  // Category, maker, version and publish date, then the description on a line
  // of its own.
  const std::u16string& AppDetailLine() const { return appDetailLine_; }
  const std::u16string& LaunchParam() const { return launchParam_; }
  // 1 text only, 2 with an app, 3 with an app and a picture.
  DWORD SubKind() const { return subKind_; }
  // 1 open, 2 play, 3 peruse.
  DWORD ActionKind() const { return actionKind_; }

 private:
  std::u16string title_;
  std::u16string body_;
  DWORD time_ = 0;
  std::u16string timeText_;
  std::u16string linkUrl_;
  std::u16string picturePath_;
  std::u16string pictureUrl_;
  DWORD appId_ = 0;
  std::u16string appName_;
  std::u16string appIconPath_;
  std::u16string appDetailLine_;
  std::u16string launchParam_;
  DWORD subKind_ = 1;
  DWORD actionKind_ = 1;
};
