// The app's usage reports as the host receives them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <zelvo/groundwork/UtilConvert.h>

#include "ModelTestSupport.h"
#include "host/UsageReports.h"

namespace {

using namespace model_test;
namespace R = UsageReports;

TEST(ReportsUsage, ReportsArePostedForTheAppItself) {
  // The host must exist before the first report and outlive the check of its journal; the next
  // test shows what a report returns without one.
  DetailsHost host;
  EXPECT_EQ(R::ButtonReport(R::kClearSystemConfirmed), S_OK);
  EXPECT_EQ(R::APPClickReport(77, 0, 0, R::kClickSourceWidgetBuilt, 0, 0), S_OK);
  EXPECT_EQ(R::APPClickReport(300, 1, 2, R::kClickSourceRowStartsApp, 3, 255), S_OK);
  // Each line lists the arguments with their widths, in the order posted, so a swapped or narrowed
  // one shows. 255 is the largest value the last u8 can carry.
  EXPECT_EQ(host.host.Journal().Lines(),
            (std::vector<std::string>{"post ButtonReport caller=5 str:\"0x8001d07\"",
                                      "post APPClickReport caller=5 u32:77 u16:0 u16:0 u32:3 u8:0 u8:0",
                                      "post APPClickReport caller=5 u32:300 u16:1 u16:2 u32:4 u8:3 u8:255"}));
}

TEST(ReportsUsage, WithoutHostReportsAreLost) {
  EXPECT_EQ(R::ButtonReport(R::kMainWindowReady), E_FAIL);
  EXPECT_EQ(R::APPClickReport(1, 0, 0, R::kClickSourceWidgetBuilt, 0, 0), E_FAIL);
}

// A mistyped id would be counted under another button, or not at all.
TEST(ReportsUsage, IdsAreDistinctSevenDigitHexNumbers) {
  // The list is kept by hand: an id added to the reports is checked only once it is added here
  // too.
  const WCHAR* ids[] = {R::kMainWindowReady,       R::kAppDetailPageOpened,    R::kShareRowInstall,
                        R::kMySharesPageShown,     R::kSharePageShown,         R::kShareWindowOpened,
                        R::kSystemRowInstall,      R::kSystemRowRunApp,        R::kSystemRowAppDetail,
                        R::kClearDynamicConfirmed, R::kDynamicRowDeleted,      R::kClearSharesConfirmed,
                        R::kShareRowDeleted,       R::kClearMySharesConfirmed, R::kMyShareRowDeleted,
                        R::kClearSystemConfirmed,  R::kSystemRowDeleted,       R::kFriendPageOpened};
  std::set<std::u16string> seen;
  for (const WCHAR* id : ids) {
    const std::u16string text = id;
    // Nine characters are the prefix and seven digits, as in 0x8001d07.
    EXPECT_EQ(text.size(), 9u) << Util::Convert::Utf16ToUtf8(text);
    EXPECT_EQ(text.substr(0, 2), u"0x");
    // The search starts after the prefix, as x is no hex digit. Only lower case passes, so the
    // same number cannot appear in two spellings and slip past the set below.
    EXPECT_EQ(text.find_first_not_of(u"0123456789abcdef", 2), std::u16string::npos);
    // insert reports false when the text is already in the set.
    EXPECT_TRUE(seen.insert(text).second) << "twice: " << Util::Convert::Utf16ToUtf8(text);
  }
}

}  // namespace
