// The widget's share row: the sharer's name once the friend list changes, and
// what the row's parts show.
#include <gtest/gtest.h>

#include "WidgetStage.h"

namespace {

// Length is counted in characters, not UTF-16 units. "abc" plus the emoji is five units but four
// characters, so it stays whole; with a "d" after it there are five characters, and the cut falls
// behind the emoji's second unit. A name of exactly four characters gets no dots.
TEST(WidgetShareMsgItem, TheSharerIsCutToFourCharactersNeverInsideAPairOfUnits) {
  struct Case {
    std::u16string name;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"ZhangSan", u"Zhan... 分享"},
      {u"李小明先生好", u"李小明先... 分享"},
      {u"Emma", u"Emma 分享"},
      {u"", u" 分享"},
      {u"ab\U0001F600cd", u"ab\U0001F600c... 分享"},  // the emoji is one character
      {u"abc\U0001F600", u"abc\U0001F600 分享"},
      {u"abc\U0001F600d", u"abc\U0001F600... 分享"},
  };
  for (const Case& c : cases) EXPECT_EQ(WidgetShareMsgItem::SharedByText(c.name), c.shown);
}

// The same element is read after each notice, so the row must change its text in place. Notice (1,
// 0) leaves the plain number; (0x101, 1) rewrites it, and the seven digits of 1234567 are cut to
// "1234...".
TEST(WidgetShareMsgItem, AFriendListNoticeShowsTheShortenedSharerAndOtherNoticesChangeNothing) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 1234567);
    OpenWidget(stage);
    ASSERT_EQ(Widget()->ShareRows().size(), 1u);
    WidgetShareMsgItem& row = *Widget()->ShareRows()[0];
    ComPtr<IGFElement> sharer;
    row.Element()->FindChild(u"StaMsg", IIDOf<IGFElement>(), sharer.PutVoid());
    EXPECT_EQ(TextOf(sharer.Get()), u"1234567") << "an unknown friend is named by number";
    row.OnDataCenterNotice(1, 0);
    EXPECT_EQ(TextOf(sharer.Get()), u"1234567");
    row.OnDataCenterNotice(0x101, 1);
    EXPECT_EQ(TextOf(sharer.Get()), u"1234... 分享");
  });
}

// OnOpenApp is called directly on the row, with no sender. The unread count falling from one to
// zero shows that opening the share marks it read in the store.
TEST(WidgetShareMsgItem, OpeningAShareOfAnAppNotInstalledShowsItsDetailPageAndMarksTheShareRead) {
  ExpectInChild([] {
    AppStage stage;
    PostShare(stage, 2001, 10001);
    OpenWidget(stage);
    ASSERT_EQ(Widget()->ShareRows().size(), 1u);
    Widget()->ShareRows()[0]->OnOpenApp(nullptr);
    EXPECT_TRUE(stage.Reported("0x8001c12"));
    EXPECT_EQ(PushStore::PushGetAllUnreadShareMsgNum(), 0u);
  });
}

}  // namespace
