// A markup definition read once into what building it needs: each element's
// kind, its attributes as the values their setters take, in the markup's
// order, and its children. Every window and row built from one definition
// follows the same plan, so no build looks at attribute names or parses a
// number again.
#pragma once

#include <pugixml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Element.h"

namespace gf {

class XtmlPlan {
 public:
  // `baseDir` is the folder, with its trailing slash, that relative picture
  // paths are beside (empty: none is).
  static std::shared_ptr<const XtmlPlan> Of(const pugi::xml_node& node, const std::string& baseDir);

  const std::optional<Kind>& kind() const { return kind_; }
  // A new element of the definition, its children built; null, with the
  // reason on stderr, when the markup does not make one.
  ComPtr<Element> Build() const;
  // The definition's own attributes on `element`; false at the first one not
  // accepted, as Build.
  bool ApplyTo(Element* element) const;
  // The definition's children built under `into`.
  bool BuildChildrenInto(Element* into) const;

  enum class Attribute {
    Name, Rect, Size, Pos, Margins, Anchor, Hidden, Enabled, Bg, Skin, Style, Tooltip, Cursor, Text, Color,
    Format, LineFormat, Fill, Autosize, Shielded, FontFace, FontSize, FontWeight, Italic, Underline, Src, Mode,
    Quality, Animate, Layout, Scroll, Clip, Spacing, Title, Toolwindow
  };

 private:
  struct Setting {
    std::optional<Attribute> key;  // none: a name the markup does not know
    bool parsed = false;           // the value has the form the attribute takes
    LONG ints[4] = {};
    DWORD number = 0;
    float size = 0;
    std::u16string wide;
    std::string narrow;
    std::string name, value;  // as written, for the message when it is not accepted
  };
  static Setting Read(const char* name, const char* value, const std::string& baseDir);
  bool Apply(Element* e, const Setting& s, bool* animate) const;

  std::string tag_;
  std::optional<Kind> kind_;
  bool line_ = false;  // <line>: a frame laid out as one line
  std::vector<Setting> settings_;
  std::vector<std::shared_ptr<const XtmlPlan>> children_;
};

}  // namespace gf
