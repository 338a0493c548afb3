// What the element's files share: the kind tests and the framework's fixed
// measures.
#pragma once

#include <string_view>

#include "Element.h"

namespace gf {

inline bool IsTextKind(Kind k) {
  return k == Kind::Text || k == Kind::TextLine;
}
inline bool IsButtonKind(Kind k) {
  return k == Kind::Button || k == Kind::TabButton;
}
inline bool IsImageKind(Kind k) {
  return k == Kind::Image || k == Kind::Picture || k == Kind::Animation;
}

// The anchor bits of a list such as "TOPLEFT,RIGHT"; left and top where the
// list says neither side.
unsigned ParseAnchor(std::u16string_view text);

// Forgets the shapes of plain button faces kept for reuse.
void DropButtonFaceMasks();

inline constexpr DWORD kLinePreset = GF_DT_SINGLELINE | GF_DT_VCENTER | GF_DT_END_ELLIPSIS | GF_DT_NOPREFIX;
inline constexpr LONG kScrollBarWidth = GF_SCROLLBAR_WIDTH;
inline constexpr LONG kWheelStep = 40;
inline constexpr DWORD kFocusRingColor = 0xFFF08C00;

}  // namespace gf
