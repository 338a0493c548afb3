/*
 * Walks a live window's element tree and records, as plain data, the texts, filled rectangles and
 * pictures that the floor benchmark later draws without the framework. Two functions recurse into
 * each other to gather texts depth first, and the chrome builder uses them for the top frame.
 * Strings and rectangles are copied into the row, so the result can outlive the window, but the
 * window must be open while it is taken.
 */
#include "WindowFloor.h"

#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace bench {

// A hidden element ends the walk for its whole subtree, so a visible child under it adds nothing.
// A parent's text goes in ahead of its children's.
void AddElementTexts(IGFElement* element, IGFWin* window, FloorRow& row) {
  if (!element || !element->IsVisible()) return;
  LPCWSTR text = nullptr;
  if (SUCCEEDED(element->GetText(&text)) && text && *text) {
    ComPtr<IGFFont> font;
    // Without a font the weight falls back to 400.
    const LONG weight = SUCCEEDED(element->GetFont(font.Put())) && font ? font->GetFontWeight() : 400;
    row.texts.push_back({Util::Convert::Utf16ToUtf8(text), static_cast<int>(weight), RectIn(element, window),
                         GF_DT_SINGLELINE | GF_DT_END_ELLIPSIS});
  }
  AddChildTexts(element, window, row);
}

// Skips the element's own text and visibility, and needs it non-null.
void AddChildTexts(IGFElement* element, IGFWin* window, FloorRow& row) {
  for (LONG i = 0; i < element->GetChildCount(); ++i) {
    ComPtr<IGFElement> child;
    if (SUCCEEDED(element->GetChildAt(i, child.Put()))) AddElementTexts(child.Get(), window, row);
  }
}

namespace {

ComPtr<IGFElement> Named(IGFWin* window, LPCWSTR name) {
  ComPtr<IGFElement> element;
  window->FindChild(name, IGFElement::iid, element.PutVoid());
  return element;
}

}  // namespace

// `resources` is joined to the file names as it is, so it must end in a slash.
FloorRow MainWindowChrome(IGFWin* window, const std::string& resources) {
  FloorRow chrome{.inView = true};
  if (!window) return chrome;
  if (ComPtr<IGFElement> top = Named(window, u"FrameTop")) {
    chrome.fills.push_back(RectIn(top.Get(), window));
    AddChildTexts(top.Get(), window, chrome);
  }
  // Each tab's button face under its label.
  if (ComPtr<IGFElement> tabs = Named(window, u"TabsPanel")) {
    for (LONG i = 0; i < tabs->GetChildCount(); ++i) {
      ComPtr<IGFElement> tab;
      if (SUCCEEDED(tabs->GetChildAt(i, tab.Put())) && tab->IsVisible()) chrome.fills.push_back(RectIn(tab.Get(), window));
    }
  }
  const struct {
    LPCWSTR element;
    const char* picture;
  } kPictures[] = {{u"ImgTitleIcon", "msgcenter.png"},
                   {u"BtnSwitchToWidget", "btn_widget_normal.png"},
                   {u"BtnClear", "btn_clear_normal.png"},
                   {u"ImgLineTop", "line_1.png"}};
  // The shown list's scroll bar, its track and its thumb (the rows of every
  // benchmark overflow the list).
  for (LPCWSTR list : {u"DynamicContainer", u"ShareContainer", u"MyShareContainer", u"SystemContainer"}) {
    ComPtr<IGFElement> container = Named(window, list);
    if (!container || !container->IsVisible()) continue;
    const RECT r = RectIn(container.Get(), window);
    chrome.fills.push_back(RECT{r.right - GF_SCROLLBAR_WIDTH, r.top, r.right, r.bottom});
    // The thumb is a quarter of the track from its top: 125 for a list 500 high.
    chrome.fills.push_back(RECT{r.right - GF_SCROLLBAR_WIDTH + 1, r.top, r.right - 1, r.top + (r.bottom - r.top) / 4});
  }
  for (const auto& p : kPictures)
    if (ComPtr<IGFElement> element = Named(window, p.element); element && element->IsVisible())
      chrome.pictures.push_back({resources + p.picture, RectIn(element.Get(), window)});
  return chrome;
}

}  // namespace bench
