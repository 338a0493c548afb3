/*
 * Keeps a stack of notice bubbles at the top right of the screen, newest first, and reports how
 * each one ended. Show and Remove change the list and then call Layout, which gives windows to the
 * first kShownAtMost bubbles and takes them from the rest, so a bubble may exist as content alone.
 * Clicks and run-out timers go through Finish, which removes the bubble and then tells the
 * listener. Build and Drop are a pair: what Build hooks up, Drop must undo before the bubble is
 * deleted.
 */
#include "BubbleStack.h"

#include <algorithm>

#include <zelvo/gf/GFCustomElement.h>
#include <zelvo/gf/GFMake.h>
#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace DeskNotices {

namespace {
constexpr LONG kMargin = 12;
constexpr LONG kIconSide = 40;
constexpr LONG kTextLeft = kMargin + kIconSide + 10;
}  // namespace

// One entry of the stack. A null window means it is waiting for a place, or that its window could
// not be made; a timer of 0 means none is running.
struct BubbleStack::Bubble {
  Content content;
  ComPtr<IGFWin> window;
  ComPtr<IGFElement> closeButton;
  ComPtr<IGFElement> waitingLine;
  KVRunLoop::TimerId timer = 0;
  bool pointerOver = false;
  ComPtr<CGFEventListener<Bubble>> clicks;
  ComPtr<CGFMessageListener<Bubble>> pointer;
  BubbleStack* stack = nullptr;

  // The id goes to Finish by value, so it stays good after the bubble is erased. A click from
  // anything but the close button counts as Clicked.
  HRESULT OnClick(const GFEvent* event) {
    const bool close = event && closeButton && event->sender == closeButton.Get();
    // The stack may drop this bubble inside End: nothing of it is touched after.
    stack->Finish(content.id, close ? End::Dismissed : End::Clicked);
    return S_OK;
  }

  HRESULT OnPointer(IGFElement*, GFMessage* message, BOOL*) {
    if (message->id == GFMSG_MOUSEENTER) {
      pointerOver = true;
      if (timer) KVRunLoop::Instance().CancelTimer(timer);
      timer = 0;
    } else if (message->id == GFMSG_MOUSELEAVE) {
      // Must be cleared before StartTimer, which refuses while the pointer is over the bubble. The
      // new timer runs for the full showMs, not for what was left.
      pointerOver = false;
      stack->StartTimer(*this);
    }
    return S_OK;
  }
};

BubbleStack::BubbleStack(LONG screenWidth, EndListener listener, std::filesystem::path shotFolder)
    : screenWidth_(screenWidth), listener_(std::move(listener)), shotFolder_(std::move(shotFolder)) {}

// The timer callbacks hold this stack's pointer, so Drop must cancel them here. The listener is
// not told of these bubbles.
BubbleStack::~BubbleStack() {
  for (auto& bubble : bubbles_) Drop(*bubble);
}

BubbleStack::Bubble* BubbleStack::Find(std::uint32_t id) const {
  for (const auto& bubble : bubbles_)
    if (bubble->content.id == id) return bubble.get();
  return nullptr;
}

bool BubbleStack::Has(std::uint32_t id) const { return Find(id) != nullptr; }

IGFWin* BubbleStack::Window(std::uint32_t id) const {
  Bubble* bubble = Find(id);
  return bubble ? bubble->window.Get() : nullptr;
}

std::size_t BubbleStack::Waiting() const {
  // The test keeps the unsigned subtraction from wrapping round when fewer bubbles exist than
  // there are places.
  return bubbles_.size() > kShownAtMost ? bubbles_.size() - kShownAtMost : 0;
}

void BubbleStack::Show(const Content& content) {
  if (Bubble* shown = Find(content.id)) {
    // In place: the same spot in the stack, the new content and a fresh time.
    const bool built = shown->window.Get() != nullptr;
    // Drop clears the window, which is why built is read before it. It also clears pointerOver, so
    // Build can start a new timer even if the pointer was on the old window.
    Drop(*shown);
    shown->content = content;
    if (built) Build(*shown);
  } else {
    auto bubble = std::make_unique<Bubble>();
    bubble->content = content;
    bubble->stack = this;
    // The older bubbles each move down one place; with all places taken, the last one shown loses
    // its window in Layout and waits.
    bubbles_.push_front(std::move(bubble));
  }
  Layout();
}

// Tells the listener nothing, unlike Finish. An unknown id changes nothing; otherwise Layout
// closes the gap and may bring up a waiting bubble.
void BubbleStack::Remove(std::uint32_t id) {
  auto it = std::find_if(bubbles_.begin(), bubbles_.end(), [id](const auto& b) { return b->content.id == id; });
  if (it == bubbles_.end()) return;
  Drop(**it);
  bubbles_.erase(it);
  Layout();
}

void BubbleStack::Finish(std::uint32_t id, BubbleStack::End end) {
  // Removal comes first, so when the listener runs, Has(id) is already false and the stack is laid
  // out again.
  Remove(id);
  if (listener_) listener_(id, end);
}

void BubbleStack::StartTimer(Bubble& bubble) {
  // Without showMs the bubble stays until it is clicked or removed.
  if (bubble.timer || bubble.pointerOver || !bubble.content.showMs) return;
  const std::uint32_t id = bubble.content.id;
  // The callback keeps the id and looks the bubble up again, since a pointer to it could be out of
  // date by then.
  bubble.timer = KVRunLoop::Instance().AddTimer(*bubble.content.showMs, 0, [this, id] {
    if (Bubble* b = Find(id)) {
      // Cleared before Finish, so that Drop does not cancel the timer whose callback is running.
      b->timer = 0;
      Finish(id, End::Expired);
    }
  });
}

// Takes away window, listeners and timer but leaves the content and the place in the stack, so
// Build can make the bubble anew. It does no harm to a bubble that was never built.
void BubbleStack::Drop(Bubble& bubble) {
  if (bubble.timer) KVRunLoop::Instance().CancelTimer(bubble.timer);
  bubble.timer = 0;
  bubble.pointerOver = false;
  // The listeners hold a bare pointer to the bubble, so they are cut off before Close can set off
  // further calls.
  if (bubble.clicks) bubble.clicks->Detach();
  if (bubble.pointer) bubble.pointer->Detach();
  bubble.clicks.Reset();
  bubble.pointer.Reset();
  if (bubble.window) bubble.window->Close();
  bubble.window.Reset();
  bubble.closeButton.Reset();
  bubble.waitingLine.Reset();
}

void BubbleStack::Build(Bubble& bubble) {
  ComPtr<IGFWin> window = MakeGFElement<IGFWin>(CLSID_GFPopupWindow);
  // The bubble's window stays null; Layout skips it and tries again the next time it runs.
  if (!window) return;
  bubble.window = window;
  bubble.clicks = MakeComObject<CGFEventListener<Bubble>>(&bubble, &Bubble::OnClick);
  bubble.pointer = MakeComObject<CGFMessageListener<Bubble>>(&bubble, &Bubble::OnPointer);
  window->Create(nullptr, 0);
  window->SetElementName(u"NoticeBubble");
  window->SetExStyle(GF_WS_EX_TOOLWINDOW);
  window->SetBackgroundColor(0xFFF7F7F7);
  const RECT rect{0, 0, kWidth, kHeight};
  window->SetRect(&rect);

  const Content& c = bubble.content;
  if (!c.icon.empty()) {
    ComPtr<IGFElement> icon = MakeGFElement<IGFElement>(CLSID_GFImage);
    if (icon) {
      icon->Create(window.Get(), 0);
      const RECT at{kMargin, kMargin, kMargin + kIconSide, kMargin + kIconSide};
      icon->SetRect(&at);
      icon->SetDrawMode(GF_IMAGE_FIT);
      icon->SetImageFile(Util::Convert::Utf8ToUtf16(c.icon.string()).c_str());
      icon->Show(GF_SW_SHOW);
    }
  }
  // Every text goes in as plain text, never as markup, with '&' shown as written.
  AddGFTextLine(window.Get(), Util::Convert::Utf8ToUtf16(c.appName), RECT{kTextLeft, 6, kWidth - 34, 22},
                0xFF808080, 400);
  AddGFTextLine(window.Get(), Util::Convert::Utf8ToUtf16(c.summary), RECT{kTextLeft, 22, kWidth - kMargin, 42},
                0xFF1A1A1A, 700);
  if (ComPtr<IGFElement> body = MakeGFElement<IGFElement>(CLSID_GFText)) {
    body->Create(window.Get(), 0);
    const RECT at{kTextLeft, 42, kWidth - kMargin, kHeight - 8};
    body->SetRect(&at);
    body->SetText(Util::Convert::Utf8ToUtf16(c.body).c_str());
    body->SetTextColor(0xFF333333);
    body->SetTextFormat(GF_DT_WORDBREAK | GF_DT_END_ELLIPSIS | GF_DT_NOPREFIX | GF_DT_EDITCONTROL);
    body->Show(GF_SW_SHOW);
  }
  bubble.waitingLine =
      AddGFTextLine(window.Get(), u"", RECT{kWidth - 120, kHeight - 20, kWidth - kMargin, kHeight - 4}, 0xFF0474CB, 400);
  if (bubble.waitingLine) bubble.waitingLine->SetTextFormat(GF_DT_SINGLELINE | GF_DT_RIGHT | GF_DT_NOPREFIX);

  // A clear layer over the content takes the click; the close button lies above it.
  if (ComPtr<IGFElement> layer = MakeGFElement<IGFElement>(CLSID_GFFrame)) {
    layer->Create(window.Get(), 0);
    layer->SetElementName(u"BubbleBody");
    layer->SetRect(&rect);
    layer->SetCursor(u"hand");
    layer->Show(GF_SW_SHOW);
    if (auto events = layer.As<IGFEventSupporter>()) events->AddEventListener(GFEVT_CLICK, bubble.clicks.Get());
  }
  if (ComPtr<IGFElement> close = MakeGFElement<IGFElement>(CLSID_GFButton)) {
    close->Create(window.Get(), 0);
    close->SetElementName(u"BubbleClose");
    const RECT at{kWidth - 28, 4, kWidth - 4, 28};
    close->SetRect(&at);
    close->SetText(u"\u00D7");
    close->SetCursor(u"hand");
    close->Show(GF_SW_SHOW);
    if (auto events = close.As<IGFEventSupporter>()) events->AddEventListener(GFEVT_CLICK, bubble.clicks.Get());
    // OnClick knows the close button by this pointer alone, as the layer shares the same listener.
    bubble.closeButton = close;
  }
  if (auto messages = window.As<IGFMessageSupporter>()) messages->AddMessageListener(bubble.pointer.Get());
  // Time counts from here, so a bubble uses none of it while waiting, and one that lost its window
  // gets its full time again.
  StartTimer(bubble);
}

void BubbleStack::Layout() {
  for (std::size_t i = 0; i < bubbles_.size(); ++i) {
    Bubble& bubble = *bubbles_[i];
    if (i >= kShownAtMost) {
      if (bubble.window) Drop(bubble);  // waits for a place again
      continue;
    }
    if (!bubble.window) Build(bubble);
    if (!bubble.window) continue;
    bubble.window->SetPosition(screenWidth_ - kWidth - kMargin, kMargin + LONG(i) * (kHeight + kGap));
    if (bubble.waitingLine) {
      // Only the lowest shown bubble carries the count: with two more bubbles than places it reads
      // "+2 more". The others get an empty text, which wipes a count left from an earlier layout.
      const bool last = i + 1 == kShownAtMost && Waiting() > 0;
      const std::u16string more =
          last ? u"+" + Util::Convert::Utf8ToUtf16(std::to_string(Waiting())) + u" more" : std::u16string();
      bubble.waitingLine->SetText(more.c_str());
    }
    bubble.window->Show(GF_SW_SHOW);
  }
  if (shotFolder_.empty()) return;
  // A second pass, so that each picture is taken after all shown bubbles have their place and
  // count. The name depends only on the id, so a later layout writes to the same file.
  for (std::size_t i = 0; i < bubbles_.size() && i < kShownAtMost; ++i) {
    if (!bubbles_[i]->window) continue;
    const std::filesystem::path shot = shotFolder_ / ("bubble-" + std::to_string(bubbles_[i]->content.id) + ".png");
    bubbles_[i]->window->SaveSnapshot(shot.c_str());
  }
}

}  // namespace DeskNotices
