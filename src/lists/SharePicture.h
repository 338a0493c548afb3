// What both share rows do when a picture download ends: only the record's own
// picture counts. A fetched one becomes the app icon, shown in the larger icon
// area; the row refreshes either way, and when the icon is then still the
// default one or its file is gone, the platform is asked for the app's details.
#pragma once

#include <functional>
#include <string>

#include "model/ShareMsgBase.h"

void OnSharePictureFinished(ShareMsgBase* record, const std::u16string& url, const std::u16string& localFile,
                            bool succeeded, const std::function<void()>& refresh);
