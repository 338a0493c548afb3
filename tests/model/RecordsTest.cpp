// Building message records from the store's records: what is copied, how texts
// are read from their fields, which groups are refused, the entry limits and
// orders, and when the platform is asked to fetch an app's details.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <zelvo/groundwork/KVRunLoop.h>

#include "ModelTestSupport.h"
#include "model/AppInfo.h"
#include "model/DynamicMsg.h"
#include "model/MyShareMsg.h"
#include "model/ShareMsg.h"
#include "model/SystemMsg.h"

namespace {

using namespace model_test;

// Builds system, dynamic, share and my-share messages from records filled in memory, then checks
// the copied fields, the entries kept and the calls made to the platform. The engine's clock
// stands at kNow, so a time text follows from how far a record's time lies before it. The test
// host answers app details from a table and journals the calls. Its answers hold for one run-loop
// turn, so a test that changes the table after a reading must turn the loop before the next one.
constexpr DWORD kNow = 1'000'000;
// The app the records are about. It differs from DetailsHost::kAppId, which is 5, so a journal
// line shows the caller and the app asked about apart.
constexpr DWORD kApp = 300;

class ModelRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTimeTexts();
    EngineFake<FakeSetNowFn>("FakeSetNow")(kNow);
    DataCenterFake<FakeResetFriendsFn>("FakeResetFriends")();
  }
  // As a member it is constructed before SetUp and destroyed after the test body, so the app is
  // started for the whole test.
  DetailsHost host;
};

TEST_F(ModelRecords, SystemMessageCopiesItsRecord) {
  host.Set(kApp, u"name", u"Chess");
  SystemMsgRecord r{};
  r.msgId = 77;
  r.time = kNow - 120;
  // The title loses its line breaks while the body keeps them, and the link loses the blanks
  // around it.
  Put(r.title, "Hello\r\nthere");
  Put(r.body, "line one\nline two");
  Put(r.pictureUrl, "http://pictures/1.png");
  Put(r.linkUrl, "  http://link/  \t");
  r.appId = kApp;
  Put(r.launchParam, "a=1&b=2");
  r.subKind = 3;
  r.actionKind = 2;

  SystemMsg msg;
  ASSERT_TRUE(msg.Build(&r));
  EXPECT_EQ(msg.MsgId(), 77u);
  EXPECT_EQ(msg.Kind(), RecordKind::System);
  EXPECT_EQ(msg.Title(), u"Hellothere");
  EXPECT_EQ(msg.Body(), u"line one\nline two");
  EXPECT_EQ(msg.Time(), kNow - 120);
  EXPECT_EQ(msg.TimeText(), u"2m");
  EXPECT_EQ(msg.PictureUrl(), u"http://pictures/1.png");
  EXPECT_EQ(msg.PicturePath(), u"");
  EXPECT_EQ(msg.LinkUrl(), u"http://link/");
  EXPECT_EQ(msg.AppId(), kApp);
  EXPECT_EQ(msg.AppName(), u"Chess");
  EXPECT_EQ(msg.LaunchParam(), u"a=1&b=2");
  EXPECT_EQ(msg.SubKind(), 3u);
  EXPECT_EQ(msg.ActionKind(), 2u);
}

TEST_F(ModelRecords, SystemMessageWithoutPictureOrLinkAndNothingToBuild) {
  SystemMsgRecord r{};
  r.subKind = 1;
  r.actionKind = 1;
  SystemMsg msg;
  ASSERT_TRUE(msg.Build(&r));
  EXPECT_EQ(msg.PictureUrl(), u"");
  EXPECT_EQ(msg.PicturePath(), u"");
  EXPECT_EQ(msg.LinkUrl(), u"");
  EXPECT_EQ(msg.AppIconPath(), u"");

  // A refused build leaves both kinds at 1, the values a new message starts with.
  SystemMsg nothing;
  EXPECT_FALSE(nothing.Build(nullptr));
  EXPECT_EQ(nothing.SubKind(), 1u);
  EXPECT_EQ(nothing.ActionKind(), 1u);
}

// Texts as the store may leave them in a field: each is read to its first zero
// byte or to the field's end, never into the next field.
TEST_F(ModelRecords, TextFieldsAreReadWithinTheirBounds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string want;
  };
  // A broken sequence becomes one U+FFFD and the reading goes on: the two bytes left of a
  // three-byte character give a single mark, not two. The literal "a\xFF" is split from "b"
  // because b is a hex digit and would otherwise join the escape.
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"UTF-8", "\xE4\xBD\xA0\xE5\xA5\xBD", u"\u4F60\u597D"},
      {"invalid UTF-8",
       "a\xFF"
       "b",
       u"a\uFFFD"
       "b"},
      {"text cut inside a character", "ab\xE4\xBD", u"ab\uFFFD"},
      {"plain text with one character past ASCII in it",
       "Notice caf\xC3\xA9"
       " open",
       u"Notice caf\u00E9 open"},
      {"field full, no terminator", std::string(240, 'x'), std::u16string(240, u'x')},
  };
  for (const Case& c : cases) {
    SystemMsgRecord r{};
    Put(r.title, c.bytes);
    Put(r.body, "BODY");  // right after the title field
    SystemMsg msg;
    ASSERT_TRUE(msg.Build(&r));
    EXPECT_EQ(msg.Title(), c.want) << c.name;
  }

  // The last field of an item, filled to the end of the item.
  Group<DynamicItemRecord> group(kApp, 0, 2);
  Put(group.items[0].pushParam, std::string(600, 'p'));
  // Puts two 'q' bytes here, so a push parameter read on into this field would grow longer instead
  // of meeting a zero.
  group.items[0].state = 0x7171;
  DynamicMsg dynamic;
  ASSERT_TRUE(dynamic.Build(group.Get()));
  // Entries come out in reverse group order, so item 0 is at the back.
  EXPECT_EQ(dynamic.Entries().back()->PushParam(), std::u16string(600, u'p'));
}

TEST_F(ModelRecords, GroupsWithoutItemsBuildNothing) {
  const std::vector<
      std::pair<const char*, std::function<std::unique_ptr<MsgBase>(const MsgGroupRecord*, bool*)>>>
      builders = {
          {"dynamic",
           [](const MsgGroupRecord* g, bool* built) {
             auto m = std::make_unique<DynamicMsg>();
             *built = m->Build(g);
             return m;
           }},
          {"share",
           [](const MsgGroupRecord* g, bool* built) {
             auto m = std::make_unique<ShareMsg>();
             *built = m->Build(g);
             return m;
           }},
          {"my share",
           [](const MsgGroupRecord* g, bool* built) {
             auto m = std::make_unique<MyShareMsg>();
             *built = m->Build(g);
             return m;
           }},
      };
  ShareItemRecord someItem{};
  // The two records test the conditions apart: this one has an item array but a count of 0, the
  // other a count of 3 but no array. With a count of 0 no builder may read the item, whose type
  // fits only one of them.
  MsgGroupRecord noItems{};
  noItems.items = &someItem;
  MsgGroupRecord nullItems{};
  nullItems.itemCount = 3;
  for (const auto& [name, build] : builders) {
    bool built = true;
    build(nullptr, &built);
    EXPECT_FALSE(built) << name << ": no group";
    build(&noItems, &built);
    EXPECT_FALSE(built) << name << ": 0 items";
    build(&nullItems, &built);
    EXPECT_FALSE(built) << name << ": null item array";
  }
  // A group is refused before its app is asked about, so bad input costs no platform call.
  EXPECT_TRUE(host.Calls("QueryAppInfo").empty());
}

// Items are told apart by their times, 1 for the first item of the group.
template <class Entries>
std::vector<DWORD> Times(const Entries& entries) {
  std::vector<DWORD> times;
  for (const auto& e : entries) times.push_back(e->Time());
  return times;
}

TEST_F(ModelRecords, EntryLimitsAndOrders) {
  // One item more than the limit of 11. A share message puts the last item of the group first and
  // drops what is left over at the far end, so times 12 down to 2 stay and 1 goes.
  Group<ShareItemRecord> shares(ShareMsgBase::kShareOfApp, kApp, 12);
  for (DWORD i = 0; i < 12; ++i) shares.items[i].time = i + 1;
  ShareMsg share;
  ASSERT_TRUE(share.Build(shares.Get()));
  EXPECT_EQ(share.EntryLimit(), 11u);
  EXPECT_EQ(Times(share.FriendEntries()), (std::vector<DWORD>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));

  // My-share messages keep the group's own order and take the first 8, so here the ninth item,
  // with time 9, is the one dropped.
  Group<MyShareItemRecord> myShares(ShareMsgBase::kShareOfApp, kApp, 9);
  for (DWORD i = 0; i < 9; ++i) myShares.items[i].time = i + 1;
  MyShareMsg myShare;
  ASSERT_TRUE(myShare.Build(myShares.Get()));
  EXPECT_EQ(myShare.EntryLimit(), 8u);
  EXPECT_EQ(Times(myShare.FriendEntries()), (std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Dynamic entries carry time texts only: the times are a second apart
  // from a minute ago.
  Group<DynamicItemRecord> dynamics(kApp, 4, 5);
  for (DWORD i = 0; i < 5; ++i) {
    // Item 0 is five minutes old and item 4 one minute. With a limit of 3, reversed, the entries
    // are e, d and c at 1m, 2m and 3m.
    dynamics.items[i].time = kNow - 60 * (5 - i);
    Put(dynamics.items[i].text, std::string(1, static_cast<char>('a' + i)));
  }
  DynamicMsg dynamic;
  ASSERT_TRUE(dynamic.Build(dynamics.Get()));
  EXPECT_EQ(dynamic.EntryLimit(), 3u);
  ASSERT_EQ(dynamic.Entries().size(), 3u);
  EXPECT_EQ(dynamic.Entries()[0]->Text(), u"e");
  EXPECT_EQ(dynamic.Entries()[0]->TimeText(), u"1m");
  EXPECT_EQ(dynamic.Entries()[1]->Text(), u"d");
  EXPECT_EQ(dynamic.Entries()[2]->Text(), u"c");
  EXPECT_EQ(dynamic.Entries()[2]->TimeText(), u"3m");

  // Entries added one by one keep the same limits.
  for (DWORD t = 100; t < 120; ++t) {
    // The two kinds treat a full list differently. The share message takes the newcomer at the
    // front and still holds 11, so 119 ends up first; the my-share message, already at 8, keeps
    // its old entries and lets the newcomer go.
    share.AddEntry(std::make_unique<FriendEntry>(1, u"", t, u"", u""));
    myShare.AddEntry(std::make_unique<FriendEntry>(1, u"", t, u"", u""));
  }
  EXPECT_EQ(share.FriendEntries().size(), 11u);
  EXPECT_EQ(share.FriendEntries().front()->Time(), 119u);
  EXPECT_EQ(Times(myShare.FriendEntries()), (std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ModelRecords, DynamicMessageCopiesItsGroup) {
  // The meaning of the two words depends on the group: here the first is the app and the second
  // the unread count, while share groups carry the share kind first and the app second.
  Group<DynamicItemRecord> group(kApp, 7, 1);
  group.items[0].time = kNow - 10;
  Put(group.items[0].text, "a\r\nb");
  Put(group.items[0].pushParam, "open=3");
  group.items[0].state = 1;
  DynamicMsg msg;
  ASSERT_TRUE(msg.Build(group.Get()));
  EXPECT_EQ(msg.Kind(), RecordKind::Dynamic);
  EXPECT_EQ(msg.MsgId(), 0u);
  EXPECT_EQ(msg.AppId(), kApp);
  EXPECT_EQ(msg.UnreadCount(), 7u);
  ASSERT_EQ(msg.Entries().size(), 1u);
  EXPECT_EQ(msg.Entries()[0]->Text(), u"ab");
  EXPECT_EQ(msg.Entries()[0]->TimeText(), u"10s");
  EXPECT_EQ(msg.Entries()[0]->PushParam(), u"open=3");
  EXPECT_EQ(msg.Entries()[0]->State(), 1);
  msg.SetUnreadCount(2);
  EXPECT_EQ(msg.UnreadCount(), 2u);
}

// A message built for a row that may never be shown reads each of the app's
// details at its first ask, once: the name and the large icon together, the
// small icon alone.
TEST_F(ModelRecords, DynamicMessageBuiltForLaterReadsEachDetailAtItsFirstAsk) {
  TempDir icons;
  const std::u16string small = CKVStringW::FromUtf8(icons.Write("app16.png", "png")).Str();
  const std::u16string large = CKVStringW::FromUtf8(icons.Write("app48.png", "png")).Str();
  host.Set(kApp, u"name", u"Chess");
  host.Set(kApp, u"logo_16_url", small);
  host.Set(kApp, u"logo_48_url", large);
  Group<DynamicItemRecord> group(kApp, 1, 1);
  struct FirstAsk {
    const char* name;
    std::function<void(const DynamicMsg&)> ask;
    std::size_t calls;
  };
  // The count is what the first ask costs: the name and the large icon are read together, so
  // asking for either makes 2 calls, and the small icon makes 1. Whichever comes first, the total
  // after all three asks is 3.
  const FirstAsk firstAsks[] = {
      {"name", [](const DynamicMsg& m) { m.AppName(); }, 2},
      {"large icon", [](const DynamicMsg& m) { m.LargeIconPath(); }, 2},
      {"small icon", [](const DynamicMsg& m) { m.SmallIconPath(); }, 1},
  };
  for (const FirstAsk& first : firstAsks) {
    // Ends the turn, so the answers given for the previous row are forgotten. Without it the later
    // rows would be served from them and count no calls. The journal is not cleared, hence the
    // comparison with the count before.
    KVRunLoop::Instance().RunOnce(0);
    const std::size_t before = host.Calls("QueryAppInfo").size();
    DynamicMsg msg;
    ASSERT_TRUE(msg.Build(group.Get(), DynamicMsg::AppDetails::WhenAsked));
    EXPECT_EQ(host.Calls("QueryAppInfo").size(), before) << first.name;
    first.ask(msg);
    EXPECT_EQ(host.Calls("QueryAppInfo").size(), before + first.calls) << first.name;
    EXPECT_EQ(msg.AppName(), u"Chess") << first.name;
    EXPECT_EQ(msg.LargeIconPath(), large) << first.name;
    EXPECT_EQ(msg.SmallIconPath(), small) << first.name;
    EXPECT_EQ(host.Calls("QueryAppInfo").size(), before + 3) << first.name << ": each read once";
  }
  // Never built, never asked: the message center's own icons.
  const DynamicMsg bare;
  EXPECT_EQ(bare.LargeIconPath(), AppInfo::DefaultLargeIcon());
  EXPECT_EQ(bare.SmallIconPath(), AppInfo::DefaultSmallIcon());
}

// An icon the platform names is taken only when its file is there; a later
// reading that names a missing file keeps the icon taken before.
TEST_F(ModelRecords, DynamicMessageTakesTheIconsWhoseFilesAreThere) {
  TempDir icons;
  const std::u16string small = CKVStringW::FromUtf8(icons.Write("app16.png", "png")).Str();
  const std::u16string large = CKVStringW::FromUtf8(icons.Write("app48.png", "png")).Str();
  const std::u16string missing = CKVStringW::FromUtf8(icons.Path() + "/gone.png").Str();
  Group<DynamicItemRecord> group(kApp, 1, 1);
  DynamicMsg msg;
  struct Reading {
    bool namesThem;  // the platform names the icons there, or a missing file for both
    const std::u16string& small;
    const std::u16string& large;
  };
  const Reading readings[] = {{false, AppInfo::DefaultSmallIcon(), AppInfo::DefaultLargeIcon()},
                              {true, small, large},
                              {false, small, large}};
  for (std::size_t i = 0; i < std::size(readings); ++i) {
    const Reading& r = readings[i];
    KVRunLoop::Instance().RunOnce(0);
    host.Set(kApp, u"logo_16_url", r.namesThem ? small : missing);
    host.Set(kApp, u"logo_48_url", r.namesThem ? large : missing);
    // The same message goes through all readings, since only an object that took icons earlier can
    // keep them. Reading 0 finds no files and leaves the defaults, reading 1 takes the real icons,
    // and reading 2 must not fall back to the defaults.
    if (i == 0) {
      ASSERT_TRUE(msg.Build(group.Get()));
    } else {
      msg.CompleteAppDetails();
    }
    EXPECT_EQ(msg.SmallIconPath(), r.small) << "reading " << i;
    EXPECT_EQ(msg.LargeIconPath(), r.large) << "reading " << i;
  }
  EXPECT_EQ(host.Calls("QueryAppInfo").size(), 9u) << "name and both icons, each reading";
}

TEST_F(ModelRecords, ShareEntriesCopyTheirItemsAndMyShareShowsTheLatestTime) {
  Group<ShareItemRecord> shares(ShareMsgBase::kShareOfApp, kApp, 1);
  shares.items[0].friendId = 4242;
  shares.items[0].time = kNow - 7200;
  Put(shares.items[0].words, "try this");
  // The parameter stays percent-encoded, with %3D not turned into an equals sign.
  Put(shares.items[0].shareParam, "level%3D2");
  ShareMsg share;
  ASSERT_TRUE(share.Build(shares.Get()));
  EXPECT_EQ(share.Kind(), RecordKind::Share);
  EXPECT_EQ(share.AppId(), kApp);
  EXPECT_EQ(share.ShareKind(), 1u);
  const FriendEntry& entry = *share.FriendEntries().front();
  EXPECT_EQ(entry.FriendId(), 4242u);
  EXPECT_EQ(entry.ShareWords(), u"try this");
  EXPECT_EQ(entry.Time(), kNow - 7200);
  EXPECT_EQ(entry.TimeText(), u"2h");
  EXPECT_EQ(entry.ShareParam(), u"level%3D2");
  EXPECT_FALSE(entry.DisplayName().empty());

  Group<MyShareItemRecord> mine(ShareMsgBase::kShareOfApp, kApp, 3);
  // The latest is neither first nor last, so taking the item at either end would give 5m or 3m
  // instead of 1m.
  const DWORD minutesAgo[] = {5, 1, 3};  // the second item is the latest
  for (int i = 0; i < 3; ++i) mine.items[i].time = kNow - 60 * minutesAgo[i];
  MyShareMsg myShare;
  ASSERT_TRUE(myShare.Build(mine.Get()));
  EXPECT_EQ(myShare.Kind(), RecordKind::Share);
  EXPECT_EQ(myShare.LatestShareTimeText(), u"1m");

  // The latest time also counts for items past the entry limit.
  Group<MyShareItemRecord> many(ShareMsgBase::kShareOfApp, kApp, 10);
  for (int i = 0; i < 10; ++i) many.items[i].time = kNow - 3600;
  // The tenth item is past the limit of 8 and gets no entry, yet its 30 seconds beat the hour of
  // the others.
  many.items[9].time = kNow - 30;
  MyShareMsg manyShares;
  ASSERT_TRUE(manyShares.Build(many.Get()));
  EXPECT_EQ(manyShares.LatestShareTimeText(), u"30s");
}

TEST_F(ModelRecords, ShareWithItsOwnPictureTakesTheFirstItemsTexts) {
  Group<ShareItemRecord> group(ShareMsgBase::kShareWithOwnPicture, kApp, 2);
  Put(group.items[0].pictureUrl, "http://pictures/own.png");
  Put(group.items[0].appName, "Own name");
  Put(group.items[0].description, "Own words");
  Put(group.items[1].appName, "second");
  // Set only to show up if the name were taken from the platform; the second item's name does the
  // same for the wrong item.
  host.Set(kApp, u"name", u"Platform name");
  ShareMsg msg;
  ASSERT_TRUE(msg.Build(group.Get()));
  EXPECT_EQ(msg.PictureUrl(), u"http://pictures/own.png");
  EXPECT_EQ(msg.AppName(), u"Own name");
  EXPECT_EQ(msg.Description(), u"Own words");
  EXPECT_EQ(msg.AppIconPath(), AppInfo::DefaultLargeIcon());
  EXPECT_TRUE(host.Calls("QueryAppInfo").empty());
  EXPECT_TRUE(host.Calls("UpdateAppInfo").empty());
}

// Whether building asks the platform to fetch the app's details, by record
// kind, share kind and what the platform already knows.
TEST_F(ModelRecords, DetailRefreshIsRequestedWhenDetailsAreMissing) {
  TempDir icons;
  const std::string icon = icons.Write("app48.png", "png");
  struct Case {
    const char* name;
    bool myShare;
    DWORD shareKind;
    bool knowsName;
    bool knowsIcon;
    bool refresh;
  };
  // A share of kind 1 needs both name and icon, but a my-share of kind 1 needs only the name.
  // Without a picture, a share of kind 2 looks at the icon alone, while a my-share of kind 2 asks
  // for a refresh even with both known. Kind 3 asks for nothing in either.
  const Case cases[] = {
      {"share 1, nothing known", false, 1, false, false, true},
      {"share 1, name only", false, 1, true, false, true},
      {"share 1, icon only", false, 1, false, true, true},
      {"share 1, all known", false, 1, true, true, false},
      {"share 2 without picture, icon unknown", false, 2, true, false, true},
      {"share 2 without picture, icon known", false, 2, false, true, false},
      {"share 3", false, 3, false, false, false},
      {"my share 1, nothing known", true, 1, false, false, true},
      {"my share 1, name only", true, 1, true, false, false},
      {"my share 2 without picture, icon known", true, 2, true, true, true},
      {"my share 3", true, 3, false, false, false},
  };
  for (const Case& c : cases) {
    // Each case's host answers anew: the answers of one turn hold for its rest.
    KVRunLoop::Instance().RunOnce(0);
    host.details.clear();
    // Cleared so that the calls counted below belong to this case alone.
    host.host.Journal().Clear();
    if (c.knowsName) host.Set(kApp, u"name", u"Chess");
    if (c.knowsIcon) host.Set(kApp, u"logo_48_url", CKVStringW::FromUtf8(icon).Str());
    std::unique_ptr<ShareMsgBase> msg;
    bool built = false;
    if (c.myShare) {
      Group<MyShareItemRecord> group(c.shareKind, kApp, 1);
      msg = std::make_unique<MyShareMsg>();
      built = msg->Build(group.Get());
    } else {
      Group<ShareItemRecord> group(c.shareKind, kApp, 1);
      msg = std::make_unique<ShareMsg>();
      built = msg->Build(group.Get());
    }
    ASSERT_TRUE(built) << c.name;
    const std::vector<std::string> refreshes = host.Calls("UpdateAppInfo");
    EXPECT_EQ(refreshes.size(), c.refresh ? 1u : 0u) << c.name;
    if (!refreshes.empty()) {
      // The caller 5 is DetailsHost::kAppId, and 300 is kApp, the app whose details are wanted.
      EXPECT_EQ(refreshes[0], "wait UpdateAppInfo caller=5 u32:300") << c.name;
    }
    if (c.shareKind == 3) {
      EXPECT_TRUE(host.Calls("QueryAppInfo").empty()) << c.name;
    }
  }
}

TEST_F(ModelRecords, ShareOfAnAppThePlatformDoesNotKnow) {
  Group<ShareItemRecord> group(ShareMsgBase::kShareOfApp, kApp, 1);
  ShareMsg msg;
  ASSERT_TRUE(msg.Build(group.Get()));
  // The host does answer, but with a packet without fields. That leaves the name empty and the
  // icon at its default, and the build still succeeds after asking once for the details to be
  // fetched.
  EXPECT_EQ(msg.AppName(), u"");
  EXPECT_EQ(msg.AppIconPath(), AppInfo::DefaultLargeIcon());
  EXPECT_TRUE(msg.HasDefaultIcon());
  EXPECT_EQ(host.Calls("UpdateAppInfo").size(), 1u);
}

}  // namespace
