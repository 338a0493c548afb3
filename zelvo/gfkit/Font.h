// The font object: face, size, weight and style, copied in and out of elements.
#pragma once

#include <zelvo/gf/GFInterfaces.h>

#include "TextEngine.h"

namespace gf {
ComPtr<IGFFont> MakeFont(const FontDesc& desc);
FontDesc DescOf(IGFFont* font);
}  // namespace gf
