// Builds element trees from markup (docs/gfkit/markup.md). A reference is
// "<file-system path>|<name of a top-level definition>".
#pragma once

#include <string>

#include "Element.h"

namespace gf {

// Builds the definition as a new tree, attached under parent when there is one.
HRESULT CreateFromXtml(const std::u16string& reference, IGFElement* parent, ComPtr<Element>* root);
// Rebuilds an existing element in place: its children are replaced by the
// definition's, its settings taken from the definition; attached under parent
// when it has no parent yet and parent is given.
HRESULT InitFromXtml(const std::u16string& reference, Element* element, IGFElement* parent);
// The same from markup text (tests, the sample).
HRESULT CreateFromXtmlText(const char* xml, const std::string& name, IGFElement* parent,
                           ComPtr<Element>* root);

}  // namespace gf
