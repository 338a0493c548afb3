// How a frame places its children: one object per layout mode, which every
// element in that mode shares, as it keeps nothing of its own between
// placings (none for absolute placement, where the children keep their
// rectangles and anchors).
#pragma once

#include "Element.h"

namespace gf {

class ChildLayout {
 public:
  virtual ~ChildLayout() = default;
  // Places the shown children of `parent` within its rectangle.
  virtual void Arrange(Element& parent) = 0;
};

// The process's one placer for the mode; null for absolute placement.
ChildLayout* ChildLayoutOf(DWORD mode);

}  // namespace gf
