#include "TextEngine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zelvo/gf/GFMessages.h>

#include "Utf.h"

namespace gf {
namespace {

LONG g_charWidth = 0;
LONG g_lineHeight = 0;

struct FixedInit {
  FixedInit() {
    if (const char* env = std::getenv("GFKIT_FIXED_METRICS")) {
      int w = 0, h = 0;
      if (std::sscanf(env, "%d,%d", &w, &h) == 2 && w > 0 && h > 0) {
        g_charWidth = w;
        g_lineHeight = h;
      }
    }
  }
} g_fixedInit;

// Removes single '&' prefix marks ("&&" is a literal '&') and gives the index of
// the character to underline, or -1.
std::u16string StripPrefixes(const std::u16string& text, long* underlined) {
  std::u16string out;
  *underlined = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') *underlined = static_cast<long>(out.size());
    }
    out += text[i];
  }
  return out;
}

std::u16string Prepare(const std::u16string& text, DWORD format, long* underlined) {
  std::u16string s = (format & GF_DT_NOPREFIX) ? text : StripPrefixes(text, underlined);
  if (format & GF_DT_NOPREFIX) *underlined = -1;
  if (format & GF_DT_SINGLELINE)
    std::replace_if(
        s.begin(), s.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
  return s;
}

// Fixed metrics: every code point one cell.

bool BreaksAlone(char32_t c) {
  return c >= 0x2E80;
}

std::vector<std::u32string> FixedLines(const std::u32string& text, DWORD format, LONG maxWidth,
                                       LONG maxHeight) {
  std::vector<std::u32string> lines;
  LONG perLine = maxWidth >= 0 ? std::max<LONG>(1, maxWidth / g_charWidth) : -1;
  bool wrap = (format & GF_DT_WORDBREAK) && !(format & GF_DT_SINGLELINE) && perLine > 0;
  std::u32string cur;
  auto flush = [&] {
    while (!cur.empty() && cur.back() == U' ') cur.pop_back();
    lines.push_back(cur);
    cur.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = text[i];
    if (c == U'\r') {
      ++i;
      continue;
    }
    if (c == U'\n') {
      flush();
      ++i;
      continue;
    }
    if (!wrap) {
      cur += c;
      ++i;
      continue;
    }
    // The next token: a run of spaces, one wide character, or a word.
    size_t j = i + 1;
    if (c == U' ') {
      while (j < text.size() && text[j] == U' ') ++j;
    } else if (!BreaksAlone(c)) {
      while (j < text.size() && text[j] != U' ' && text[j] != U'\n' && !BreaksAlone(text[j])) ++j;
    }
    std::u32string token = text.substr(i, j - i);
    i = j;
    if (token[0] == U' ') {
      if (!cur.empty()) cur += token;
      continue;
    }
    if (static_cast<LONG>(cur.size() + token.size()) > perLine && !cur.empty()) {
      std::u32string trimmed = cur;
      while (!trimmed.empty() && trimmed.back() == U' ') trimmed.pop_back();
      if (static_cast<LONG>(trimmed.size() + token.size()) > perLine) flush();
    }
    while (static_cast<LONG>(token.size()) > perLine) {  // a word longer than a line breaks anywhere
      size_t room = perLine - cur.size();
      if (room == 0) {
        flush();
        room = perLine;
      }
      cur += token.substr(0, room);
      token.erase(0, room);
      flush();
    }
    cur += token;
  }
  flush();
  bool ellipsis = format & GF_DT_END_ELLIPSIS;
  if (maxHeight >= 0 && !(format & GF_DT_SINGLELINE)) {
    LONG maxLines = std::max<LONG>(1, maxHeight / g_lineHeight);
    if (static_cast<LONG>(lines.size()) > maxLines) {
      lines.resize(maxLines);
      if (ellipsis) lines.back() += U"\u2026\u2026";  // forces the cut below
    }
  }
  if (format & GF_DT_SINGLELINE && lines.size() > 1) lines.resize(1);
  if (ellipsis && perLine > 0) {
    for (auto& line : lines) {
      if (static_cast<LONG>(line.size()) > perLine) {
        line.resize(perLine - 1);
        line += U'\u2026';
      }
    }
  }
  return lines;
}

SIZE FixedExtent(const std::vector<std::u32string>& lines, LONG maxWidth) {
  SIZE s;
  for (auto& l : lines) s.cx = std::max<LONG>(s.cx, static_cast<LONG>(l.size()) * g_charWidth);
  s.cy = static_cast<LONG>(lines.size()) * g_lineHeight;
  if (maxWidth >= 0) s.cx = std::min(s.cx, maxWidth);
  return s;
}

// Pango.

PangoContext* SharedContext() {
  static PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(c, 96.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

size_t g_layoutsMade = 0;

PangoLayout* MakeLayout(const std::u16string& raw, const TextStyle& style, LONG maxWidth, LONG maxHeight) {
  ++g_layoutsMade;
  long underlined = -1;
  std::u16string text = Prepare(raw, style.format, &underlined);
  std::string utf8 = ToUtf8(text);
  PangoLayout* layout = pango_layout_new(SharedContext());
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));

  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, style.font.face.c_str());
  pango_font_description_set_absolute_size(desc, style.font.size * 96.0 / 72.0 * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(style.font.weight, 100, 1000)));
  pango_font_description_set_style(desc, style.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);

  // Most texts have no underline: they carry no attribute list at all.
  PangoAttrList* attrs = style.font.underline || underlined >= 0 ? pango_attr_list_new() : nullptr;
  if (style.font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (underlined >= 0) {
    std::string before = ToUtf8(text.substr(0, underlined));
    std::string one = ToUtf8(text.substr(underlined, 1));
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(before.size());
    a->end_index = static_cast<guint>(before.size() + one.size());
    pango_attr_list_insert(attrs, a);
  }
  if (attrs) {
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }

  DWORD f = style.format;
  bool single = f & GF_DT_SINGLELINE;
  bool wrap = (f & GF_DT_WORDBREAK) && !single;
  if (maxWidth >= 0 && (wrap || (f & GF_DT_END_ELLIPSIS)))
    pango_layout_set_width(layout, maxWidth * PANGO_SCALE);
  if (wrap) pango_layout_set_wrap(layout, (f & GF_DT_EDITCONTROL) ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  if (f & GF_DT_END_ELLIPSIS) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // A negative height counts lines per paragraph: one for single lines, no
    // limit (the largest height) for wrapped text without a height limit.
    if (wrap)
      pango_layout_set_height(layout, maxHeight >= 0 ? maxHeight * PANGO_SCALE : G_MAXINT);
    else
      pango_layout_set_height(layout, -1);
  }
  if (f & GF_DT_CENTER)
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  else if (f & GF_DT_RIGHT)
    pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
  return layout;
}

// What a layout is made for besides its text and face.
struct LayoutShape {
  float size;
  int weight;
  bool italic, underline;
  DWORD format;
  LONG maxWidth, maxHeight;

  static LayoutShape Of(const TextStyle& style, LONG width, LONG height) {
    return LayoutShape{style.font.size, style.font.weight, style.font.italic, style.font.underline,
                       style.format, width, height};
  }
  bool operator==(const LayoutShape&) const = default;
};

// What a kept layout was made for. Compared field by field, so that a lookup
// costs a hash of the text and no formatting.
struct LayoutKey {
  std::u16string text;
  std::string face;
  LayoutShape shape;
  size_t textHash;
};

// A key's fields as a lookup sees them: the text and face are not copied, as
// a kept key's are.
// The text's hash is taken once: a measure that misses looks in several
// tables, each keyed by the text.
struct LayoutLookup {
  std::u16string_view text;
  std::string_view face;
  LayoutShape shape;
  size_t textHash;

  static LayoutLookup Of(const std::u16string& text, const TextStyle& style, LONG width, LONG height) {
    return LayoutLookup{text, style.font.face, LayoutShape::Of(style, width, height),
                        std::hash<std::u16string_view>()(text)};
  }
  // The same text and style within other limits.
  LayoutLookup At(LONG width, LONG height) const {
    LayoutLookup other = *this;
    other.shape.maxWidth = width;
    other.shape.maxHeight = height;
    return other;
  }

  bool operator==(const LayoutLookup& o) const { return shape == o.shape && SameText(o) && face == o.face; }
  // The same text in the same style and height limit, whatever the width.
  bool SameFamily(const LayoutLookup& o) const {
    LayoutShape widthless = o.shape;
    widthless.maxWidth = shape.maxWidth;
    return shape == widthless && SameText(o) && face == o.face;
  }
  // Compared as bytes: a lookup that finds its entry compares the whole text,
  // and the standard compare of UTF-16 goes unit by unit.
  bool SameText(const LayoutLookup& o) const {
    return textHash == o.textHash && text.size() == o.text.size() &&
           (text.empty() || std::memcmp(text.data(), o.text.data(), text.size() * sizeof(char16_t)) == 0);
  }
};

inline LayoutLookup Look(const LayoutLookup& k) { return k; }
inline LayoutLookup Look(const LayoutKey& k) { return LayoutLookup{k.text, k.face, k.shape, k.textHash}; }
inline LayoutLookup Look(const LayoutKey* k) { return Look(*k); }

struct LayoutKeyHash {
  using is_transparent = void;
  template <class K>
  size_t operator()(const K& k) const {
    const LayoutLookup look = Look(k);
    return Of(look, look.shape.maxWidth);
  }
  // The hash of the key as if made for `width`.
  static size_t Of(const LayoutLookup& k, LONG width) {
    size_t h = k.textHash;
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string_view>()(k.face));
    const LayoutShape& shape = k.shape;
    mix(std::hash<float>()(shape.size));
    mix(static_cast<size_t>(shape.weight) << 3 | shape.italic << 1 | shape.underline);
    mix(shape.format);
    mix(static_cast<size_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(shape.maxHeight));
    return h;
  }
};

// The index refers to the keys its list holds rather than copying each text.
struct SameLayoutKey {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return Look(a) == Look(b);
  }
};

// A text's layouts in one style and height limit, whatever their widths.
struct FamilyHash {
  using is_transparent = void;
  template <class K>
  size_t operator()(const K& k) const {
    return LayoutKeyHash::Of(Look(k), 0);
  }
};
struct SameFamily {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return Look(a).SameFamily(Look(b));
  }
};

// True when a text laid out at keptWidth (-1: none) has the same lines at
// width: only left-aligned left-to-right lines (a set width moves others), none
// cut with an ellipsis, every line fitting; lines broken at keptWidth stay so
// at any narrower width they still fit in, since a word that did not fit
// there does not fit either.
bool SameLinesAt(PangoLayout* layout, LONG keptWidth, LONG width) {
  if (pango_layout_is_ellipsized(layout)) return false;
  const bool wrapped = pango_layout_is_wrapped(layout);
  if (width < 0) return !wrapped;
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  if (logical.x < 0 || logical.x + logical.width > width * PANGO_SCALE) return false;
  if (wrapped && (keptWidth < 0 || width > keptWidth)) return false;
  for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next)
    if (static_cast<PangoLayoutLine*>(l->data)->resolved_dir != PANGO_DIRECTION_LTR) return false;
  return true;
}

// Layouts are kept for reuse: a layout pass measures a text and the next paint
// draws it, so the drawing finds the measured layout. A text measured within
// the room it has and drawn in the rectangle its size gave is laid out once:
// a layout kept for another width serves where its lines stay the same.
class LayoutCache {
 public:
  // A counted reference; the caller unrefs it.
  // look is the text's lookup in the style, within the limits.
  PangoLayout* Get(const LayoutLookup& look, const std::u16string& text, const TextStyle& style) {
    const LONG maxWidth = look.shape.maxWidth, maxHeight = look.shape.maxHeight;
    if (PangoLayout* kept = Find(look)) return kept;
    const bool leftAligned = !(style.format & (GF_DT_CENTER | GF_DT_RIGHT));
    if (leftAligned)
      if (PangoLayout* kept = FindSameLines(look)) return kept;
    // A text that surely fits its width is laid out without one: Pango shapes
    // a text it may wrap or cut more than once, and lines that fit are the
    // same either way. Only when it does not fit after all is it laid out
    // again within the width.
    if (leftAligned && maxHeight < 0 && FitsSurely(text, style, maxWidth) &&
        !index_.contains(look.At(-1, maxHeight))) {
      PangoLayout* natural = Make(look.At(-1, maxHeight), text, style);
      if (SameLinesAt(natural, -1, maxWidth)) return PANGO_LAYOUT(g_object_ref(natural));
    }
    return PANGO_LAYOUT(g_object_ref(Make(look, text, style)));
  }

  // What a measure gave, by everything the answer depends on (the text, its
  // style and both limits), kept after the layout is dropped: a row asks the
  // same sizes at every layout pass, and a kept answer costs one hash of the
  // text instead of finding a layout and reading its extents.
  const SIZE* KeptSize(const LayoutLookup& look) const {
    auto it = sizes_.find(look);
    return it == sizes_.end() ? nullptr : &it->second;
  }
  void KeepSize(const LayoutLookup& look, SIZE size) {
    if (sizes_.size() >= kSizes) sizes_.clear();
    sizes_.insert_or_assign(LayoutKey{std::u16string(look.text), std::string(look.face), look.shape, look.textHash},
                            size);
  }

  void Clear() {
    for (auto& entry : order_) g_object_unref(entry.second);
    order_.clear();
    index_.clear();
    families_.clear();
    sizes_.clear();
  }

 private:
  using Entries = std::list<std::pair<LayoutKey, PangoLayout*>>;
  using Family = std::vector<Entries::iterator>;

  // Wider than a text can be, bar odd glyphs: an em per UTF-16 unit. Only
  // texts that may be wrapped or cut at the width are asked about.
  static bool FitsSurely(const std::u16string& text, const TextStyle& style, LONG maxWidth) {
    if (maxWidth < 0 || !(style.format & (GF_DT_WORDBREAK | GF_DT_END_ELLIPSIS))) return false;
    const double em = style.font.size * 96.0 / 72.0;
    return static_cast<double>(text.size()) * em <= static_cast<double>(maxWidth);
  }

  // Makes and keeps a layout; the cache holds the reference.
  PangoLayout* Make(const LayoutLookup& look, const std::u16string& text, const TextStyle& style) {
    PangoLayout* layout = MakeLayout(text, style, look.shape.maxWidth, look.shape.maxHeight);
    order_.emplace_front(LayoutKey{text, style.font.face, look.shape, look.textHash}, layout);
    index_[&order_.front().first] = order_.begin();
    families_[&order_.front().first].push_back(order_.begin());
    if (order_.size() > kEntries) Remove(std::prev(order_.end()));
    return layout;
  }

  PangoLayout* Find(const LayoutLookup& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return PANGO_LAYOUT(g_object_ref(it->second->second));
  }

  PangoLayout* FindSameLines(const LayoutLookup& key) {
    auto family = families_.find(key);
    if (family == families_.end()) return nullptr;
    for (Entries::iterator entry : family->second) {
      if (!SameLinesAt(entry->second, entry->first.shape.maxWidth, key.shape.maxWidth)) continue;
      order_.splice(order_.begin(), order_, entry);
      return PANGO_LAYOUT(g_object_ref(entry->second));
    }
    return nullptr;
  }

  void Remove(Entries::iterator entry) {
    index_.erase(&entry->first);
    auto family = families_.find(&entry->first);
    Family members = std::move(family->second);
    families_.erase(family);
    std::erase(members, entry);
    // The family is found through one member's key: another member's from now on.
    if (!members.empty()) families_[&members.front()->first] = std::move(members);
    g_object_unref(entry->second);
    order_.erase(entry);
  }

  static constexpr size_t kEntries = 512;
  static constexpr size_t kSizes = 4096;
  Entries order_;
  std::unordered_map<const LayoutKey*, Entries::iterator, LayoutKeyHash, SameLayoutKey> index_;
  std::unordered_map<const LayoutKey*, Family, FamilyHash, SameFamily> families_;
  std::unordered_map<LayoutKey, SIZE, LayoutKeyHash, SameLayoutKey> sizes_;
};

LayoutCache& Layouts() {
  static auto* cache = new LayoutCache;  // kept past exit, as the font map is
  return *cache;
}

PangoLayout* BuildLayout(const std::u16string& text, const TextStyle& style, LONG maxWidth, LONG maxHeight) {
  return Layouts().Get(LayoutLookup::Of(text, style, maxWidth, maxHeight), text, style);
}

}  // namespace

void SetSourceArgb(cairo_t* cr, DWORD argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void TextEngine::SetFixedMetrics(LONG charWidth, LONG lineHeight) {
  bool on = charWidth > 0 && lineHeight > 0;
  g_charWidth = on ? charWidth : 0;
  g_lineHeight = on ? lineHeight : 0;
}

bool TextEngine::FixedMetrics() {
  return g_charWidth > 0;
}

void TextEngine::ClearLayouts() {
  Layouts().Clear();
}

size_t TextEngine::LayoutsMade() {
  return g_layoutsMade;
}

SIZE TextEngine::Measure(const std::u16string& text, const TextStyle& style, LONG maxWidth, LONG maxHeight) {
  // Empty text is one empty line high, as Pango measures it.
  if (text.empty() && FixedMetrics()) return SIZE{0, g_lineHeight};
  if (FixedMetrics()) {
    long underlined = -1;
    const std::u32string prepared = ToUtf32(Prepare(text, style.format, &underlined));
    SIZE s = FixedExtent(FixedLines(prepared, style.format, maxWidth, maxHeight), maxWidth);
    if (maxWidth >= 0 && (style.format & GF_DT_FILL_WHEN_BROKEN) &&
        FixedExtent(FixedLines(prepared, style.format, -1, -1), -1).cx > maxWidth)
      s.cx = maxWidth;
    return s;
  }
  LayoutCache& layouts = Layouts();
  const LayoutLookup look = LayoutLookup::Of(text, style, maxWidth, maxHeight);
  if (const SIZE* kept = layouts.KeptSize(look)) return *kept;
  PangoLayout* layout = layouts.Get(look, text, style);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  const bool broken = pango_layout_is_wrapped(layout) || pango_layout_is_ellipsized(layout) ||
                      (maxWidth >= 0 && logical.width > maxWidth);
  g_object_unref(layout);
  SIZE s{logical.width, logical.height};
  if (maxWidth >= 0) s.cx = (broken && (style.format & GF_DT_FILL_WHEN_BROKEN)) ? maxWidth : std::min(s.cx, maxWidth);
  layouts.KeepSize(look, s);
  // A text that fits unbroken has its natural size: asked for later, it needs no layout.
  const bool natural = maxWidth < 0 && maxHeight < 0;
  if (!natural && !broken && maxHeight < 0 && logical.x == 0)
    layouts.KeepSize(look.At(-1, -1), SIZE{logical.width, logical.height});
  return s;
}

void TextEngine::Draw(cairo_t* cr, const std::u16string& text, const TextStyle& style, const RECT& rect) {
  if (text.empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  // A text shows only inside its rectangle: one away from what is being
  // painted (a row under the scroll bar's strip) is not laid out nor drawn.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  if (rect.right <= x1 || rect.left >= x2 || rect.bottom <= y1 || rect.top >= y2) return;
  auto clipToRect = [&] {
    cairo_save(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
  };
  SetSourceArgb(cr, style.color);
  DWORD f = style.format;
  auto top = [&](LONG contentHeight) {
    if (f & GF_DT_VCENTER) return rect.top + (rect.Height() - contentHeight) / 2;
    if (f & GF_DT_BOTTOM) return rect.bottom - contentHeight;
    return rect.top;
  };
  bool clipped = false;
  if (FixedMetrics()) {
    clipToRect();
    clipped = true;
    long underlined = -1;
    auto lines = FixedLines(ToUtf32(Prepare(text, f, &underlined)), f, rect.Width(), rect.Height());
    LONG y = top(static_cast<LONG>(lines.size()) * g_lineHeight);
    for (auto& line : lines) {
      LONG width = static_cast<LONG>(line.size()) * g_charWidth;
      LONG x = (f & GF_DT_CENTER)  ? rect.left + (rect.Width() - width) / 2
               : (f & GF_DT_RIGHT) ? rect.right - width
                                   : rect.left;
      for (char32_t c : line) {
        if (c != U' ') cairo_rectangle(cr, x + 1, y + 1, g_charWidth - 2, g_lineHeight - 2);
        x += g_charWidth;
      }
      cairo_fill(cr);
      y += g_lineHeight;
    }
  } else {
    // Laid out as measured without a height limit; only text taller than the
    // rectangle is laid out again to end in an ellipsis where it is cut.
    PangoLayout* layout = BuildLayout(text, style, rect.Width(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    if (logical.height > rect.Height() && (f & GF_DT_END_ELLIPSIS) && (f & GF_DT_WORDBREAK)) {
      g_object_unref(layout);
      layout = BuildLayout(text, style, rect.Width(), rect.Height());
      pango_layout_get_pixel_extents(layout, &ink, &logical);
    }
    // Alignment inside the layout's width needs the width set; single lines
    // without ellipsis have none, so place them here.
    LONG x = rect.left;
    if (pango_layout_get_width(layout) < 0) {
      if (f & GF_DT_CENTER)
        x = rect.left + (rect.Width() - logical.width) / 2;
      else if (f & GF_DT_RIGHT)
        x = rect.right - logical.width;
    }
    const LONG y = top(logical.height);
    // Glyphs land on whole pixels, each up to half a pixel from where the
    // layout places it: ink a pixel clear of every edge cannot reach past the
    // rectangle, and a clip there would change no pixel. An underline runs
    // the whole logical width, past the ink, so underlined text is clipped.
    const bool inside = !pango_layout_get_attributes(layout) && ink.width > 0 && ink.height > 0 &&
                        x + ink.x - 1 >= rect.left && x + ink.x + ink.width + 1 <= rect.right &&
                        y + ink.y - 1 >= rect.top && y + ink.y + ink.height + 1 <= rect.bottom;
    if (!inside) {
      clipToRect();
      clipped = true;
    }
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  }
  if (clipped) cairo_restore(cr);
}

}  // namespace gf
