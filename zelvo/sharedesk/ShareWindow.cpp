/*
 * Builds the share window from top to bottom and journals which button ended it.
 * ShowShareWindowFor allocates a ShareWindow, which copies the content and lays out its lines and
 * buttons in Show. Both buttons report to one listener, whose OnClick records the outcome and then
 * closes the window and deletes the object. After a successful Show the object therefore belongs
 * to itself, and its creator must not delete it.
 */
#include "ShareWindow.h"

#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/gf/GFMake.h>
#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "ZelvoState.h"

namespace {

constexpr LONG kWidth = 440;
constexpr LONG kPadding = 16;
constexpr LONG kLineHeight = 22;

// Lives as long as its window: the listeners hold it, and the window's
// destruction lets it go.
class ShareWindow {
 public:
  explicit ShareWindow(const ShareWindowContent& content) : content_(content) {}

  // False only when the window element could not be made; the object is then still the caller's to
  // delete.
  bool Show() {
    window_ = MakeGFElement<IGFWin>(CLSID_GFWindow);
    if (!window_) return false;
    window_->Create(nullptr, 0);
    window_->SetElementName(u"ShareWindow");
    window_->SetTitle(u"Share with friends");
    window_->SetBackgroundColor(0xFFFFFFFF);

    // A running position: AddLine takes y by reference and moves it down one line, so the order of
    // calls is the order on screen.
    LONG y = kPadding;
    AddLine(u"Share with friends", y, 0xFF0474CB, 700);
    std::u16string app = u"App " + Util::Convert::Utf8ToUtf16(std::to_string(content_.appId));
    if (!content_.appName.empty()) app += u": " + Util::Convert::Utf8ToUtf16(content_.appName);
    AddLine(app, y, 0xFF333333, 400);
    AddLine(u"Words: " + Util::Convert::Utf8ToUtf16(content_.words), y, 0xFF333333, 400);
    AddLine(u"Parameter: " + Util::Convert::Utf8ToUtf16(content_.parameter), y, 0xFF808080, 400);
    if (content_.shareKind == 2) {
      AddLine(u"Picture: " + Util::Convert::Utf8ToUtf16(content_.pictureUrl), y, 0xFF808080, 400);
      AddLine(u"Description: " + Util::Convert::Utf8ToUtf16(content_.description), y, 0xFF808080, 400);
    }
    y += 8;
    // Laid out from the right edge: Cancel starts at 440 - 16 - 88 = 336 and Share at 240, leaving
    // 8 between them.
    share_ = AddButton(u"BtnShare", u"Share", kWidth - kPadding - 2 * 88 - 8, y);
    cancel_ = AddButton(u"BtnCancel", u"Cancel", kWidth - kPadding - 88, y);
    // The height follows the lines added. Four lines end at 16 + 4 * 22 = 104, the buttons start
    // at 112 and the window is 156 high; kind 2 adds two lines and makes it 200.
    const RECT rect{0, 0, kWidth, y + 28 + kPadding};
    window_->SetRect(&rect);
    window_->SetPosition(200, 160);
    window_->Show(GF_SW_SHOW);
    return true;
  }

  HRESULT OnClick(const GFEvent* event) {
    // Anything but the Share button counts as cancelled, also when that button could not be made
    // and share_ is null.
    const bool shared = share_ && event && event->sender == static_cast<IGFElement*>(share_.Get());
    ZelvoState::PlatformJournal::Instance().Record(std::string("ShareWindow ") + (shared ? "shared" : "cancelled") +
                                                   " app=" + std::to_string(content_.appId));
    // Must come last: it deletes this object, so the journal line above reads content_ first.
    Close();
    return S_OK;
  }

 private:
  void AddLine(const std::u16string& text, LONG& y, DWORD color, LONG weight) {
    AddGFTextLine(window_.Get(), text, RECT{kPadding, y, kWidth - kPadding, y + kLineHeight}, color, weight);
    y += kLineHeight;
  }

  ComPtr<IGFControl> AddButton(const char16_t* name, const char16_t* text, LONG x, LONG y) {
    ComPtr<IGFControl> button = MakeGFElement<IGFControl>(CLSID_GFButton);
    if (!button) return {};
    button->Create(window_.Get(), 0);
    button->SetElementName(name);
    const RECT rect{x, y, x + 88, y + 28};
    button->SetRect(&rect);
    button->SetText(text);
    button->SetCursor(u"hand");
    button->Show(GF_SW_SHOW);
    ComPtr<IGFEventSupporter> events = button.As<IGFEventSupporter>();
    if (events) events->AddEventListener(GFEVT_CLICK, listener_.Get());
    return button;
  }

  void Close() {
    // The listener was given a plain pointer to this object, so it is detached before the window
    // closes and the object is deleted.
    listener_->Detach();
    if (window_) window_->Close();
    window_.Reset();
    delete this;  // nothing touches this object after its window goes
  }

  ShareWindowContent content_;
  ComPtr<IGFWin> window_;
  ComPtr<IGFControl> share_, cancel_;
  ComPtr<CGFEventListener<ShareWindow>> listener_ =
      MakeComObject<CGFEventListener<ShareWindow>>(this, &ShareWindow::OnClick);
};

}  // namespace

void ShowShareWindowFor(const ShareWindowContent& content) {
  auto* window = new ShareWindow(content);
  if (!window->Show()) delete window;
}
