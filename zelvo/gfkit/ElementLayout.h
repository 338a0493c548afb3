// How a frame places its children: one object per layout mode, which the
// element holds while that mode is set (none for absolute placement, where the
// children keep their rectangles and anchors).
#pragma once

#include <memory>

#include "Element.h"

namespace gf {

class ChildLayout {
 public:
  virtual ~ChildLayout() = default;
  // Places the shown children of `parent` within its rectangle.
  virtual void Arrange(Element& parent) = 0;
};

std::unique_ptr<ChildLayout> MakeChildLayout(DWORD mode);

}  // namespace gf
