// Moves elements' rectangles from one rectangle to another over time on the run
// loop's clock. One object runs any number of moves at once.
#pragma once

#include <zelvo/gf/GFInterfaces.h>

namespace gf {
ComPtr<IGFSlideAnimation> MakeSlideAnimation();
}
