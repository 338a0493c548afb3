#include "lists/RowMeasures.h"

#include "lists/RowActions.h"

std::shared_ptr<RowMeasures> RowMeasures::Shared() {
  // Only a weak reference here: no element outlives the rows, and so the framework.
  static std::weak_ptr<RowMeasures> living;
  std::shared_ptr<RowMeasures> set = living.lock();
  if (!set) {
    set = std::make_shared<RowMeasures>();
    living = set;
  }
  return set;
}

SIZE RowMeasures::Measure(const std::u16string& text, DWORD format, LONG weight, LONG maxWidth) {
  auto found = texts_.find({format, weight});
  if (found == texts_.end())
    found = texts_.emplace(std::make_pair(format, weight), MakeRowText(format, weight)).first;
  IGFElement* element = found->second.Get();
  if (!element) return SIZE{0, 0};
  element->SetText(text.c_str());
  return MeasureText(element, maxWidth);
}
