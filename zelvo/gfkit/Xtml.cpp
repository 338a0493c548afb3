#include "Xtml.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "FileStamp.h"
#include "Loop.h"
#include "Paths.h"
#include "UiConfig.h"
#include "Utf.h"
#include "Window.h"

namespace gf {
namespace {

std::optional<Kind> KindOfTag(std::string_view tag) {
  static const std::unordered_map<std::string_view, Kind> kinds = {
      {"window", Kind::Window},       {"popup", Kind::PopupWindow},   {"frame", Kind::Frame},
      {"line", Kind::Frame},          {"stack", Kind::Stack},         {"control", Kind::GenericControl},
      {"text", Kind::Text},           {"textline", Kind::TextLine},   {"button", Kind::Button},
      {"tabbutton", Kind::TabButton}, {"tabpanel", Kind::TabPanel},   {"image", Kind::Image},
      {"picture", Kind::Picture},     {"animation", Kind::Animation},
  };
  auto it = kinds.find(tag);
  if (it == kinds.end()) return std::nullopt;
  return it->second;
}

bool ParseInts(const char* text, LONG* out, int n) {
  const char* p = text;
  for (int i = 0; i < n; ++i) {
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    out[i] = static_cast<LONG>(v);
    p = end;
    while (*p == ' ') ++p;
    if (i + 1 < n) {
      if (*p != ',') return false;
      ++p;
    }
  }
  while (*p == ' ') ++p;
  return *p == 0;
}

bool ParseBool(const char* text, BOOL* out) {
  if (!std::strcmp(text, "1") || !std::strcmp(text, "true"))
    *out = 1;
  else if (!std::strcmp(text, "0") || !std::strcmp(text, "false"))
    *out = 0;
  else
    return false;
  return true;
}

bool ParseNumber(const char* text, DWORD* out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (end == text || *end) return false;
  *out = static_cast<DWORD>(v);
  return true;
}

bool ParseEnum(const char* text, std::initializer_list<const char*> names, DWORD* out) {
  DWORD i = 0;
  for (const char* n : names) {
    if (!std::strcmp(text, n)) {
      *out = i;
      return true;
    }
    ++i;
  }
  return ParseNumber(text, out) && *out < names.size();
}

// The folder of the markup file being built: relative image paths are beside it.
std::string g_baseDir;

std::u16string BesideMarkup(const char* value) {
  std::string v = value;
  if (v.empty() || v[0] == '/' || v.find(':') != std::string::npos || g_baseDir.empty()) return ToUtf16(v);
  return ToUtf16(g_baseDir + v);
}

enum class Attribute {
  Name, Rect, Size, Pos, Margins, Anchor, Hidden, Enabled, Bg, Skin, Style, Tooltip, Cursor, Text, Color, Format, LineFormat, Fill, Autosize, Shielded, FontFace, FontSize, FontWeight, Italic, Underline, Src, Mode, Quality, Animate, Layout, Scroll, Clip, Spacing, Title, Toolwindow
};

// Every row a page builds from markup applies the same few attributes.
std::optional<Attribute> AttributeOf(std::string_view key) {
  static const std::unordered_map<std::string_view, Attribute> attributes = {
      {"name", Attribute::Name},
      {"rect", Attribute::Rect},
      {"size", Attribute::Size},
      {"pos", Attribute::Pos},
      {"margins", Attribute::Margins},
      {"anchor", Attribute::Anchor},
      {"hidden", Attribute::Hidden},
      {"enabled", Attribute::Enabled},
      {"bg", Attribute::Bg},
      {"skin", Attribute::Skin},
      {"style", Attribute::Style},
      {"tooltip", Attribute::Tooltip},
      {"cursor", Attribute::Cursor},
      {"text", Attribute::Text},
      {"color", Attribute::Color},
      {"format", Attribute::Format},
      {"line-format", Attribute::LineFormat},
      {"fill", Attribute::Fill},
      {"autosize", Attribute::Autosize},
      {"shielded", Attribute::Shielded},
      {"font-face", Attribute::FontFace},
      {"font-size", Attribute::FontSize},
      {"font-weight", Attribute::FontWeight},
      {"italic", Attribute::Italic},
      {"underline", Attribute::Underline},
      {"src", Attribute::Src},
      {"mode", Attribute::Mode},
      {"quality", Attribute::Quality},
      {"animate", Attribute::Animate},
      {"layout", Attribute::Layout},
      {"scroll", Attribute::Scroll},
      {"clip", Attribute::Clip},
      {"spacing", Attribute::Spacing},
      {"title", Attribute::Title},
      {"toolwindow", Attribute::Toolwindow},
  };
  auto it = attributes.find(key);
  if (it == attributes.end()) return std::nullopt;
  return it->second;
}

// Applies one attribute; false when the attribute is unknown or its value malformed.
bool Apply(Element* e, const char* key, const char* value, bool* animate) {
  const std::optional<Attribute> attribute = AttributeOf(key);
  if (!attribute) return false;
  const Attribute k = *attribute;
  auto wide = [value] { return ToUtf16(value); };
  LONG v[4];
  BOOL b;
  DWORD n;
  if (k == Attribute::Name) return SUCCEEDED(e->SetElementName(wide().c_str()));
  if (k == Attribute::Rect) {
    if (!ParseInts(value, v, 4)) return false;
    RECT r{v[0], v[1], v[2], v[3]};
    return SUCCEEDED(e->SetRect(&r));
  }
  if (k == Attribute::Size) return ParseInts(value, v, 2) && SUCCEEDED(e->SetSize(v[0], v[1]));
  if (k == Attribute::Pos) {
    if (!ParseInts(value, v, 2)) return false;
    RECT r{v[0], v[1], v[0] + e->rect().Width(), v[1] + e->rect().Height()};
    return SUCCEEDED(e->SetRect(&r));
  }
  if (k == Attribute::Margins) return ParseInts(value, v, 4) && SUCCEEDED(e->SetMargins(v[0], v[1], v[2], v[3]));
  if (k == Attribute::Anchor) return SUCCEEDED(e->SetAnchor(wide().c_str()));
  if (k == Attribute::Hidden) return ParseBool(value, &b) && SUCCEEDED(e->SetHidden(b));
  if (k == Attribute::Enabled) return ParseBool(value, &b) && SUCCEEDED(e->SetEnabled(b));
  if (k == Attribute::Bg) {
    DWORD c = ParseColor(value, 1);
    return c != 1 && SUCCEEDED(e->SetBackgroundColor(c));
  }
  if (k == Attribute::Skin) return SUCCEEDED(e->SetSkin(wide().c_str()));
  if (k == Attribute::Style) return SUCCEEDED(e->SetStyleClass(wide().c_str()));
  if (k == Attribute::Tooltip) return SUCCEEDED(e->SetTooltip(wide().c_str()));
  if (k == Attribute::Cursor) return SUCCEEDED(e->SetCursor(wide().c_str()));
  if (k == Attribute::Text) return SUCCEEDED(e->SetText(wide().c_str()));
  if (k == Attribute::Color) {
    DWORD c = ParseColor(value, 1);
    return c != 1 && SUCCEEDED(e->SetTextColor(c));
  }
  if (k == Attribute::Format) return ParseNumber(value, &n) && SUCCEEDED(e->SetTextFormat(n));
  if (k == Attribute::LineFormat) return ParseNumber(value, &n) && SUCCEEDED(e->SetLineFormat(n));
  if (k == Attribute::Fill) return ParseBool(value, &b) && SUCCEEDED(e->SetFillLine(b));
  if (k == Attribute::Autosize) return ParseBool(value, &b) && SUCCEEDED(e->SetAutoSize(b));
  if (k == Attribute::Shielded) return ParseBool(value, &b) && SUCCEEDED(e->SetShielded(b));
  if (k == Attribute::FontFace) {
    if (!*value) return false;
    e->textStyle().font.face = value;
    return true;
  }
  if (k == Attribute::FontSize) {
    char* end = nullptr;
    float f = std::strtof(value, &end);
    return end != value && !*end && SUCCEEDED(e->SetFontSize(f));
  }
  if (k == Attribute::FontWeight) return ParseNumber(value, &n) && SUCCEEDED(e->SetFontWeight(n));
  if (k == Attribute::Italic) return ParseBool(value, &b) && ((e->textStyle().font.italic = b), true);
  if (k == Attribute::Underline) return ParseBool(value, &b) && ((e->textStyle().font.underline = b), true);
  if (k == Attribute::Src) {
    std::u16string path = BesideMarkup(value);
    return SUCCEEDED(e->kind() == Kind::Animation ? e->LoadAnimation(path.c_str())
                                                  : e->SetImageFile(path.c_str()));
  }
  if (k == Attribute::Mode)
    return ParseEnum(value, {"original", "stretch", "fit", "center"}, &n) && SUCCEEDED(e->SetDrawMode(n));
  if (k == Attribute::Quality)
    return ParseEnum(value, {"fast", "good", "bilinear", "best"}, &n) && SUCCEEDED(e->SetDrawQuality(n));
  if (k == Attribute::Animate) return ParseBool(value, &b) && ((*animate = b), true);
  if (k == Attribute::Layout)
    return ParseEnum(value, {"absolute", "hline", "vstack"}, &n) && SUCCEEDED(e->SetLayoutMode(n));
  if (k == Attribute::Scroll) return ParseBool(value, &b) && SUCCEEDED(e->SetScrollable(b));
  if (k == Attribute::Clip) return ParseBool(value, &b) && SUCCEEDED(e->SetClipChildren(b));
  if (k == Attribute::Spacing) return ParseInts(value, v, 1) && SUCCEEDED(e->SetSpacing(v[0]));
  if (k == Attribute::Title) return e->IsWindowKind() && SUCCEEDED(e->SetTitle(wide().c_str()));
  if (k == Attribute::Toolwindow) {
    if (!e->IsWindowKind() || !ParseBool(value, &b)) return false;
    return SUCCEEDED(e->SetExStyle(b ? (e->GetExStyle() | GF_WS_EX_TOOLWINDOW)
                                     : (e->GetExStyle() & ~GF_WS_EX_TOOLWINDOW)));
  }
  return false;
}

bool ApplyAll(Element* e, const pugi::xml_node& node) {
  bool animate = false;
  if (std::strcmp(node.name(), "line") == 0) e->SetLayoutMode(GF_LAYOUT_HLINE);
  for (auto a : node.attributes())
    if (!Apply(e, a.name(), a.value(), &animate)) {
      std::fprintf(stderr, "gfkit markup: <%s> attribute %s=\"%s\" not accepted\n", node.name(), a.name(),
                   a.value());
      return false;
    }
  if (animate) e->StartAnimation();
  return true;
}

bool BuildChildren(Element* into, const pugi::xml_node& node);

ComPtr<Element> BuildNode(const pugi::xml_node& node) {
  auto kind = KindOfTag(node.name());
  if (!kind) {
    std::fprintf(stderr, "gfkit markup: unknown element <%s>\n", node.name());
    return nullptr;
  }
  ComPtr<Element> e = MakeElement(*kind);
  if (!ApplyAll(e.Get(), node) || !BuildChildren(e.Get(), node)) {
    e->Destroy();
    return nullptr;
  }
  return e;
}

bool BuildChildren(Element* into, const pugi::xml_node& node) {
  into->BeginUpdate();
  bool ok = true;
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (KindOfTag(child.name()) == Kind::Window || KindOfTag(child.name()) == Kind::PopupWindow) {
      ok = false;  // windows are top-level only
      break;
    }
    ComPtr<Element> c = BuildNode(child);
    if (!c || FAILED(c->Create(into, 0))) {
      ok = false;
      break;
    }
  }
  into->EndUpdate();
  return ok;
}

struct Definition {
  std::shared_ptr<const pugi::xml_document> doc;
  pugi::xml_node node;
};

// A markup file is parsed once while it stays as it was: every window and row
// built from it reads the one parsed document, which is never changed.
std::shared_ptr<const pugi::xml_document> ParsedFile(const std::string& path) {
  struct Parsed {
    std::shared_ptr<const pugi::xml_document> doc;
    FileStamp file;
  };
  static std::map<std::string, Parsed> parsed;
  const std::optional<FileStamp> file = FileStamp::Of(path);
  if (!file) return nullptr;
  auto found = parsed.find(path);
  if (found != parsed.end() && found->second.file == *file) return found->second.doc;
  auto doc = std::make_shared<pugi::xml_document>();
  if (!doc->load_file(path.c_str())) return nullptr;
  constexpr size_t kFiles = 64;
  if (parsed.size() >= kFiles) parsed.clear();
  parsed[path] = Parsed{doc, *file};
  return doc;
}

HRESULT FindDefinition(const pugi::xml_document& doc, const std::string& name, pugi::xml_node* node) {
  pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "xtml") != 0) return E_FAIL;
  for (auto child : root.children())
    if (child.type() == pugi::node_element && name == child.attribute("name").value()) {
      *node = child;
      return S_OK;
    }
  return E_FAIL;
}

// The markup files this turn has looked at, by the path the app passed: the
// rows one turn builds from a file share one look at it, and a file changed on
// disk shows from the next turn, as pictures do.
struct LookedAt {
  std::string path;
  std::shared_ptr<const pugi::xml_document> doc;
};
std::map<std::u16string, LookedAt>& TurnLooks() {
  static auto* looks = [] {
    auto* kept = new std::map<std::u16string, LookedAt>;  // kept past exit, as the loop's hooks are
    Loop::Get().AtEveryTurnEnd([kept] { kept->clear(); });
    return kept;
  }();
  return *looks;
}

HRESULT LoadDefinition(const std::u16string& reference, Definition* def) {
  size_t bar = reference.rfind(u'|');
  if (bar == std::u16string::npos || bar == 0 || bar + 1 == reference.size()) return E_INVALIDARG;
  const std::u16string file = reference.substr(0, bar);
  auto& looks = TurnLooks();
  auto seen = looks.find(file);
  if (seen == looks.end()) {
    std::string path = ResolvePath(file);
    if (path.empty()) return E_FAIL;
    auto doc = ParsedFile(path);
    if (!doc) return E_FAIL;
    seen = looks.emplace(file, LookedAt{std::move(path), std::move(doc)}).first;
  }
  const std::string& path = seen->second.path;
  g_baseDir = path.substr(0, path.find_last_of('/') + 1);
  def->doc = seen->second.doc;
  return FindDefinition(*def->doc, ToUtf8(reference.substr(bar + 1)), &def->node);
}

HRESULT BuildTop(const pugi::xml_node& node, IGFElement* parent, ComPtr<Element>* root) {
  ComPtr<Element> e = BuildNode(node);
  if (!e) return E_FAIL;
  if (FAILED(e->Create(parent, 0))) {
    e->Destroy();
    return E_FAIL;
  }
  *root = e;
  return S_OK;
}

}  // namespace

HRESULT CreateFromXtml(const std::u16string& reference, IGFElement* parent, ComPtr<Element>* root) {
  if (!root) return E_POINTER;
  Definition def;
  HRESULT hr = LoadDefinition(reference, &def);
  if (FAILED(hr)) return hr;
  return BuildTop(def.node, parent, root);
}

HRESULT CreateFromXtmlText(const char* xml, const std::string& name, IGFElement* parent,
                           ComPtr<Element>* root) {
  if (!xml || !root) return E_POINTER;
  pugi::xml_document doc;
  if (!doc.load_string(xml)) return E_FAIL;
  g_baseDir.clear();
  pugi::xml_node node;
  HRESULT hr = FindDefinition(doc, name, &node);
  if (FAILED(hr)) return hr;
  return BuildTop(node, parent, root);
}

HRESULT InitFromXtml(const std::u16string& reference, Element* element, IGFElement* parent) {
  if (!element) return E_POINTER;
  if (element->destroyed()) return E_FAIL;
  Definition def;
  HRESULT hr = LoadDefinition(reference, &def);
  if (FAILED(hr)) return hr;
  // Build into a scratch element of the definition's kind first, so that bad
  // markup leaves the element as it was.
  auto kind = KindOfTag(def.node.name());
  if (!kind) return E_FAIL;
  ComPtr<Element> scratch = MakeElement(*kind);
  if (!ApplyAll(scratch.Get(), def.node) || !BuildChildren(scratch.Get(), def.node)) {
    scratch->Destroy();
    return E_FAIL;
  }
  element->BeginUpdate();
  element->ClearChildren();
  bool ok = ApplyAll(element, def.node);
  while (scratch->childCount() > 0) {
    ComPtr<Element> c(scratch->childAt(0));
    c->Create(element, 0);
  }
  scratch->Destroy();
  element->EndUpdate();
  if (!ok) return E_FAIL;
  if (parent && !element->parent()) return element->Create(parent, 0);
  if (!parent && element->IsWindowKind()) WindowState::Register(element);
  return S_OK;
}

}  // namespace gf
