// Friends' names and pictures: the head picture files with their fallbacks,
// the display-name fallbacks, and which picture the avatar shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <zelvo/groundwork/KVRunLoop.h>

#include "ModelTestSupport.h"
#include "model/FriendAvatar.h"
#include "model/FriendDetails.h"
#include "model/MyShareMsg.h"
#include "model/ShareMsg.h"
#include "support/TestRoot.h"

namespace {

using namespace model_test;
using FriendAvatar::HeadPictureSize;
using FriendAvatar::NameFallback;

// Checks how FriendAvatar turns a friend id into a name and a picture, using real files in a
// temporary root and friend records held by the fake data center. The fixture prepares both; a
// test then adds friends, runs CompleteFriendEntry on an empty FriendEntry and reads the result
// from the entry or from the RecordingImage behind its avatar. Looks at head picture files are
// shared within a run-loop turn, so a test that changes a file must turn the loop before the
// change counts.
std::u16string Wide(const std::string& utf8) {
  return CKVStringW::FromUtf8(utf8).Str();
}

class ModelFriendAvatar : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before an avatar is made: Recorded() casts without a check, so an image from
    // another factory would be misread as a RecordingImage.
    UseRecordingImages();
    setFriend = DataCenterFake<FakeSetFriendFn>("FakeSetFriend");
    setPicture = DataCenterFake<FakeSetPictureFn>("FakeSetPicture");
    ASSERT_TRUE(setFriend && setPicture);
    DataCenterFake<FakeResetFriendsFn>("FakeResetFriends")();
    std::filesystem::create_directories(Head());
    for (const char* name : {"1.png", "1_16.bmp", "1_100.gif", "4.png", "4_16.bmp", "4_100.gif", "42.png"})
      std::ofstream(Head() / name) << name;
  }

  std::filesystem::path Head() const { return root.Path() / "Data" / "Head"; }
  std::u16string HeadFile(const std::string& name) const { return FriendAvatar::HeadFolder() + Wide(name); }
  void AddFriend(DWORD id, DWORD key, const std::string& nickname, WORD head, const std::string& givenName) {
    setFriend(id, FriendRecord(key, nickname, head, givenName).data());
  }

  TestRoot root;
  // Declared after root because its value comes from root.Bin(); it is also destroyed first, which
  // restores the variable before root goes.
  ScopedEnvironment binPath{"ZelvoBinPath", root.Bin().string()};
  FakeSetFriendFn setFriend = nullptr;
  FakeSetPictureFn setPicture = nullptr;
};

TEST_F(ModelFriendAvatar, HeadFolderIsBesideTheBinFolder) {
  std::u16string want = Wide(root.Path().string() + "/Data/Head/");
  std::replace(want.begin(), want.end(), u'/', u'\\');
  EXPECT_EQ(FriendAvatar::HeadFolder(), want);
}

TEST_F(ModelFriendAvatar, HeadPictureFilesAndFallbacks) {
  struct Case {
    WORD number;
    HeadPictureSize size;
    std::string file;
  };
  // A file's number is the head number plus one, so 3 gives 4.png. A missing file falls back to
  // picture 1 of the same size: 41 asked small wants 42_16.bmp and gets 1_16.bmp.
  const Case cases[] = {
      {0, HeadPictureSize::Normal, "1.png"},
      {41, HeadPictureSize::Normal, "42.png"},
      {3, HeadPictureSize::Normal, "4.png"},
      {3, HeadPictureSize::Small, "4_16.bmp"},
      {3, HeadPictureSize::Large, "4_100.gif"},
      {41, HeadPictureSize::Small, "1_16.bmp"},  // 42_16.bmp is missing
      {41, HeadPictureSize::Large, "1_100.gif"},
      {7, HeadPictureSize::Normal, "1.png"},
      {65535, HeadPictureSize::Normal, "1.png"},  // file 65536, past the 16-bit number
  };
  for (const Case& c : cases)
    EXPECT_EQ(FriendAvatar::HeadPicturePath(c.number, c.size), HeadFile(c.file)) << c.number << " " << c.file;

  // The rows of one turn share one look at each file: a head picture added
  // counts from the next turn.
  std::ofstream(Head() / "8.png") << "8.png";
  // The row for 7 in the table already looked for 8.png in this turn, and that answer still holds.
  EXPECT_EQ(FriendAvatar::HeadPicturePath(7, HeadPictureSize::Normal), HeadFile("1.png"));
  KVRunLoop::Instance().RunOnce(0);
  EXPECT_EQ(FriendAvatar::HeadPicturePath(7, HeadPictureSize::Normal), HeadFile("8.png"));

  // With the fallback missing too, its name is still given; loading it fails.
  std::filesystem::remove(Head() / "1.png");
  KVRunLoop::Instance().RunOnce(0);
  EXPECT_EQ(FriendAvatar::HeadPicturePath(8, HeadPictureSize::Normal), HeadFile("1.png"));
}

TEST_F(ModelFriendAvatar, DisplayNames) {
  AddFriend(1, 11, "Bob", 0, "   ");
  AddFriend(2, 12, "Bob", 0, "  Robert \t");
  AddFriend(3, 13, "  ", 0, "");
  // The nickname fills its 100 bytes and the given name runs from byte 132 to the record's end, so
  // neither has a terminator and only the field sizes stop the reading.
  AddFriend(4, 14, std::string(100, 'n'), 0, std::string(kFriendDetailsSize - 132, 'g'));
  struct Case {
    const char* name;
    DWORD friendId;
    NameFallback fallback;
    std::u16string want;
    DWORD detailWord;
  };
  // A trimmed given name wins, then the nickname, then the id in the form the fallback asks for.
  // Friend 1's blank given name leaves Bob, and friend 3, blank in both, becomes 3 or (3). The
  // largest id must print unsigned.
  const std::vector<Case> cases = {
      {"given name of spaces", 1, NameFallback::Number, u"Bob", 11},
      {"given name trimmed", 2, NameFallback::Number, u"Robert", 12},
      {"no names, my share", 3, NameFallback::NumberInBrackets, u"(3)", 13},
      {"no names, share", 3, NameFallback::Number, u"3", 13},
      {"unknown, my share", 12345, NameFallback::NumberInBrackets, u"(12345)", 0},
      {"unknown, share", 12345, NameFallback::Number, u"12345", 0},
      {"largest id", 0xFFFFFFFFu, NameFallback::NumberInBrackets, u"(4294967295)", 0},
      {"given name to the record's end", 4, NameFallback::Number,
       std::u16string(kFriendDetailsSize - 132, u'g'), 14},
  };
  for (const Case& c : cases) {
    FriendEntry entry(c.friendId, u"", 0, u"", u"");
    FriendAvatar::CompleteFriendEntry(entry, c.fallback);
    EXPECT_EQ(entry.DisplayName(), c.want) << c.name;
    EXPECT_EQ(entry.FriendDetailWord(), c.detailWord) << c.name;
  }
}

TEST_F(ModelFriendAvatar, NicknameFillingItsFieldEndsAtTheField) {
  // The head number starts right behind the nickname, with 0x02 at byte 106 and 0x01 at 107.
  // Neither is zero, so a nickname read too far would grow longer, and swapped bytes would give
  // 0x0201.
  std::array<BYTE, kFriendDetailsSize> record = FriendRecord(9, std::string(100, 'n'), 0x0102, "");
  const FriendDetails details = FriendDetails::FromRecord(record.data());
  EXPECT_EQ(details.Nickname(), std::u16string(100, u'n'));
  EXPECT_EQ(details.HeadNumber(), 0x0102);
  EXPECT_EQ(details.FriendKey(), 9u);
}

TEST_F(ModelFriendAvatar, AvatarPicture) {
  const BYTE own[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  AddFriend(1, 101, "with picture", 3, "");
  // Pictures are filed under the friend's key, 101, and not under the friend id, 1.
  setPicture(101, own, sizeof own);
  AddFriend(2, 102, "empty picture", 3, "");
  setPicture(102, nullptr, 0);
  AddFriend(3, 103, "no picture", 41, "");

  struct Case {
    const char* name;
    DWORD friendId;
    std::vector<BYTE> bytes;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"own picture", 1, {own, own + sizeof own}, ""},
      {"own picture of no bytes", 2, {}, "4.png"},
      {"no own picture", 3, {}, "42.png"},
      {"unknown friend", 77, {}, "1.png"},
  };
  for (const Case& c : cases) {
    FriendEntry entry(c.friendId, u"", 0, u"", u"");
    FriendAvatar::CompleteFriendEntry(entry, NameFallback::Number);
    ASSERT_NE(entry.Avatar(), nullptr) << c.name;
    const RecordingImage* image = Recorded(entry.Avatar());
    EXPECT_EQ(image->bytes, c.bytes) << c.name;
    EXPECT_EQ(image->file, c.file.empty() ? u"" : HeadFile(c.file)) << c.name;
    EXPECT_EQ(image->drawMode, 1u) << c.name;
    EXPECT_EQ(image->drawQuality, 3u) << c.name;
  }

  // Friend id 0 gets no avatar at all, whereas the unknown id 77 above still gets picture 1.
  FriendEntry nobody(0, u"", 0, u"", u"");
  FriendAvatar::CompleteFriendEntry(nobody, NameFallback::Number);
  EXPECT_EQ(nobody.Avatar(), nullptr);
}

TEST_F(ModelFriendAvatar, CompletingAgainReplacesTheAvatar) {
  AddFriend(1, 101, "Ann", 0, "");
  FriendEntry entry(1, u"", 0, u"", u"");
  FriendAvatar::CompleteFriendEntry(entry, NameFallback::Number);
  // Holds a reference to the first avatar; if it were freed, the second could get the same address
  // and the comparison would mean nothing.
  ComPtr<IGFElement> first(entry.Avatar());
  FriendAvatar::CompleteFriendEntry(entry, NameFallback::Number);
  EXPECT_NE(entry.Avatar(), first.Get());
  EXPECT_EQ(entry.DisplayName(), u"Ann");
}

TEST_F(ModelFriendAvatar, RecordsUseTheirKindsNameFallback) {
  // The two groups differ only in record type, so the brackets in the second name come from
  // MyShareMsg's choice of fallback.
  Group<ShareItemRecord> shares(ShareMsgBase::kShareWithOwnPicture, 300, 1);
  shares.items[0].friendId = 12345;
  Put(shares.items[0].pictureUrl, "http://p/");
  ShareMsg share;
  ASSERT_TRUE(share.Build(shares.Get()));
  EXPECT_EQ(share.FriendEntries().front()->DisplayName(), u"12345");

  Group<MyShareItemRecord> mine(ShareMsgBase::kShareWithOwnPicture, 300, 1);
  mine.items[0].friendId = 12345;
  Put(mine.items[0].pictureUrl, "http://p/");
  MyShareMsg myShare;
  ASSERT_TRUE(myShare.Build(mine.Get()));
  EXPECT_EQ(myShare.FriendEntries().front()->DisplayName(), u"(12345)");
  EXPECT_EQ(Recorded(myShare.FriendEntries().front()->Avatar())->file, HeadFile("1.png"));
}

}  // namespace
