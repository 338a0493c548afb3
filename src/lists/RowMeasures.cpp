#include "lists/RowMeasures.h"

#include <cstring>

#include "lists/RowActions.h"

namespace {

// Compared as bytes: the standard compare of UTF-16 goes unit by unit.
bool SameText(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

}  // namespace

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

RowMeasures::Measurer RowMeasures::Make(DWORD format, LONG weight) {
  Measurer m{MakeRowText(format, weight)};
  if (m.element && FAILED(m.element->QueryInterface(IIDOf<IGFCalcSizeSupporter>(), m.calc.PutVoid())))
    m.calc = nullptr;
  return m;
}

SIZE RowMeasures::Measure(const std::u16string& text, DWORD format, LONG weight, LONG maxWidth) {
  auto found = texts_.find({format, weight});
  if (found == texts_.end()) found = texts_.emplace(std::make_pair(format, weight), Make(format, weight)).first;
  Measurer& m = found->second;
  if (!m.calc) return SIZE{0, 0};
  if (m.answered && m.maxWidth == maxWidth && SameText(m.text, text)) return m.size;
  m.element->SetText(text.c_str());
  SIZE size{maxWidth, -1};
  m.size = SUCCEEDED(m.calc->CalcSize(&size)) ? size : SIZE{0, 0};
  m.text = text;
  m.maxWidth = maxWidth;
  m.answered = true;
  return m.size;
}
