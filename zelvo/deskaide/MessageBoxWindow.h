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

// The buttons of a style, left to right, worded in the language of the
// locale (Chinese for the Chinese locales, English otherwise); what closing the
// box answers; and the answer of the default button (the first, the second
// with 0x100, the third with 0x200, as the usual numbering has it).
std::vector<BoxButton> ButtonsOfStyle(DWORD style, DWORD lcid);
int CloseAnswerOfStyle(DWORD style);
int DefaultAnswerOfStyle(DWORD style);

// Keys the box answers to: Escape as its close button, Enter its default button.
enum class BoxKey { kEscape, kEnter };

// Where a box of that size sits centred on its owner's screen rectangle.
POINT CentredOn(const RECT& owner, SIZE box);

class MessageBoxWindow {
 public:
  // Builds the box at the screen point (left, top), not shown yet; null when
  // GFKit cannot make its elements.
  // The buttons are worded for lcid.
  static std::unique_ptr<MessageBoxWindow> Make(const std::string& text, const std::string& caption,
                                                DWORD style, LONG left, LONG top, DWORD lcid);
  ~MessageBoxWindow();
  MessageBoxWindow(const MessageBoxWindow&) = delete;
  MessageBoxWindow& operator=(const MessageBoxWindow&) = delete;

  IGFWin* Window() const { return window_.Get(); }
  // Screen rectangles of the buttons, in the order of ButtonsOfStyle.
  std::vector<RECT> ButtonRects() const;
  // Set once a button was chosen or the window went away.
  std::optional<int> Answer() const { return *answer_; }
  // A key pressed while the box has the keyboard; the first choice counts, as
  // with the buttons.
  void OnKey(BoxKey key);

 private:
  MessageBoxWindow() = default;
  struct Listener;

  ComPtr<IGFWin> window_;
  std::vector<ComPtr<IGFElement>> buttons_;
  ComPtr<Listener> listener_;
  std::shared_ptr<std::optional<int>> answer_ = std::make_shared<std::optional<int>>();
  DWORD style_ = 0;
};

}  // namespace DeskAide
