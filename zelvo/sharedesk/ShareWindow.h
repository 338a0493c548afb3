// The share manager's window: what would be shared (the app, the words, the
// parameter, and for a share of kind 2 its picture, name and description) with
// Share and Cancel. Not modal: it is shown and the call returns; it closes
// itself when either button is clicked.
#pragma once

#include <string>

#include <zelvo/groundwork/KVTypes.h>

struct ShareWindowContent {
  DWORD appId = 0;
  BYTE shareKind = 0;
  std::string words, parameter, pictureUrl, appName, description;  // UTF-8
};

void ShowShareWindowFor(const ShareWindowContent& content);
