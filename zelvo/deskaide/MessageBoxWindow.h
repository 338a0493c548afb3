// The desktop helper's message box as a GFKit window: the icon and buttons its
// style names (the usual message-box numbering), the text, and the answer of
// the button chosen. It runs in a program of its own (zelvo-msgbox), so that the
// app's run loop never turns while the box is open.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

namespace DeskAide {

struct BoxButton {
  std::u16string label;
  int answer;
};

// The buttons of a style, left to right; and what closing the box answers.
std::vector<BoxButton> ButtonsOfStyle(DWORD style);
int CloseAnswerOfStyle(DWORD style);

class MessageBoxWindow {
 public:
  // Builds the box at the screen point (left, top), not shown yet; null when
  // GFKit cannot make its elements.
  static std::unique_ptr<MessageBoxWindow> Make(const std::string& text, const std::string& caption,
                                                DWORD style, LONG left, LONG top);
  ~MessageBoxWindow();
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  IGFWin* Window() const { return window_.Get(); }
  // Screen rectangles of the buttons, in the order of ButtonsOfStyle.
  std::vector<RECT> ButtonRects() const;
  // Set once a button was chosen or the window went away.
  std::optional<int> Answer() const { return *answer_; }

 private:
  MessageBoxWindow() = default;
  struct Listener;

  ComPtr<IGFWin> window_;
  std::vector<ComPtr<IGFElement>> buttons_;
  ComPtr<Listener> listener_;
  std::shared_ptr<std::optional<int>> answer_ = std::make_shared<std::optional<int>>();
};

}  // namespace DeskAide
