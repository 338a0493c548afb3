// How both kinds of widget row build their markup: the row inside its
// carousel's container, as big as the container's viewport (which shows one
// row at a time), with its three named parts.
#pragma once

#include <array>

#include <zelvo/gf/GFInterfaces.h>

#include "lists/RowActions.h"

struct WidgetRowPart {
  const char16_t* name;
  ComPtr<IGFElement>* element;
};

// The row's element with every part found, or empty (the parts reset and
// nothing left in the container) when the markup or a part is missing.
inline ComPtr<IGFElement> BuildWidgetRow(const char16_t* markup, IGFElement* container,
                                         const std::array<WidgetRowPart, 3>& parts) {
  if (!container) return {};
  ComPtr<IGFElement> row = CreateFromPackageMarkup(markup, container);
  if (!row) return {};
  bool complete = true;
  for (const WidgetRowPart& part : parts) {
    *part.element = FindNamedElement(row.Get(), part.name);
    complete = complete && *part.element;
  }
  if (!complete) {
    row->Destroy();
    for (const WidgetRowPart& part : parts) *part.element = nullptr;
    return {};
  }
  FillParent(row.Get(), container);
  return row;
}
