#include "XtmlPlan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "ElementKinds.h"
#include "UiConfig.h"
#include "Utf.h"

namespace gf {
namespace {

using Attribute = XtmlPlan::Attribute;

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

bool ParseBool(const char* text, DWORD* out) {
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

std::u16string BesideMarkup(const char* value, const std::string& baseDir) {
  std::string v = value;
  if (v.empty() || v[0] == '/' || v.find(':') != std::string::npos || baseDir.empty()) return ToUtf16(v);
  return ToUtf16(baseDir + v);
}

}  // namespace

XtmlPlan::Setting XtmlPlan::Read(const char* name, const char* value, const std::string& baseDir) {
  Setting s;
  s.name = name;
  s.value = value;
  s.key = AttributeOf(name);
  if (!s.key) return s;
  switch (*s.key) {
    case Attribute::Name:
    case Attribute::Skin:
    case Attribute::Style:
    case Attribute::Tooltip:
    case Attribute::Cursor:
    case Attribute::Text:
    case Attribute::Title:
      s.wide = ToUtf16(value);
      s.parsed = true;
      break;
    case Attribute::Anchor:
      s.number = ParseAnchor(ToUtf16(value));
      s.parsed = true;
      break;
    case Attribute::Src:
      s.wide = BesideMarkup(value, baseDir);
      s.parsed = true;
      break;
    case Attribute::Rect:
    case Attribute::Margins:
      s.parsed = ParseInts(value, s.ints, 4);
      break;
    case Attribute::Size:
    case Attribute::Pos:
      s.parsed = ParseInts(value, s.ints, 2);
      break;
    case Attribute::Spacing:
      s.parsed = ParseInts(value, s.ints, 1);
      break;
    case Attribute::Hidden:
    case Attribute::Enabled:
    case Attribute::Fill:
    case Attribute::Autosize:
    case Attribute::Shielded:
    case Attribute::Italic:
    case Attribute::Underline:
    case Attribute::Animate:
    case Attribute::Scroll:
    case Attribute::Clip:
    case Attribute::Toolwindow:
      s.parsed = ParseBool(value, &s.number);
      break;
    case Attribute::Bg:
    case Attribute::Color:
      s.number = ParseColor(value, 1);
      s.parsed = s.number != 1;
      break;
    case Attribute::Format:
    case Attribute::LineFormat:
    case Attribute::FontWeight:
      s.parsed = ParseNumber(value, &s.number);
      break;
    case Attribute::FontFace:
      s.narrow = value;
      s.parsed = !s.narrow.empty();
      break;
    case Attribute::FontSize: {
      char* end = nullptr;
      s.size = std::strtof(value, &end);
      s.parsed = end != value && !*end;
      break;
    }
    case Attribute::Mode:
      s.parsed = ParseEnum(value, {"original", "stretch", "fit", "center"}, &s.number);
      break;
    case Attribute::Quality:
      s.parsed = ParseEnum(value, {"fast", "good", "bilinear", "best"}, &s.number);
      break;
    case Attribute::Layout:
      s.parsed = ParseEnum(value, {"absolute", "hline", "vstack"}, &s.number);
      break;
  }
  return s;
}

std::shared_ptr<const XtmlPlan> XtmlPlan::Of(const pugi::xml_node& node, const std::string& baseDir) {
  auto plan = std::make_shared<XtmlPlan>();
  plan->tag_ = node.name();
  plan->kind_ = KindOfTag(plan->tag_);
  plan->line_ = plan->tag_ == "line";
  for (auto a : node.attributes()) plan->settings_.push_back(Read(a.name(), a.value(), baseDir));
  for (auto child : node.children())
    if (child.type() == pugi::node_element) plan->children_.push_back(Of(child, baseDir));
  return plan;
}

// One attribute; false when the element does not take it.
bool XtmlPlan::Apply(Element* e, const Setting& s, bool* animate) const {
  if (!s.key || !s.parsed) return false;
  const LONG* v = s.ints;
  const BOOL b = s.number != 0;
  switch (*s.key) {
    case Attribute::Name:
      return SUCCEEDED(e->SetElementName(s.wide.c_str()));
    case Attribute::Rect: {
      RECT r{v[0], v[1], v[2], v[3]};
      return SUCCEEDED(e->SetRect(&r));
    }
    case Attribute::Size:
      return SUCCEEDED(e->SetSize(v[0], v[1]));
    case Attribute::Pos: {
      RECT r{v[0], v[1], v[0] + e->rect().Width(), v[1] + e->rect().Height()};
      return SUCCEEDED(e->SetRect(&r));
    }
    case Attribute::Margins:
      return SUCCEEDED(e->SetMargins(v[0], v[1], v[2], v[3]));
    case Attribute::Anchor:
      return SUCCEEDED(e->SetAnchorBits(s.number));
    case Attribute::Hidden:
      return SUCCEEDED(e->SetHidden(b));
    case Attribute::Enabled:
      return SUCCEEDED(e->SetEnabled(b));
    case Attribute::Bg:
      return SUCCEEDED(e->SetBackgroundColor(s.number));
    case Attribute::Skin:
      return SUCCEEDED(e->SetSkin(s.wide.c_str()));
    case Attribute::Style:
      return SUCCEEDED(e->SetStyleClass(s.wide.c_str()));
    case Attribute::Tooltip:
      return SUCCEEDED(e->SetTooltip(s.wide.c_str()));
    case Attribute::Cursor:
      return SUCCEEDED(e->SetCursor(s.wide.c_str()));
    case Attribute::Text:
      return SUCCEEDED(e->SetText(s.wide.c_str()));
    case Attribute::Color:
      return SUCCEEDED(e->SetTextColor(s.number));
    case Attribute::Format:
      return SUCCEEDED(e->SetTextFormat(s.number));
    case Attribute::LineFormat:
      return SUCCEEDED(e->SetLineFormat(s.number));
    case Attribute::Fill:
      return SUCCEEDED(e->SetFillLine(b));
    case Attribute::Autosize:
      return SUCCEEDED(e->SetAutoSize(b));
    case Attribute::Shielded:
      return SUCCEEDED(e->SetShielded(b));
    case Attribute::FontFace:
      e->textStyle().font.face = s.narrow;
      return true;
    case Attribute::FontSize:
      return SUCCEEDED(e->SetFontSize(s.size));
    case Attribute::FontWeight:
      return SUCCEEDED(e->SetFontWeight(static_cast<LONG>(s.number)));
    case Attribute::Italic:
      e->textStyle().font.italic = b;
      return true;
    case Attribute::Underline:
      e->textStyle().font.underline = b;
      return true;
    case Attribute::Src:
      return SUCCEEDED(e->kind() == Kind::Animation ? e->LoadAnimation(s.wide.c_str())
                                                    : e->SetImageFile(s.wide.c_str()));
    case Attribute::Mode:
      return SUCCEEDED(e->SetDrawMode(s.number));
    case Attribute::Quality:
      return SUCCEEDED(e->SetDrawQuality(s.number));
    case Attribute::Animate:
      *animate = b;
      return true;
    case Attribute::Layout:
      return SUCCEEDED(e->SetLayoutMode(s.number));
    case Attribute::Scroll:
      return SUCCEEDED(e->SetScrollable(b));
    case Attribute::Clip:
      return SUCCEEDED(e->SetClipChildren(b));
    case Attribute::Spacing:
      return SUCCEEDED(e->SetSpacing(v[0]));
    case Attribute::Title:
      return e->IsWindowKind() && SUCCEEDED(e->SetTitle(s.wide.c_str()));
    case Attribute::Toolwindow:
      if (!e->IsWindowKind()) return false;
      return SUCCEEDED(e->SetExStyle(b ? (e->GetExStyle() | GF_WS_EX_TOOLWINDOW)
                                       : (e->GetExStyle() & ~GF_WS_EX_TOOLWINDOW)));
  }
  return false;
}

bool XtmlPlan::ApplyTo(Element* e) const {
  bool animate = false;
  if (line_) e->SetLayoutMode(GF_LAYOUT_HLINE);
  for (const Setting& s : settings_)
    if (!Apply(e, s, &animate)) {
      std::fprintf(stderr, "gfkit markup: <%s> attribute %s=\"%s\" not accepted\n", tag_.c_str(), s.name.c_str(),
                   s.value.c_str());
      return false;
    }
  if (animate) e->StartAnimation();
  return true;
}

ComPtr<Element> XtmlPlan::Build() const {
  if (!kind_) {
    std::fprintf(stderr, "gfkit markup: unknown element <%s>\n", tag_.c_str());
    return nullptr;
  }
  ComPtr<Element> e = MakeElement(*kind_);
  if (!ApplyTo(e.Get()) || !BuildChildrenInto(e.Get())) {
    e->Destroy();
    return nullptr;
  }
  return e;
}

bool XtmlPlan::BuildChildrenInto(Element* into) const {
  into->BeginUpdate();
  bool ok = true;
  for (const auto& child : children_) {
    if (child->kind_ == Kind::Window || child->kind_ == Kind::PopupWindow) {
      ok = false;  // windows are top-level only
      break;
    }
    ComPtr<Element> c = child->Build();
    if (!c || FAILED(c->Create(into, 0))) {
      ok = false;
      break;
    }
  }
  into->EndUpdate();
  return ok;
}

}  // namespace gf
