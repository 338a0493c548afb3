// The model on a platform with no libraries in its bin folder: no engine clock,
// no data center, no desktop helper. Each gives its documented default.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ModelTestSupport.h"
#include "host/DesktopHelper.h"
#include "model/FriendAvatar.h"
#include "model/MyShareMsg.h"
#include "model/RelativeTimeText.h"
#include "model/SystemMsg.h"

namespace {

using namespace model_test;

// Without a clock the current time is 0, and times 0, 1 and 1700000000 alike read as "now". A
// caller that passes its own now still gets a difference: 150 - 100 gives "50s".
TEST(ModelBarePlatform, WithoutEngineClockEverythingIsJustNow) {
  LoadTimeTexts();
  EXPECT_EQ(PlatformNow(), 0u);
  for (DWORD time : {0u, 1u, 1'700'000'000u}) EXPECT_EQ(RelativeTimeText(time), u"now") << time;
  EXPECT_EQ(RelativeTimeText(100, 150), u"50s") << "a given now is still used";

  SystemMsgRecord r{};
  r.time = 12345;
  SystemMsg msg;
  ASSERT_TRUE(msg.Build(&r));
  EXPECT_EQ(msg.TimeText(), u"now");
}

// The name falls back to the friend's id in brackets, the detail word to 0, and the picture to the
// normal-size one for head 0. The recording images let the test read which file the avatar asked
// for.
TEST(ModelBarePlatform, WithoutDataCenterFriendsGetTheirFallbacks) {
  UseRecordingImages();
  Group<MyShareItemRecord> group(ShareMsgBase::kShareOfApp, 300, 1);
  group.items[0].friendId = 12345;
  MyShareMsg msg;
  ASSERT_TRUE(msg.Build(group.Get()));
  const FriendEntry& entry = *msg.FriendEntries().front();
  EXPECT_EQ(entry.DisplayName(), u"(12345)");
  EXPECT_EQ(entry.FriendDetailWord(), 0u);
  ASSERT_NE(entry.Avatar(), nullptr);
  EXPECT_EQ(Recorded(entry.Avatar())->file,
            FriendAvatar::HeadPicturePath(0, FriendAvatar::HeadPictureSize::Normal));
}

// The first three calls find no library and must not make that failure permanent, since the same
// functions have to reach the library once the folder is set.
TEST(DesktopHelper, FailureValuesWithoutTheLibraryThenItsAnswers) {
  using namespace DesktopHelper;
  EXPECT_EQ(ZDMessageBox(1, "Clear?", "Messages", kStyleYesNoInformation), 0);
  EXPECT_EQ(ZDOfflineLogic(kOfflineCheckAction, 1, 0, 0), 0u);
  ZDDoPreInstallAnimation(300, "icon.png", 1, 2, 3, 4);

  // The library appears: the next calls load it and reach it.
  const std::string desk = FakesFolder("desk");
  ScopedEnvironment binPath("ZelvoBinPath", desk);
  auto answer = FakeFunction<FakeDeskAideAnswerFn>(desk + "/deskaide.so", "FakeDeskAideAnswer");
  auto calls = FakeFunction<FakeDeskAideCallsFn>(desk + "/deskaide.so", "FakeDeskAideLastCalls");
  ASSERT_TRUE(answer && calls);
  // Sets the values that the fake will return, first for the message box and then for the offline
  // call; the later answer(7, 0) replaces both.
  answer(kAnswerYes, 1);
  EXPECT_EQ(ZDMessageBox(0x1234, "Clear?", "Messages", kStyleYesNoInformation), kAnswerYes);
  EXPECT_EQ(ZDOfflineLogic(kOfflineCheckAction, 0x5678, 0, 0), 1u);
  ZDDoPreInstallAnimation(300, "icon.png", -1, 2, 30, 40);
  answer(7, 0);
  EXPECT_EQ(ZDMessageBox(0, "Again?", "", kStyleWarningOk), 7);
  EXPECT_EQ(ZDOfflineLogic(kOfflineCheckAction, 0, 0, 0), 0u);

  // The fake counts two box calls and one animation because the calls made before it was loaded
  // never reached it. Texts and arguments are those of the latest call, and -1 shows that
  // coordinates keep their sign.
  const FakeDeskAideCalls& c = *calls();
  EXPECT_EQ(c.boxCalls, 2);
  EXPECT_STREQ(c.boxText, "Again?");
  EXPECT_EQ(c.boxStyle, kStyleWarningOk);
  EXPECT_EQ(c.offlineCalls, 2);
  EXPECT_EQ(c.offlineArgs[0], 3u);
  EXPECT_EQ(c.offlineArgs[1], 0u);
  EXPECT_EQ(c.animationCalls, 1);
  EXPECT_EQ(c.animationApp, 300u);
  EXPECT_STREQ(c.animationIcon, "icon.png");
  EXPECT_EQ(c.animationRect[0], -1);
  EXPECT_EQ(c.animationRect[3], 40);
}

}  // namespace
