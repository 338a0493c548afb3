// The shared measuring elements answer each question as an element of the
// row's own would, whatever was asked before.
#include <gtest/gtest.h>

#include <string>

#include "AppStage.h"
#include "lists/RowActions.h"
#include "lists/RowMeasures.h"

namespace {

TEST(RowMeasures, EachAnswerIsWhatAFreshElementMeasures) {
  ExpectInChild([] {
    AppStage stage;
    constexpr DWORD kWrapped = GF_DT_WORDBREAK | GF_DT_NOPREFIX | GF_DT_EDITCONTROL;
    constexpr DWORD kLine = GF_DT_SINGLELINE | GF_DT_NOPREFIX;
    struct Ask {
      std::u16string text;
      DWORD format;
      LONG weight;
      LONG maxWidth;
    };
    // In this order: the same question twice, then each part changed alone.
    const Ask asks[] = {
        {u"just now", kLine, 400, -1},          {u"just now", kLine, 400, -1},
        {u"5 minutes ago", kLine, 400, -1},     {u"just now", kLine, 400, -1},
        {u"two words here", kWrapped, 400, -1}, {u"two words here", kWrapped, 400, 40},
        {u"two words here", kWrapped, 700, 40}, {u"two words here", kWrapped, 400, -1},
    };
    std::shared_ptr<RowMeasures> measures = RowMeasures::Shared();
    for (const Ask& a : asks) {
      ComPtr<IGFElement> fresh = MakeRowText(a.format, a.weight);
      fresh->SetText(a.text.c_str());
      const SIZE want = MeasureText(fresh.Get(), a.maxWidth);
      const SIZE got = measures->Measure(a.text, a.format, a.weight, a.maxWidth);
      EXPECT_EQ(got.cx, want.cx) << "width " << a.maxWidth << ", weight " << a.weight;
      EXPECT_EQ(got.cy, want.cy) << "width " << a.maxWidth << ", weight " << a.weight;
    }
  });
}

}  // namespace
