/*
 * Makes the configuration and desktop service objects, and creates or fills elements from an XTML
 * reference.
 */
#pragma once

#include <zelvo/gf/GFInterfaces.h>

namespace gf {
ComPtr<IGFConfig> MakeConfig();
ComPtr<IGFDesktop> MakeDesktop();
HRESULT CreateElementFromReference(LPCWSTR reference, IGFElement* parent, IGFElement** element);
HRESULT InitElementFromReference(LPCWSTR reference, IGFElement* element, IGFElement* parent);
}  // namespace gf
