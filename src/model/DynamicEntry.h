// One line of a dynamic message: one message an app posted to the user.
#pragma once

#include <string>

#include <zelvo/groundwork/KVTypes.h>

#include "model/RelativeTimeText.h"

class DynamicEntry {
 public:
  DynamicEntry(std::u16string text, DWORD time, std::u16string pushParam, WORD state)
      : text_(std::move(text)),
        time_(time),
        timeText_(RelativeTimeText(time)),
        pushParam_(std::move(pushParam)),
        state_(state) {}

  // The message without its line breaks.
  const std::u16string& Text() const { return text_; }
  const std::u16string& TimeText() const { return timeText_; }
  // Whether the time text changed.
  bool RefreshTimeText(DWORD now) { return RemakeTimeText(time_, now, &timeText_); }
  // Handed to the app as its launch parameter when the message is opened.
  const std::u16string& PushParam() const { return pushParam_; }
  // The store's state word of the message (1 unread, 0 read).
  WORD State() const { return state_; }

 private:
  std::u16string text_;
  DWORD time_ = 0;
  std::u16string timeText_;
  std::u16string pushParam_;
  WORD state_ = 0;
};
