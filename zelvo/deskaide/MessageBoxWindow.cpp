/*
 * Builds a message box from a style word and records which answer it got. Make measures the text
 * first, since the window's height follows from it, then adds the icon and buttons and hooks one
 * Listener to the button clicks and to the window's end. Clicks, keys and the window's end all
 * write to one shared optional, and each writes only while it is empty, so the first answer
 * stands. The bits of the style are read apart: the low four choose the buttons, the next four the
 * icon, and those from bit 8 the default button.
 */
#include "MessageBoxWindow.h"

#include <cairo.h>

#include <cmath>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace DeskAide {

namespace {

constexpr LONG kWidth = 360;
constexpr LONG kIconSide = 32;
constexpr LONG kButtonWidth = 80;
constexpr LONG kButtonHeight = 26;
constexpr LONG kMargin = 16;

// Answers of the usual numbering.
constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;

// The result code is not looked at: a pointer left null is the sign of failure, and callers test
// for it.
template <class T>
ComPtr<T> MakeObject(const CLSID& clsid) {
  ComPtr<T> object;
  GFCreateObject(&clsid, &T::iid, object.PutVoid());
  return object;
}

ComPtr<IGFElement> Child(const CLSID& clsid, IGFElement* parent, const RECT& rect) {
  ComPtr<IGFElement> element = MakeObject<IGFElement>(clsid);
  if (!element) return element;
  element->SetRect(&rect);
  element->Create(parent, 0);
  return element;
}

// The style's icon drawn into pixels: a blue disc with an "i" for
// information, an amber triangle with "!" for a warning, a red disc with a
// cross for an error, a blue disc with a dot over a stroke for a question.
std::vector<std::uint32_t> IconPixels(DWORD style) {
  // Zero is a fully transparent pixel, so what lies outside the drawn shape stays clear. Cairo
  // draws straight into this memory, which must therefore outlive the surface.
  std::vector<std::uint32_t> pixels(kIconSide * kIconSide, 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                          CAIRO_FORMAT_ARGB32, kIconSide, kIconSide, kIconSide * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kIconSide / 32.0, kIconSide / 32.0);
  // Style 0x34 gives 0x30, the warning. A kind other than 0x10, 0x20 and 0x30, zero included, ends
  // up as the information disc.
  const DWORD kind = style & 0xF0;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (kind == 0x30) {
    cairo_move_to(cr, 16, 2);
    cairo_line_to(cr, 31, 29);
    cairo_line_to(cr, 1, 29);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.96, 0.70, 0.15);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3.2);
    cairo_move_to(cr, 16, 11);
    cairo_line_to(cr, 16, 20);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 25, 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
  } else {
    cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
    if (kind == 0x10)
      cairo_set_source_rgb(cr, 0.85, 0.25, 0.22);
    else
      cairo_set_source_rgb(cr, 0.20, 0.50, 0.85);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3.2);
    if (kind == 0x10) {
      cairo_move_to(cr, 10, 10);
      cairo_line_to(cr, 22, 22);
      cairo_move_to(cr, 22, 10);
      cairo_line_to(cr, 10, 22);
      cairo_stroke(cr);
    } else {
      const bool question = kind == 0x20;
      // The question has its dot at 24 under a stroke from 8 to 18; the "i" has its dot at 9 over
      // a stroke from 14 to 24.
      cairo_arc(cr, 16, question ? 24 : 9, 1.9, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_move_to(cr, 16, question ? 8 : 14);
      cairo_line_to(cr, 16, question ? 18 : 24);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

}  // namespace

namespace {

// The platform's words for the buttons. The helper carries no bundle of its
// own, and these four are all it needs.
struct ButtonWords {
  const char16_t *ok, *cancel, *yes, *no;
};
constexpr ButtonWords kEnglishWords{u"OK", u"Cancel", u"Yes", u"No"};
constexpr ButtonWords kChineseWords{u"确定", u"取消", u"是", u"否"};

// 0x0804 and 0x0404 both leave 4 and get the Chinese words; 0x0409 leaves 9 and gets the English
// ones, as does a locale of 0.
const ButtonWords& WordsFor(DWORD lcid) {
  // The primary language of a locale id is its low ten bits; 4 is Chinese.
  return (lcid & 0x3FF) == 0x04 ? kChineseWords : kEnglishWords;
}

}  // namespace

// Only the low four bits count, so 0x24 gives Yes and No. The order here is also the order on
// screen and the one DefaultAnswerOfStyle indexes; the list is never empty.
std::vector<BoxButton> ButtonsOfStyle(DWORD style, DWORD lcid) {
  const ButtonWords& words = WordsFor(lcid);
  switch (style & 0xF) {
    case 1:
      return {{words.ok, kOk}, {words.cancel, kCancel}};
    case 4:
      return {{words.yes, kYes}, {words.no, kNo}};
    default:
      return {{words.ok, kOk}};
  }
}

int DefaultAnswerOfStyle(DWORD style) {
  // The locale changes only the labels, so 0 does for finding an answer.
  const std::vector<BoxButton> buttons = ButtonsOfStyle(style, 0);
  const std::size_t index = (style >> 8) & 0xF;
  // Style 0x104 has index 1 and answers No. Style 0x201 has index 2 but only two buttons, so it
  // falls back to the first, OK.
  return buttons[index < buttons.size() ? index : 0].answer;
}

// A box wider or taller than its owner sticks out evenly on both sides: for an owner from 100 to
// 300 and a box 360 wide, left is 100 + (200 - 360) / 2 = 20.
POINT CentredOn(const RECT& owner, SIZE box) {
  return POINT{owner.left + (owner.right - owner.left - box.cx) / 2,
               owner.top + (owner.bottom - owner.top - box.cy) / 2};
}

void MessageBoxWindow::OnKey(BoxKey key) {
  if (*answer_) return;
  *answer_ = key == BoxKey::kEscape ? CloseAnswerOfStyle(style_) : DefaultAnswerOfStyle(style_);
}

// The cases must keep step with ButtonsOfStyle, so that closing gives an answer one of the buttons
// also gives. A lone OK answers OK even when closed.
int CloseAnswerOfStyle(DWORD style) {
  switch (style & 0xF) {
    case 1:
      return kCancel;
    case 4:
      return kNo;  // closing a question never counts as its Yes
    default:
      return kOk;
  }
}

struct MessageBoxWindow::Listener
    : ComObject<MessageBoxWindow::Listener, IGFEventListener, IGFElementDestroyListener> {
  // Shared with the box, so a listener that outlives the box still writes to live memory.
  std::shared_ptr<std::optional<int>> answer;
  // Bare pointers, only compared with an event's sender; the box's buttons_ holds the references.
  std::vector<std::pair<IGFElement*, int>> buttons;
  int closeAnswer = 0;

  HRESULT OnEvent(const GFEvent* event) override {
    for (const auto& [button, value] : buttons) {
      if (event->sender == button && !*answer) *answer = value;
    }
    return S_OK;
  }
  // Reached when the window goes away by itself; an answer already given by a click or key is
  // kept.
  HRESULT OnElementDestroy(IGFElement*) override {
    if (!*answer) *answer = closeAnswer;
    return S_OK;
  }
};

std::unique_ptr<MessageBoxWindow> MessageBoxWindow::Make(const std::string& text, const std::string& caption,
                                                         DWORD style, LONG left, LONG top, DWORD lcid) {
  std::unique_ptr<MessageBoxWindow> box(new MessageBoxWindow);
  box->style_ = style;
  box->window_ = MakeObject<IGFWin>(CLSID_GFWindow);
  if (!box->window_) return nullptr;
  const std::u16string wideText = Util::Convert::Utf8ToUtf16(text);

  // The text wraps within the box's width; its height decides the box's.
  const LONG textLeft = kMargin + kIconSide + 12;
  const LONG textWidth = kWidth - textLeft - kMargin;
  ComPtr<IGFElement> words = MakeObject<IGFElement>(CLSID_GFText);
  if (!words) return nullptr;
  words->SetText(wideText.c_str());
  words->SetTextFormat(GF_DT_WORDBREAK | GF_DT_NOPREFIX);
  words->SetTextColor(0xFF333333);
  SIZE wanted{textWidth, -1};
  if (auto measure = words.As<IGFCalcSizeSupporter>()) measure->CalcSize(&wanted);
  // The text area is at least as tall as the icon and at most 400. Without a measuring interface
  // wanted.cy is still -1, and the icon's height is used. A single short line thus makes a box 16
  // + 32 + 20 + 26 + 16 = 110 high.
  const LONG textHeight = std::max<LONG>(kIconSide, std::min<LONG>(wanted.cy, 400));
  const LONG height = kMargin + textHeight + 20 + kButtonHeight + kMargin;

  const RECT frame{left, top, left + kWidth, top + height};
  box->window_->SetRect(&frame);
  box->window_->SetTitle(Util::Convert::Utf8ToUtf16(caption).c_str());
  box->window_->SetBackgroundColor(0xFFF7F7F7);
  const RECT textRect{textLeft, kMargin, textLeft + textWidth, kMargin + textHeight};
  words->SetRect(&textRect);
  words->Create(box->window_.Get(), 0);

  if (ComPtr<IGFElement> icon = Child(CLSID_GFPicture, box->window_.Get(),
                                      RECT{kMargin, kMargin, kMargin + kIconSide, kMargin + kIconSide})) {
    std::vector<std::uint32_t> pixels = IconPixels(style);
    const GFTexture texture{kIconSide, kIconSide, kIconSide * 4, reinterpret_cast<BYTE*>(pixels.data())};
    icon->SetTexture(&texture);
  }

  box->listener_ = MakeComObject<Listener>();
  box->listener_->answer = box->answer_;
  box->listener_->closeAnswer = CloseAnswerOfStyle(style);
  const std::vector<BoxButton> buttons = ButtonsOfStyle(style, lcid);
  // Sets the row flush with the right margin; the last + 8 takes back the gap after the final
  // button. Two buttons start at 360 - 16 - 176 + 8 = 176 and end at 344.
  LONG x = kWidth - kMargin - static_cast<LONG>(buttons.size()) * (kButtonWidth + 8) + 8;
  const LONG y = height - kMargin - kButtonHeight;
  for (const BoxButton& wanted : buttons) {
    ComPtr<IGFElement> button =
        Child(CLSID_GFButton, box->window_.Get(), RECT{x, y, x + kButtonWidth, y + kButtonHeight});
    if (!button) return nullptr;
    button->SetText(wanted.label.c_str());
    button->SetTextFormat(GF_DT_CENTER | GF_DT_VCENTER | GF_DT_SINGLELINE);
    button->SetBackgroundColor(0xFFE4E4E4);
    button->SetCursor(u"hand");
    if (auto events = button.As<IGFEventSupporter>())
      events->AddEventListener(GFEVT_CLICK, box->listener_.Get());
    box->listener_->buttons.emplace_back(button.Get(), wanted.answer);
    box->buttons_.push_back(button);
    x += kButtonWidth + 8;
  }
  if (auto events = box->window_.As<IGFEventSupporter>()) events->AddDestroyListener(box->listener_.Get());
  return box;
}

MessageBoxWindow::~MessageBoxWindow() {
  if (!window_) return;
  // The listener comes off before Destroy, so that taking the box down here is not recorded as the
  // user closing it.
  if (auto events = window_.As<IGFEventSupporter>()) events->RemoveDestroyListener(listener_.Get());
  for (const ComPtr<IGFElement>& button : buttons_) {
    if (auto events = button.As<IGFEventSupporter>()) events->RemoveEventListener(GFEVT_ALL, listener_.Get());
  }
  window_->Destroy();
}

std::vector<RECT> MessageBoxWindow::ButtonRects() const {
  std::vector<RECT> rects;
  for (const ComPtr<IGFElement>& button : buttons_) {
    RECT r{};
    button->GetScreenRect(&r);
    rects.push_back(r);
  }
  return rects;
}

}  // namespace DeskAide
