/*
 * Finds GF elements by textual path, turns key names into codes and prints element trees. Windows
 * is the base of the lookup: FindElement takes its first name through all windows and follows the
 * remaining steps downwards from there. References are held in ComPtr throughout, so a result
 * stays valid after the window list is gone.
 */
#include "apphost/ScenarioElements.h"

#include <cctype>
#include <cstring>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "apphost/CallJournal.h"
#include "apphost/ScenarioWords.h"

std::vector<ComPtr<IGFWin>> Windows() {
  // The first call only asks for the count; the second fills the array, and the resize trims it if
  // fewer were written. Attach takes over the references the array holds without adding one.
  std::vector<IGFWin*> raw(GFGetWindows(nullptr, 0));
  raw.resize(GFGetWindows(raw.data(), static_cast<DWORD>(raw.size())));
  std::vector<ComPtr<IGFWin>> windows;
  for (IGFWin* w : raw) windows.push_back(ComPtr<IGFWin>::Attach(w));
  return windows;
}

std::string NameOf(IGFElement* element) {
  LPCWSTR name = nullptr;
  element->GetElementName(&name);
  return name ? Util::Convert::Utf16ToUtf8(name) : std::string();
}

namespace {

// The first shown window that is or holds an element of that name.
ComPtr<IGFElement> FindNamedElement(const std::string& name) {
  const std::u16string wide = Util::Convert::Utf8ToUtf16(name);
  // Being shown is asked of the window, not of the element. The first match in a hidden window is
  // kept as a fallback, so hidden elements can still be found when no shown window has the name.
  ComPtr<IGFElement> hidden;
  for (const ComPtr<IGFWin>& window : Windows()) {
    ComPtr<IGFElement> found;
    if (NameOf(window.Get()) == name) {
      found = ComPtr<IGFElement>(window.Get());
    } else {
      window->FindChild(wide.c_str(), IIDOf<IGFElement>(), found.PutVoid());
    }
    if (!found) continue;
    if (window->IsVisible()) return found;
    if (!hidden) hidden = found;
  }
  return hidden;
}

}  // namespace

ComPtr<IGFElement> FindElement(const std::string& path) {
  // For "ShareContainer/0/BtnAction" the first name is looked up in all windows, then child 0 is
  // taken, then BtnAction is searched for inside that child. Without a slash, substr(0, npos) is
  // the whole path.
  std::size_t slash = path.find('/');
  ComPtr<IGFElement> element = FindNamedElement(path.substr(0, slash));
  while (element && slash != std::string::npos) {
    const std::size_t next = path.find('/', slash + 1);
    const std::string step = path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
    slash = next;
    ComPtr<IGFElement> found;
    long long index = 0;
    // A step that reads as a number is always an index, so an element with a numeric name cannot
    // be reached by name here. An empty step, as in "A//B", finds nothing and ends the walk with
    // null.
    if (ParseNumber(step, 0, INT32_MAX, &index)) {
      element->GetChildAt(static_cast<LONG>(index), found.Put());
    } else if (!step.empty()) {
      const std::u16string wide = Util::Convert::Utf8ToUtf16(step);
      element->FindChild(wide.c_str(), IIDOf<IGFElement>(), found.PutVoid());
    }
    element = found;
  }
  return element;
}

std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

namespace {

bool IsButton(IGFElement* element) {
  ComPtr<IUnknown> kind;
  // Whether the element answers to one of the two button class ids is the whole test; the pointer
  // returned is not used.
  return SUCCEEDED(element->QueryInterface(CLSID_GFButton, kind.PutVoid())) ||
         SUCCEEDED(element->QueryInterface(CLSID_GFTabButton, kind.PutVoid()));
}

bool HasFocus(IGFElement* element) {
  ComPtr<IGFWin> window;
  ComPtr<IGFElement> focused;
  // Compared with S_OK, since other success codes such as S_FALSE would pass SUCCEEDED.
  return SUCCEEDED(element->GetWindow(window.Put())) && window &&
         GFGetFocus(window.Get(), focused.Put()) == S_OK && focused.Get() == element;
}

}  // namespace

bool ParseKey(const std::string& text, DWORD* key, DWORD* mods) {
  static const std::pair<const char*, DWORD> kModifiers[] = {
      {"Shift+", GF_MOD_SHIFT}, {"Ctrl+", GF_MOD_CTRL}, {"Alt+", GF_MOD_ALT}};
  static const std::pair<const char*, DWORD> kKeys[] = {
      {"Tab", GF_VK_TAB},     {"Enter", GF_VK_RETURN}, {"Space", GF_VK_SPACE},   {"Escape", GF_VK_ESCAPE},
      {"Left", GF_VK_LEFT},   {"Right", GF_VK_RIGHT},  {"Up", GF_VK_UP},         {"Down", GF_VK_DOWN},
      {"PageUp", GF_VK_PRIOR}, {"PageDown", GF_VK_NEXT}, {"Home", GF_VK_HOME},  {"End", GF_VK_END}};
  std::string rest = text;
  *mods = 0;
  // Passes repeat until no prefix matches, so modifiers may come in any order: "Ctrl+Shift+Tab"
  // loses "Ctrl+" in the first pass and "Shift+" in the second, leaving "Tab".
  for (bool again = true; again;) {
    again = false;
    for (auto& [prefix, bit] : kModifiers)
      if (rest.rfind(prefix, 0) == 0) {
        *mods |= bit;
        rest = rest.substr(std::strlen(prefix));
        again = true;
      }
  }
  for (auto& [name, code] : kKeys)
    if (rest == name) return *key = code, true;
  // Letters are passed on in upper case, so "w" and "W" give the same key and Shift has to be
  // written out. The names above must match in case.
  if (rest.size() == 1 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    *key = static_cast<DWORD>(std::toupper(static_cast<unsigned char>(rest[0])));
    return true;
  }
  return false;
}

void PrintTree(std::FILE* out, IGFElement* element, int depth) {
  RECT rect;
  element->GetScreenRect(&rect);
  LPCWSTR text = nullptr;
  element->GetText(&text);
  // Two spaces at depth 0, two more for each level: depth 2 starts at column 6.
  std::string line(2 * depth + 2, ' ');
  const std::string name = NameOf(element);
  line += (name.empty() ? "-" : name) + " [" + RectText(rect) + "]";
  line += element->IsVisible() ? " shown" : " hidden";
  if (!element->IsEnabled()) line += " disabled";
  ComPtr<IGFControl> control;
  if (IsButton(element) && SUCCEEDED(element->QueryInterface(IIDOf<IGFControl>(), control.PutVoid())))
    line += " state=" + std::to_string(control->GetButtonState());
  if (HasFocus(element)) line += " focused";
  if (text && *text) line += " text=" + JsonString(text);
  std::fprintf(out, "%s\n", line.c_str());
  const LONG count = element->GetChildCount();
  for (LONG i = 0; i < count; ++i) {
    ComPtr<IGFElement> child;
    if (SUCCEEDED(element->GetChildAt(i, child.Put())) && child) PrintTree(out, child.Get(), depth + 1);
  }
}
