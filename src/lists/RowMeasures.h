// The text elements the rows of a list measure their texts with: one per
// format and weight, made at the first ask and shared by every row that holds
// the set, which goes with the last of them. The elements are never placed or
// drawn, and a text's size depends only on the text, its format, weight and
// width, so a row's layout is what its own elements would give; a row out of
// view then makes no text element at all.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

class RowMeasures {
 public:
  // The set the living rows hold, or a new one.
  static std::shared_ptr<RowMeasures> Shared();

  // The size the text wants in that format (GF_DT_* bits) and weight: without
  // limits, or within a width (no height limit). {0, 0} when no element could
  // be made.
  SIZE Measure(const std::u16string& text, DWORD format, LONG weight = 400, LONG maxWidth = -1);

 private:
  // An element and its last answer: rows mostly ask the same time text in a
  // row, which is then not set and measured again.
  struct Measurer {
    ComPtr<IGFElement> element;
    // Asked once, not at every measure.
    ComPtr<IGFCalcSizeSupporter> calc;
    std::u16string text;
    LONG maxWidth = 0;
    SIZE size{0, 0};
    bool answered = false;
  };
  static Measurer Make(DWORD format, LONG weight);
  std::map<std::pair<DWORD, LONG>, Measurer> texts_;
};
