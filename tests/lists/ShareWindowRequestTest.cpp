// The share window request: its bytes, the parameter's decoding and every cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <memory>
#include <vector>

#include "lists/ShareWindowRequest.h"
#include "model/MyShareMsg.h"
#include "model/ShareMsg.h"

namespace {

// Takes the length from parameterLength, so the bytes need not end in a zero.
std::string Parameter(const ShareWindowRequest& r) {
  return std::string(reinterpret_cast<const char*>(r.parameter), r.parameterLength);
}

TEST(ShareWindowRequest, StartsAsTheProductDefines) {
  ShareWindowRequest request;
  EXPECT_EQ(request.appId, 0xFFFFFFFFu);
  EXPECT_EQ(request.parameterLength, 0u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&request);
  // Starts at 4 to step over appId, whose four bytes are all FF. Every byte after it must be zero,
  // and the ASSERT stops at the first that is not.
  for (std::size_t i = 4; i < sizeof request; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(ShareWindowRequest, DecodesTheParameter) {
  struct Case {
    const char16_t* parameter;
    std::string bytes;
  };
  // "+" becomes a space, and "%" with two hex digits of either case becomes that byte, so a%3Db+c
  // gives "a=b c". An escape that is cut short or not hex stays as written. Three escapes in a row
  // can form one UTF-8 character.
  const Case cases[] = {
      {u"a%3Db+c", "a=b c"},
      {u"a%3db", "a=b"},
      {u"end%", "end%"},
      {u"%4", "%4"},
      {u"%zz", "%zz"},
      {u"%E4%B8%AD", "\xE4\xB8\xAD"},
      {u"中", "\xE4\xB8\xAD"},  // raw characters go as their UTF-8 bytes
      {u"é+%41", "\xC3\xA9 A"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    ShareWindowRequest request;
    SetRequestParameter(request, c.parameter);
    EXPECT_EQ(Parameter(request), c.bytes);
  }
}

TEST(ShareWindowRequest, CutsFallOnCharacterBoundaries) {
  ShareWindowRequest request;
  SetRequestParameter(request, std::u16string(300, u'x'));
  EXPECT_EQ(request.parameterLength, 240u);

  // 239 bytes, then a three-byte character that does not fit whole.
  SetRequestParameter(request, std::u16string(239, u'x') + u"中");
  // The request still holds the 240 bytes of the call before, so this also shows that a shorter
  // parameter resets the length.
  EXPECT_EQ(request.parameterLength, 239u);

  SetRequestText(request.words, sizeof request.words, std::u16string(200, u'w'));
  EXPECT_EQ(std::strlen(request.words), 150u);
  // 149 bytes and a two-byte character: the character would end at byte 151.
  SetRequestText(request.words, sizeof request.words, std::u16string(149, u'w') + u"é");
  // The field held 150 bytes a moment ago. A length of 149 shows that the new text is ended
  // properly and nothing of the old one shows behind it.
  EXPECT_EQ(std::strlen(request.words), 149u);
  SetRequestText(request.appName, sizeof request.appName, u"中文应用名字很长很长很长很长很长很长很长很长很长很长很长");
  // Each character of this name takes three bytes, so a length that is not a multiple of 3 would
  // mean a split character.
  EXPECT_EQ(std::strlen(request.appName) % 3, 0u) << "whole characters only";
  EXPECT_LE(std::strlen(request.appName), 60u);
}

TEST(ShareWindowRequest, WithoutTheShareManagerNothingHappens) {
  ShareWindowRequest request;
  ShowShareWindow(request, nullptr);  // no sharedesk library here: dropped
  SUCCEED();
}

}  // namespace

namespace {

struct RequestItem {
  std::string words, param;
};

// A share group of the item layout Item with the given kind-2 texts.
template <class Record, class Item>
std::unique_ptr<Record> MakeRecord(DWORD kind, std::vector<RequestItem> items, const std::string& picture = "",
                                   const std::string& name = "", const std::string& description = "") {
  std::vector<Item> records(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Each item is one second later than the one before, so the last one given is the newest. Both
    // row tests expect the texts of that item.
    records[i].time = 1700000000 + static_cast<DWORD>(i);
    records[i].friendId = 300101;
    // snprintf cuts an overlong text to the field and keeps room for the closing zero, so tests
    // may pass texts longer than the record can hold.
    std::snprintf(records[i].words, sizeof records[i].words, "%s", items[i].words.c_str());
    std::snprintf(records[i].shareParam, sizeof records[i].shareParam, "%s", items[i].param.c_str());
    std::snprintf(records[i].pictureUrl, sizeof records[i].pictureUrl, "%s", picture.c_str());
    std::snprintf(records[i].appName, sizeof records[i].appName, "%s", name.c_str());
    std::snprintf(records[i].description, sizeof records[i].description, "%s", description.c_str());
  }
  MsgGroupRecord group{};
  group.word1 = kind;
  group.word2 = 2004;
  group.itemCount = static_cast<DWORD>(records.size());
  // The group only points into records, which ends with this function. The tests read the record
  // afterwards, so Build has to copy what it keeps.
  group.items = records.data();
  auto record = std::make_unique<Record>();
  // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(record->Build(&group));
  return record;
}

// Repeats whole strings, which the count constructor of std::string cannot do for a character of
// several bytes.
std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(ShareWindowRequest, MyShareRowSendsItsLastFriendsShareWithItsCuts) {
  // Kind 1: app, kind and the last friend's parameter; the words stay zero.
  auto plain = MakeRecord<MyShareMsg, MyShareItemRecord>(1, {{"first", "x=1"}, {"hello", "a%3Db+c"}});
  ShareWindowRequest one = MakeShareRequest(*plain, *plain->FriendEntries().back(), kMyShareRowCuts);
  EXPECT_EQ(one.appId, 2004u);
  EXPECT_EQ(one.shareKind, 1);
  EXPECT_EQ(Parameter(one), "a=b c");
  EXPECT_EQ(one.parameterLength, 5u);
  EXPECT_EQ(one.words[0], 0);
  EXPECT_EQ(one.pictureUrl[0], 0);

  // Kind 2: every text cut to its limit, the description inside a character.
  auto own = MakeRecord<MyShareMsg, MyShareItemRecord>(2, {{std::string(200, 'w'), std::string(300, 'p')}},
                                                       "http://127.0.0.1/" + std::string(150, 'u'),
                                                       Repeat("中", 30), "a" + Repeat("中", 40));
  // The words drop from 200 bytes to 149 and the picture from 167 to 99. The name has 90 bytes and
  // keeps 60, exactly 20 characters. The description has 121 bytes: "a" and 38 characters make
  // 115, and the next character would need 118.
  ShareWindowRequest two = MakeShareRequest(*own, *own->FriendEntries().back(), kMyShareRowCuts);
  EXPECT_EQ(two.shareKind, 2);
  EXPECT_EQ(std::strlen(two.words), 149u);
  EXPECT_EQ(std::strlen(two.pictureUrl), 99u);
  EXPECT_EQ(std::string(two.appName), Repeat("中", 20));
  EXPECT_EQ(std::string(two.description), "a" + Repeat("中", 38)) << "117 bytes would end inside a character";
  // The parameter ends before its field's last byte, which stays its zero.
  EXPECT_EQ(two.parameterLength, 239u);
  EXPECT_EQ(Parameter(two), std::string(239, 'p'));
  EXPECT_EQ(two.parameter[239], 0);
}

TEST(ShareWindowRequest, ShareRowSendsItsFirstFriendsWordsWhateverTheKind) {
  auto share = MakeRecord<ShareMsg, ShareItemRecord>(1, {{"older", ""}, {std::string(200, 'w'), std::string(300, 'p')}});
  // Unlike a MyShare row, a share row sends the words for kind 1 too. The same overlong texts come
  // out one byte longer here, 150 and 240 instead of 149 and 239, so the two sets of cuts are not
  // interchangeable.
  ShareWindowRequest request = MakeShareRequest(*share, *share->FriendEntries().front(), kShareRowCuts);
  EXPECT_EQ(request.shareKind, 1);
  EXPECT_EQ(std::strlen(request.words), 150u);
  EXPECT_EQ(request.parameterLength, 240u);
}

}  // namespace
