// The font object: face, size, weight and style, copied in and out of elements.
#pragma once

#include "TextEngine.h"
#include "platform/GFInterfaces.h"

namespace gf {
ComPtr<IGFFont> MakeFont(const FontDesc& desc);
FontDesc DescOf(IGFFont* font);
}  // namespace gf
