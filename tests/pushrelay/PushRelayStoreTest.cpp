// The store against a real SQLite file: the records it hands out byte for byte,
// their order and limits, read states, deletions, clearing, shielding, counts,
// the journal rows each change writes, and a damaged database.
#include "PushRelayStore.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <tuple>

#include "PushRelayProcess.h"
#include "PushRelayTestSupport.h"
#include "RecordText.h"

namespace {

using PushRelay::DynamicPost;
using PushRelay::GroupBox;
using PushRelay::GroupQuery;
using PushRelay::JournalEntry;
using PushRelay::PostOutcome;
using PushRelay::PushRelayStore;
using PushRelay::SharePost;
using PushRelay::SystemPost;
using PushRelayTest::HalfWordAt;
using PushRelayTest::TempRoot;
using PushRelayTest::TextAt;
using PushRelayTest::WordAt;
using PushRelayTest::ZeroFilledAfterText;

// Each test gets a new folder and so a new database: journal ids start at 1 and counts at 0. The
// helpers post messages whose texts are made from their times and turn the store's lists into
// plain vectors, so that tests can compare times and needn't release lists.
class PushRelayStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PushRelayStore::OpenResult opened = PushRelayStore::Open(root_.Data());
    ASSERT_TRUE(opened.store) << opened.error;
    store_ = std::move(opened.store);
  }

  // The helpers are public: the journal cases call them from their own lambdas.
 public:
  PushRelayStore& Store() { return *store_; }

  // Returns the new message's id, which read marks and deletions need together with the time.
  DWORD PostSystemAt(DWORD time, bool unread = true) {
    SystemPost post{.time = time, .title = "t" + std::to_string(time)};
    post.unread = unread;
    return Store().PostSystem(post).value();
  }
  // ASSERT_EQ needs a void function, and a fatal failure returns only from this helper; the
  // calling test runs on and fails in its own checks as well.
  void PostDynamicAt(DWORD appId, DWORD time, bool unread = true) {
    DynamicPost post{.appId = appId, .time = time, .text = "d" + std::to_string(time)};
    post.unread = unread;
    ASSERT_EQ(Store().PostDynamic(post), PostOutcome::Posted);
  }
  // The description matters for grouping only with the user's own shares of kind 2; elsewhere it
  // is just carried along. The friend id is 900 plus the time, so it differs between shares of
  // different times.
  void PostShareAt(bool mine, DWORD appId, DWORD shareKind, DWORD time, std::string description = "",
                   bool unread = true) {
    SharePost post{
        .mine = mine, .appId = appId, .shareKind = shareKind, .friendId = 900 + time, .time = time};
    post.words = "w" + std::to_string(time);
    post.description = std::move(description);
    post.unread = unread;
    ASSERT_EQ(Store().PostShare(post), PostOutcome::Posted);
  }

  // The lists as plain values, released at once.
  std::vector<SystemMsgRecord> Systems(DWORD limit = 0, bool unreadOnly = false) {
    // Starts as null because an empty result leaves the pointer untouched: the vector is then
    // built from an empty range and null goes to the release, which accepts it. The texts are
    // arrays inside the records, so the copies stay valid once the list is released.
    SystemMsgRecord* list = nullptr;
    DWORD n = Store().SystemList(limit, unreadOnly, &list);
    std::vector<SystemMsgRecord> records(list, list + n);
    EXPECT_TRUE(Store().FreeSystemList(list));
    return records;
  }
  // The header is a copy whose items pointer refers to a list that Groups has already released.
  // Tests may read its words but must take the items from itemTimes.
  struct Group {
    MsgGroupRecord header;
    std::vector<DWORD> itemTimes;
  };
  std::vector<Group> Groups(const GroupQuery& query) {
    MsgGroupRecord* list = nullptr;
    DWORD n = Store().GroupList(query, &list);
    // No groups must leave the caller's pointer as it was, here null.
    if (n == 0) {
      EXPECT_EQ(list, nullptr);
    }
    std::vector<Group> groups;
    for (DWORD g = 0; g < n; ++g) {
      Group group{list[g], {}};
      for (DWORD i = 0; i < list[g].itemCount; ++i) {
        // The three boxes have items of different sizes and layouts, so the accessor must be
        // chosen by the box that was asked for. Another box's accessor would step through the
        // memory at the wrong stride.
        if (query.box == GroupBox::Dynamic) group.itemTimes.push_back(DynamicItems(list[g])[i].time);
        if (query.box == GroupBox::Share) group.itemTimes.push_back(ShareItems(list[g])[i].time);
        if (query.box == GroupBox::MyShare) group.itemTimes.push_back(MyShareItems(list[g])[i].time);
      }
      groups.push_back(group);
    }
    EXPECT_TRUE(Store().FreeGroupList(query.box, list));
    return groups;
  }
  std::vector<std::vector<DWORD>> ItemTimes(const GroupQuery& query) {
    std::vector<std::vector<DWORD>> times;
    for (const Group& group : Groups(query)) times.push_back(group.itemTimes);
    return times;
  }
  // The commands of the rows with an id above the given one, oldest first. Tests note
  // LastJournalId(), make a change and pass the noted id, which leaves just that change's rows, up
  // to 1000.
  std::vector<PushCommand> JournalSince(std::int64_t id) {
    std::vector<PushCommand> commands;
    for (const JournalEntry& entry : Store().JournalAfter(id, 1000)) commands.push_back(entry.command);
    return commands;
  }

  // Declared before store_, so it is destroyed after it: the database is closed before its folder
  // goes.
  TempRoot root_;
  std::unique_ptr<PushRelayStore> store_;
};

// The six words, comparable and printable.
std::array<DWORD, 6> Words(const PushCommand& c) {
  return {c.kind, c.events, c.appId, c.shareKind, c.thirdKey, c.msgId};
}
std::vector<std::array<DWORD, 6>> Words(const std::vector<PushCommand>& commands) {
  std::vector<std::array<DWORD, 6>> words;
  for (const PushCommand& c : commands) words.push_back(Words(c));
  return words;
}

// The size is that of the whole field, its closing zero included, so size - 1 bytes are left for
// text. Two 3-byte characters in a field of 6 have 5 bytes of room: the first takes 3, the second
// would end at 6, so it is dropped whole and not cut after two bytes.
TEST(PushRelayRecordTextTest, CutsOnlyBetweenCharacters) {
  struct Case {
    std::string text;
    size_t size;
    std::string fitted;
  };
  const Case cases[] = {
      {"abc", 4, "abc"},
      {"abcd", 4, "abc"},
      {"ab\xE4\xB8\xAD", 6, "ab\xE4\xB8\xAD"},          // a 3-byte character that just fits
      {"ab\xE4\xB8\xAD", 5, "ab"},                      // ... and one that does not
      {"\xE4\xB8\xAD\xE4\xB8\xAD", 6, "\xE4\xB8\xAD"},  // the second cut at its first byte
      {"a\xF0\x9F\x98\x80", 5, "a"},                    // a 4-byte character
      {"\xC3\xA9\xC3\xA9", 4, "\xC3\xA9"},              // 2-byte characters
      {"x", 1, ""},                                     // room for the zero only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PushRelay::FitUtf8(c.text, c.size), c.fitted) << c.text << " in " << c.size;
    // Filled with X beforehand, so a byte that CopyText leaves alone shows up. The loop below
    // wants zeros from the end of the text to the end of the field, not just one terminator.
    std::vector<char> field(c.size, 'X');
    PushRelay::CopyText(field.data(), field.size(), c.text);
    EXPECT_EQ(std::string(field.data()), c.fitted);
    for (size_t i = c.fitted.size(); i < c.size; ++i) EXPECT_EQ(field[i], 0) << "byte " << i;
  }
}

// The record is read at literal offsets, not through its members, so a reordered or resized member
// fails here even though the code still compiles. The offsets add up field by field: 16 + 240 =
// 256, + 600 = 856, + 600 = 1456, + 672 = 2128, then a word, 2132 + 600 = 2732 and two more words.
TEST_F(PushRelayStoreTest, SystemRecordHoldsEveryFieldAtItsOffset) {
  SystemPost post{.time = 1700000123,
                  .title = "标题",
                  .body = "body text",
                  .pictureUrl = "http://127.0.0.1/p.png",
                  .linkUrl = "http://127.0.0.1/link",
                  .appId = 2003,
                  .launchParam = "from=system",
                  .subKind = 3,
                  .actionKind = 2};
  DWORD id = Store().PostSystem(post).value();
  std::vector<SystemMsgRecord> records = Systems();
  ASSERT_EQ(records.size(), 1u);
  const void* r = &records[0];
  EXPECT_EQ(WordAt(r, 0), id);
  EXPECT_EQ(WordAt(r, 4), 3u);  // the record kind of a system message
  EXPECT_EQ(WordAt(r, 8), 1u);  // unread
  EXPECT_EQ(WordAt(r, 12), 1700000123u);
  EXPECT_EQ(TextAt(r, 16, 240), "标题");
  EXPECT_EQ(TextAt(r, 256, 600), "body text");
  EXPECT_EQ(TextAt(r, 856, 600), "http://127.0.0.1/p.png");
  EXPECT_EQ(TextAt(r, 1456, 672), "http://127.0.0.1/link");
  EXPECT_EQ(WordAt(r, 2128), 2003u);
  EXPECT_EQ(TextAt(r, 2132, 600), "from=system");
  EXPECT_EQ(WordAt(r, 2732), 3u);
  EXPECT_EQ(WordAt(r, 2736), 2u);
  // The tail of each text field must be zero, so no leftover memory goes out with a record.
  for (auto [offset, size] : {std::pair{16, 240}, {256, 600}, {856, 600}, {1456, 672}, {2132, 600}})
    EXPECT_TRUE(ZeroFilledAfterText(r, offset, size)) << "field at " << offset;
}

TEST_F(PushRelayStoreTest, TextsLongerThanTheirFieldsAreCutAndTerminated) {
  // 238 ASCII bytes and then a 3-byte character: 241 bytes for a 240-byte field.
  std::string title = std::string(238, 'a') + "中";
  // One byte of each field is kept for the zero: 700 bytes leave 675 in a field of 676, and 2000
  // or 601 bytes leave 599 in a field of 600.
  std::string text = std::string(700, 'b');
  Store().PostSystem({.time = 5, .title = title, .body = std::string(2000, 'c')});
  ASSERT_EQ(Store().PostDynamic({.appId = 1, .time = 5, .title = title, .text = text}), PostOutcome::Posted);
  ASSERT_EQ(Store().PostShare({.appId = 1, .friendId = 2, .time = 5, .words = std::string(601, 'w')}),
            PostOutcome::Posted);

  std::vector<SystemMsgRecord> systems = Systems();
  // 239 bytes are usable. The 238 letters leave room for one byte of the 3-byte character, so the
  // character goes altogether.
  EXPECT_EQ(TextAt(&systems[0], 16, 240), std::string(238, 'a'));
  EXPECT_EQ(TextAt(&systems[0], 256, 600), std::string(599, 'c'));

  MsgGroupRecord* list = nullptr;
  ASSERT_EQ(Store().GroupList({.box = GroupBox::Dynamic}, &list), 1u);
  const DynamicItemRecord* item = DynamicItems(list[0]);
  EXPECT_EQ(TextAt(item, 12, 240), std::string(238, 'a'));
  EXPECT_EQ(TextAt(item, 252, 676), std::string(675, 'b'));
  EXPECT_EQ(item->text[675], 0);
  EXPECT_TRUE(Store().FreeGroupList(GroupBox::Dynamic, list));

  ASSERT_EQ(Store().GroupList({.box = GroupBox::Share}, &list), 1u);
  EXPECT_EQ(TextAt(ShareItems(list[0]), 20, 600), std::string(599, 'w'));
  EXPECT_TRUE(Store().FreeGroupList(GroupBox::Share, list));
}

// For dynamic messages word 1 is the app and word 2 the unread count; for shares word 1 is the
// share kind and word 2 the app. Code that reads a group header must know its box first.
TEST_F(PushRelayStoreTest, GroupRecordsHoldTheirWordsAndItemsAtTheirOffsets) {
  ASSERT_EQ(
      Store().PostDynamic({.appId = 2001, .time = 100, .title = "tt", .text = "hello", .pushParam = "p=1"}),
      PostOutcome::Posted);
  ASSERT_EQ(Store().PostDynamic({.appId = 2001, .time = 200, .text = "again", .unread = false}),
            PostOutcome::Posted);
  MsgGroupRecord* list = nullptr;
  ASSERT_EQ(Store().GroupList({.box = GroupBox::Dynamic}, &list), 1u);
  const void* g = &list[0];
  EXPECT_EQ(WordAt(g, 0), 1u);  // record kind: dynamic
  EXPECT_EQ(WordAt(g, 4), 2001u);
  EXPECT_EQ(WordAt(g, 8), 1u);  // one unread
  EXPECT_EQ(WordAt(g, 12), 2u);
  void* items;
  // Four words of 4 bytes come first, so the pointer to the items sits at byte 16. It is copied
  // out with memcpy because the header is being read as raw bytes.
  std::memcpy(&items, static_cast<const char*>(g) + 16, sizeof items);
  ASSERT_EQ(items, list[0].items);
  const char* first = static_cast<const char*>(items);
  EXPECT_EQ(WordAt(first, 8), 100u);
  EXPECT_EQ(TextAt(first, 12, 240), "tt");
  EXPECT_EQ(TextAt(first, 252, 676), "hello");
  EXPECT_EQ(TextAt(first, 928, 600), "p=1");
  EXPECT_EQ(HalfWordAt(first, 1528), 1u);
  // The last field is a half word at 1528 and ends at 1530; alignment to 4 bytes rounds the item
  // up to 1532, which is the distance to the next one.
  const char* second = first + 1532;  // the items follow each other without gaps
  EXPECT_EQ(WordAt(second, 8), 200u);
  EXPECT_EQ(HalfWordAt(second, 1528), 0u);
  EXPECT_TRUE(Store().FreeGroupList(GroupBox::Dynamic, list));

  SharePost share{.appId = 2007, .shareKind = 2, .friendId = 300106, .time = 300, .words = "look"};
  share.shareParam = "s=1";
  share.pictureUrl = "http://127.0.0.1/x.png";
  share.appName = "Album";
  share.description = "mine";
  ASSERT_EQ(Store().PostShare(share), PostOutcome::Posted);
  // The same share is posted again as the user's own, so both boxes hold the same values and one
  // loop can check the two layouts.
  share.mine = true;
  ASSERT_EQ(Store().PostShare(share), PostOutcome::Posted);
  for (GroupBox box : {GroupBox::Share, GroupBox::MyShare}) {
    ASSERT_EQ(Store().GroupList({.box = box}, &list), 1u);
    g = &list[0];
    EXPECT_EQ(WordAt(g, 0), 2u);  // record kind: share, for my shares too
    EXPECT_EQ(WordAt(g, 4), 2u);  // share kind
    EXPECT_EQ(WordAt(g, 8), 2007u);
    EXPECT_EQ(WordAt(g, 12), 1u);
    // The my-share item is the share item without its first 8 bytes and without
    // the word after the friend id.
    const char* item = static_cast<const char*>(list[0].items);
    // In a share item the time is at 8, the friend id at 12, the unread word at 16 and the texts
    // start at 20. In a my-share item the time is at 0, the friend id at 4 and the texts start at
    // 8. From there on the text fields lie at the same distances.
    size_t head = box == GroupBox::Share ? 8 : 0;
    size_t texts = box == GroupBox::Share ? 20 : 8;
    EXPECT_EQ(WordAt(item, head), 300u);
    EXPECT_EQ(WordAt(item, head + 4), 300106u);
    EXPECT_EQ(TextAt(item, texts, 600), "look");
    EXPECT_EQ(TextAt(item, texts + 600, 600), "s=1");
    EXPECT_EQ(TextAt(item, texts + 1200, 600), "http://127.0.0.1/x.png");
    EXPECT_EQ(TextAt(item, texts + 1800, 240), "Album");
    EXPECT_EQ(TextAt(item, texts + 2040, 600), "mine");
    if (box == GroupBox::Share) {
      EXPECT_EQ(WordAt(item, 16), 1u);  // unread
    }
    EXPECT_TRUE(Store().FreeGroupList(box, list));
  }
}

TEST_F(PushRelayStoreTest, SystemMessagesComeNewestFirstWithinLimitAndUnreadOnly) {
  // Posted out of time order, so the expected order can't come from the order of posting. The
  // newest, 300, is read: with a limit of 1 the unread list must give 200, which shows that the
  // filter works before the limit.
  PostSystemAt(100);
  PostSystemAt(300, false);
  PostSystemAt(200);
  auto times = [](const std::vector<SystemMsgRecord>& records) {
    std::vector<DWORD> t;
    for (const auto& r : records) t.push_back(r.time);
    return t;
  };
  EXPECT_EQ(times(Systems()), (std::vector<DWORD>{300, 200, 100}));
  EXPECT_EQ(times(Systems(1)), (std::vector<DWORD>{300}));
  EXPECT_EQ(times(Systems(0, true)), (std::vector<DWORD>{200, 100}));
  EXPECT_EQ(times(Systems(1, true)), (std::vector<DWORD>{200}));
}

// The list is sized by the kind's total: a total that says too little or too
// much (a file another program edited) must still give every message.
TEST_F(PushRelayStoreTest, SystemListsGiveEveryMessageWhateverTheTotalSays) {
  std::vector<DWORD> newestFirst;
  // Every third message is posted as read, 13 of the 40, so the unread list has 27. Inserting at
  // the front builds the expected order, as the times rise with each post.
  for (DWORD t = 1; t <= 40; ++t) newestFirst.insert(newestFirst.begin(), PostSystemAt(t * 10, t % 3 != 0));
  auto ids = [](const std::vector<SystemMsgRecord>& records) {
    std::vector<DWORD> out;
    for (const auto& r : records) out.push_back(r.msgId);
    return out;
  };
  // Taken while the total is still right; it is the reference for the unread lists below.
  const auto unreadFirst = ids(Systems(0, true));
  ASSERT_EQ(ids(Systems()), newestFirst);
  // 0, 1 and 17 say too little, 40 is exact and 1000 says too much. The lists must be the same
  // with each of them.
  for (int total : {0, 1, 17, 40, 1000}) {
    // The total is changed behind the store's back through its own database handle. Kind 4 is the
    // number system messages also carry in the journal.
    ASSERT_TRUE(Store().Database().Prepare("UPDATE kind_total SET total = ?1 WHERE kind = 4").Bind(1, total).Run());
    EXPECT_EQ(ids(Systems()), newestFirst) << total;
    EXPECT_EQ(ids(Systems(25)), std::vector<DWORD>(newestFirst.begin(), newestFirst.begin() + 25)) << total;
    EXPECT_EQ(ids(Systems(0, true)), unreadFirst) << total;
  }
}

// A notice's message in one call: the record the list gives, only when among the
// newest asked, and marked read (journaled once) in the same call when asked.
TEST_F(PushRelayStoreTest, ANoticedSystemMessageIsTheListsRecordAndIsMarkedReadWithIt) {
  // The messages are posted at 10, 20, 30 and 30, so index 3 is the newest and index 2 the second
  // newest, although both have time 30. "Within" counts places from the newest: index 2 is found
  // within 2 and not within 1, and index 0 needs 4.
  struct Case {
    const char* what;
    int named;  // index into the posted ids, newest last; -1: none (the newest), -2: an unknown id
    DWORD within;
    bool markRead;
    bool found;
  };
  const Case cases[] = {
      {"the newest, no id", -1, 1, false, true},
      {"the newest, no id, marked", -1, 1, true, true},
      {"the newest by id", 3, 1, true, true},
      {"one behind, within 2", 2, 2, true, true},
      {"one behind, within 1", 2, 1, true, false},
      {"the oldest, within 4", 0, 4, false, true},
      {"the oldest, within 3", 0, 3, true, false},
      {"an unknown id", -2, 50, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clear answers false when there was nothing to clear, as in the first round, so an empty list
    // is accepted as well.
    ASSERT_TRUE(Store().Clear(MsgKind::System) || Systems().empty());
    std::vector<DWORD> ids;
    // Two of the same time: the list's order breaks the tie by id.
    for (DWORD t : {10, 20, 30, 30}) ids.push_back(PostSystemAt(t));
    // Id 0 asks for the newest message; 999999 is far above any id given out here.
    const DWORD msgId = c.named == -1 ? 0 : c.named == -2 ? 999999 : ids[static_cast<size_t>(c.named)];
    const DWORD expected = c.named == -1 ? ids.back() : msgId;
    // The list and the last journal id before the call are what the record, the marks and the
    // journal rows are compared with.
    const std::vector<SystemMsgRecord> before = Systems();
    const std::int64_t journaled = Store().LastJournalId();

    std::optional<SystemMsgRecord> noticed = Store().NoticedSystemMessage(msgId, c.within, c.markRead);
    ASSERT_EQ(noticed.has_value(), c.found);
    // A message outside the range asked for must stay unread, even when the mark was requested.
    const bool marked = c.found && c.markRead;
    EXPECT_EQ(JournalSince(journaled).size(), marked ? 1u : 0u);
    const std::vector<SystemMsgRecord> after = Systems();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      const bool isIt = before[i].msgId == expected;
      if (c.found && isIt) {
        // The whole record is compared with the one from before the call, so its unread word is
        // still 1 even when the same call has marked the message.
        EXPECT_EQ(std::memcmp(&*noticed, &before[i], sizeof before[i]), 0);
      }
      EXPECT_EQ(after[i].msgId, before[i].msgId);
      // The unread state changes for the named message alone; its neighbours, the one of equal
      // time included, stay unread.
      EXPECT_EQ(after[i].unread, marked && isIt ? 0u : 1u) << before[i].msgId;
    }
  }
  // A message read already is handed out and writes nothing.
  const DWORD read = PostSystemAt(40, false);
  const std::int64_t journaled = Store().LastJournalId();
  ASSERT_TRUE(Store().NoticedSystemMessage(read, 1, true).has_value());
  EXPECT_TRUE(JournalSince(journaled).empty());
}

TEST_F(PushRelayStoreTest, EmptyListsLeaveTheOutListAlone) {
  // An address that is never followed, only compared. With a null start, a store that wrote null
  // into the out pointer could not be told from one that wrote nothing.
  auto* marker = reinterpret_cast<SystemMsgRecord*>(0x1);
  SystemMsgRecord* systems = marker;
  EXPECT_EQ(Store().SystemList(0, false, &systems), 0u);
  EXPECT_EQ(systems, marker);
  auto* groupMarker = reinterpret_cast<MsgGroupRecord*>(0x1);
  for (GroupBox box : {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare}) {
    MsgGroupRecord* groups = groupMarker;
    EXPECT_EQ(Store().GroupList({.box = box}, &groups), 0u);
    EXPECT_EQ(groups, groupMarker);
  }
  // One message exists now but it is read, so the unread list is empty although the kind is not.
  PostSystemAt(1, false);
  systems = marker;
  EXPECT_EQ(Store().SystemList(0, true, &systems), 0u);
  EXPECT_EQ(systems, marker);
}

// A group's place is decided by its newest item: app 1 has 10 and 30 and so comes before app 2
// with 20, though its first item is older.
TEST_F(PushRelayStoreTest, GroupsComeNewestFirstAndTheirItemsOldestFirst) {
  PostDynamicAt(1, 10);
  PostDynamicAt(2, 20);
  PostDynamicAt(1, 30);
  PostDynamicAt(3, 5);
  std::vector<Group> groups = Groups({.box = GroupBox::Dynamic});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(DynamicGroupAppId(groups[0].header), 1u);
  EXPECT_EQ(groups[0].itemTimes, (std::vector<DWORD>{10, 30}));
  EXPECT_EQ(DynamicGroupAppId(groups[1].header), 2u);
  EXPECT_EQ(DynamicGroupAppId(groups[2].header), 3u);
  EXPECT_EQ(Groups({.box = GroupBox::Dynamic, .groupLimit = 2}).size(), 2u);
}

// A list of the first groups reads only what it keeps; it must give exactly
// the first groups of the whole list, ties of time, items posted out of time
// order, unread filters and item limits included.
TEST_F(PushRelayStoreTest, TheFirstGroupsAreTheFirstOfTheWholeList) {
  // The seed is fixed, so each run of a build posts the same 300 messages and a failure can be
  // repeated.
  std::mt19937 random(7);
  auto pick = [&random](int n) { return static_cast<DWORD>(random() % static_cast<unsigned>(n)); };
  for (int i = 0; i < 300; ++i) {
    // 300 posts over 12 apps and 40 times are sure to repeat times, and they don't arrive in time
    // order. Those are the cases where a shortcut for the first groups could differ from the whole
    // list.
    const DWORD app = 1 + pick(12), time = 100 + pick(40);
    const bool unread = pick(2) == 0;
    switch (pick(3)) {
      case 0:
        PostDynamicAt(app, time, unread);
        break;
      case 1:
        PostShareAt(false, app, 1 + pick(2), time, "", unread);
        break;
      default:
        PostShareAt(true, app, 1 + pick(2), time, "d" + std::to_string(pick(3)));
        break;
    }
  }
  // The items pointer is left out: it is an address that differs between two lists of equal
  // content.
  auto words = [](const std::vector<Group>& groups) {
    std::vector<std::tuple<DWORD, DWORD, DWORD, DWORD, std::vector<DWORD>>> out;
    for (const Group& g : groups)
      out.emplace_back(g.header.recordKind, g.header.word1, g.header.word2, g.header.itemCount, g.itemTimes);
    return out;
  };
  for (GroupBox box : {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare}) {
    for (bool unreadOnly : {false, true}) {
      for (DWORD itemLimit : {0u, 1u, 3u}) {
        // No group limit here, so this is the reference. It uses the same item limit and filter as
        // the limited lists, so that the group limit is the one thing that differs.
        const auto whole = words(Groups({.box = box, .itemLimit = itemLimit, .unreadOnly = unreadOnly}));
        for (DWORD groupLimit : {1u, 4u, 9u, 100u}) {
          auto first = whole;
          // When the limit is not below the number of groups the whole list is expected. Without
          // the test, resize would pad it with empty groups.
          if (first.size() > groupLimit) first.resize(groupLimit);
          EXPECT_EQ(words(Groups({.box = box, .groupLimit = groupLimit, .itemLimit = itemLimit,
                                  .unreadOnly = unreadOnly})),
                    first)
              << "box " << static_cast<int>(box) << " unread only " << unreadOnly << " items " << itemLimit
              << " groups " << groupLimit;
        }
      }
    }
  }
}

// More groups than the list reads at once, each with items tied at the time of
// the last one its limit keeps: the first groups keep exactly the items the
// whole list gives them, the tied ones by the order they were posted in.
TEST_F(PushRelayStoreTest, ManyFirstGroupsWithTiesKeepTheWholeListsItems) {
  // More than the 130 groups asked for below, so the limit really cuts the list.
  constexpr DWORD kApps = 150;
  for (DWORD app = 1; app <= kApps; ++app) {
    // Every few apps a newest time shared with the next, so groups tie too.
    const DWORD base = 1000 + (app / 3) * 10;
    // The first item is at base and the other four share base + 5, so an item limit of 2 or 3 has
    // to choose among equal times. Integer division gives apps 3, 4 and 5 the same base, 1010,
    // which ties whole groups too.
    for (int n = 0; n < 5; ++n) {
      const DWORD time = n == 0 ? base : base + 5;
      // With equal times only the text can tell which item was kept, so it names the app and the
      // item's place in the posting order.
      const std::string text = "a" + std::to_string(app) + "n" + std::to_string(n);
      const bool unread = n != 2;
      DynamicPost dynamic{.appId = app, .time = time, .text = text};
      dynamic.unread = unread;
      ASSERT_EQ(Store().PostDynamic(dynamic), PostOutcome::Posted);
      for (bool mine : {false, true}) {
        SharePost share{.mine = mine, .appId = app, .shareKind = 1, .friendId = 7, .time = time, .words = text};
        share.unread = unread && !mine;
        ASSERT_EQ(Store().PostShare(share), PostOutcome::Posted);
      }
    }
  }
  // Like ItemTimes, but with the items' texts, each group preceded by its two header words. Two
  // groups with equal items would still differ in that first entry.
  auto texts = [this](const GroupQuery& query) {
    std::vector<std::vector<std::string>> out;
    MsgGroupRecord* list = nullptr;
    const DWORD n = Store().GroupList(query, &list);
    for (DWORD g = 0; g < n; ++g) {
      std::vector<std::string> group{std::to_string(list[g].word1) + "/" + std::to_string(list[g].word2)};
      for (DWORD i = 0; i < list[g].itemCount; ++i) {
        if (query.box == GroupBox::Dynamic) group.emplace_back(DynamicItems(list[g])[i].text);
        if (query.box == GroupBox::Share) group.emplace_back(ShareItems(list[g])[i].words);
        if (query.box == GroupBox::MyShare) group.emplace_back(MyShareItems(list[g])[i].words);
      }
      out.push_back(std::move(group));
    }
    EXPECT_TRUE(Store().FreeGroupList(query.box, list));
    return out;
  };
  for (GroupBox box : {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare}) {
    for (bool unreadOnly : {false, true}) {
      for (DWORD itemLimit : {0u, 2u, 3u}) {
        auto first = texts({.box = box, .itemLimit = itemLimit, .unreadOnly = unreadOnly});
        // The user's own shares are never unread here, so their unread list is empty; the other
        // lists have one group for each of the 150 apps.
        ASSERT_EQ(first.size(), box == GroupBox::MyShare && unreadOnly ? 0u : kApps);
        // The minimum keeps the empty list empty; a bare resize to 130 would add blank groups to
        // it.
        first.resize(std::min<size_t>(first.size(), 130));
        EXPECT_EQ(texts({.box = box, .groupLimit = 130, .itemLimit = itemLimit, .unreadOnly = unreadOnly}), first)
            << "box " << static_cast<int>(box) << " unread only " << unreadOnly << " items " << itemLimit;
      }
    }
  }
}

TEST_F(PushRelayStoreTest, ItemLimitsKeepTheItemsTheAppsRecordKeeps) {
  // Share kind 1 puts the shares of an app into one group, so each box ends up with a single group
  // of four items for the limit to cut.
  for (DWORD t : {10, 20, 30, 40}) {
    PostDynamicAt(1, t);
    PostShareAt(false, 1, 1, t);
    PostShareAt(true, 1, 1, t);
  }
  struct Case {
    GroupBox box;
    std::vector<DWORD> kept;
  };
  const Case cases[] = {
      {GroupBox::Dynamic, {30, 40}},  // the newest, still oldest first
      {GroupBox::Share, {30, 40}},
      {GroupBox::MyShare, {10, 20}},  // a my-share record keeps its first items
  };
  for (const Case& c : cases) {
    // A limit of 2 keeps 30 and 40 for dynamic messages and friends' shares but 10 and 20 for the
    // user's own. A common rule for the three boxes would break one of them.
    EXPECT_EQ(ItemTimes({.box = c.box, .itemLimit = 2}), (std::vector<std::vector<DWORD>>{c.kept}))
        << static_cast<int>(c.box);
    EXPECT_EQ(ItemTimes({.box = c.box}), (std::vector<std::vector<DWORD>>{{10, 20, 30, 40}}));
  }
}

TEST_F(PushRelayStoreTest, UnreadOnlyKeepsUnreadItemsAndTheAppsUnreadCount) {
  PostDynamicAt(1, 10);
  PostDynamicAt(1, 20, false);
  PostDynamicAt(1, 30);
  PostDynamicAt(2, 40, false);
  std::vector<Group> groups = Groups({.box = GroupBox::Dynamic, .unreadOnly = true});
  ASSERT_EQ(groups.size(), 1u);  // app 2 has nothing unread
  // The read item of time 20 drops out from between its neighbours.
  EXPECT_EQ(groups[0].itemTimes, (std::vector<DWORD>{10, 30}));
  EXPECT_EQ(DynamicGroupUnreadCount(groups[0].header), 2u);
  // The widget's call: three groups, one item each, unread only.
  groups = Groups({.box = GroupBox::Dynamic, .groupLimit = 3, .itemLimit = 1, .unreadOnly = true});
  // The limit is applied to what the filter leaves, 10 and 30, and keeps the newest, 30. The
  // header still says 2 unread: it counts the app's messages, not the items handed out.
  EXPECT_EQ(groups[0].itemTimes, (std::vector<DWORD>{30}));
  EXPECT_EQ(DynamicGroupUnreadCount(groups[0].header), 2u);
  EXPECT_EQ(Store().UnreadDynamicCountForApp(1), 2u);
  EXPECT_EQ(Store().UnreadDynamicCountForApp(2), 0u);
}

// Friends' shares of kind 1 gather in one group per app, while each of kind 2 is a group of its
// own. Sorted by newest item that gives {40}, then {10, 30} by its 30, then {20}.
TEST_F(PushRelayStoreTest, SharesGroupByAppAndShareKind) {
  PostShareAt(false, 7, 1, 10);
  PostShareAt(false, 7, 2, 20);
  PostShareAt(false, 7, 1, 30);
  PostShareAt(false, 7, 2, 40);
  PostShareAt(true, 7, 2, 50, "album A");
  PostShareAt(true, 7, 2, 60, "album B");
  PostShareAt(true, 7, 2, 70, "album A");
  // A friend's share of kind 1 joins the app's group; one of kind 2 stands alone.
  EXPECT_EQ(ItemTimes({.box = GroupBox::Share}), (std::vector<std::vector<DWORD>>{{40}, {10, 30}, {20}}));
  // The user's own shares of kind 2 gather by description.
  EXPECT_EQ(ItemTimes({.box = GroupBox::MyShare}), (std::vector<std::vector<DWORD>>{{50, 70}, {60}}));

  // With a limit of one group the newest match is given: of the two single shares of kind 2 that
  // is 40, not 20.
  GroupQuery forApp{.box = GroupBox::Share, .groupLimit = 1, .itemLimit = 11, .appId = 7, .shareKind = 2};
  EXPECT_EQ(ItemTimes(forApp), (std::vector<std::vector<DWORD>>{{40}}));
  forApp.shareKind = 1;
  EXPECT_EQ(ItemTimes(forApp), (std::vector<std::vector<DWORD>>{{10, 30}}));

  // The key is the description that names a group of kind 2; null stands for no choice and gives
  // the newest group. When nothing matches, list stays null and releasing it does no harm.
  auto myShareFor = [&](const char* key) {
    MsgGroupRecord* list = nullptr;
    std::vector<DWORD> times;
    if (Store().MyShareGroupForApp(7, 2, 11, key, &list) == 1)
      for (DWORD i = 0; i < list[0].itemCount; ++i) times.push_back(MyShareItems(list[0])[i].time);
    Store().FreeGroupList(GroupBox::MyShare, list);
    return times;
  };
  EXPECT_EQ(myShareFor("album B"), (std::vector<DWORD>{60}));
  EXPECT_EQ(myShareFor("album A"), (std::vector<DWORD>{50, 70}));
  EXPECT_EQ(myShareFor(nullptr), (std::vector<DWORD>{50, 70}));  // the newest group
  EXPECT_EQ(myShareFor("no such album"), (std::vector<DWORD>{}));
  EXPECT_EQ(Store().PostShare({.appId = 7, .shareKind = 3, .friendId = 1}), PostOutcome::Refused);
}

// The store knows which kind of list it handed out at an address. A release function of another
// kind answers false and leaves the list usable, so the checks in the middle still read it.
TEST_F(PushRelayStoreTest, ListsGoBackOnlyToTheirOwnReleaseFunction) {
  PostDynamicAt(1, 10);
  MsgGroupRecord* list = nullptr;
  ASSERT_EQ(Store().GroupList({.box = GroupBox::Dynamic}, &list), 1u);
  EXPECT_FALSE(Store().FreeGroupList(GroupBox::Share, list));
  EXPECT_FALSE(Store().FreeGroupList(GroupBox::MyShare, list));
  // The cast passes the very address of the group list, so a match by address without the kind
  // would wrongly free it.
  EXPECT_FALSE(Store().FreeSystemList(reinterpret_cast<SystemMsgRecord*>(list)));
  EXPECT_EQ(DynamicItems(list[0])->time, 10u);  // still there
  EXPECT_TRUE(Store().FreeGroupList(GroupBox::Dynamic, list));
  EXPECT_FALSE(Store().FreeGroupList(GroupBox::Dynamic, list));  // not twice
  // Null counts as released, which lets callers release after an empty result without a test of
  // their own.
  EXPECT_TRUE(Store().FreeGroupList(GroupBox::Dynamic, nullptr));
}

// The user's own shares are posted with the unread flag set and still count as 0 unread, so the
// sum over the kinds is 1 + 2 + 1 + 0 = 4.
TEST_F(PushRelayStoreTest, CountsFollowKindsAndReadStates) {
  PostSystemAt(1);
  PostSystemAt(2, false);
  PostDynamicAt(5, 3);
  PostDynamicAt(5, 4, false);
  PostDynamicAt(6, 5);
  PostShareAt(false, 5, 1, 6);
  PostShareAt(true, 5, 1, 7);
  PostShareAt(true, 5, 1, 8);
  struct Case {
    MsgKind kind;
    DWORD messages;
    DWORD unread;
  };
  const Case cases[] = {
      {MsgKind::System, 2, 1},
      {MsgKind::Dynamic, 3, 2},
      {MsgKind::Share, 1, 1},
      {MsgKind::MyShare, 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Store().MessageCount(c.kind), c.messages) << ToNumber(c.kind);
    EXPECT_EQ(Store().UnreadCount(c.kind), c.unread) << ToNumber(c.kind);
  }
  EXPECT_EQ(Store().AllUnreadCount(), 4u);
}

TEST_F(PushRelayStoreTest, ReadStatesChangeWhatTheyName) {
  DWORD first = PostSystemAt(1);
  PostSystemAt(2);
  PostDynamicAt(5, 10);
  PostDynamicAt(5, 20);
  PostDynamicAt(6, 30);
  PostShareAt(false, 5, 1, 40);
  PostShareAt(false, 5, 2, 50);
  PostShareAt(false, 5, 2, 60);

  EXPECT_TRUE(Store().MarkSystemRead(first, true));
  // The answer says whether something changed, not whether the message exists.
  EXPECT_FALSE(Store().MarkSystemRead(first, true));  // nothing left to change
  EXPECT_EQ(Store().UnreadCount(MsgKind::System), 1u);

  // Of the items at 10 and 20 only the newest is marked, so 10 remains unread; with the last
  // argument true the whole app is marked. Passing false as the second argument turns the messages
  // unread again.
  EXPECT_TRUE(Store().MarkDynamicRead(5, true, false));  // the newest only
  EXPECT_EQ(ItemTimes({.box = GroupBox::Dynamic, .unreadOnly = true, .appId = 5}),
            (std::vector<std::vector<DWORD>>{{10}}));
  EXPECT_TRUE(Store().MarkDynamicRead(5, true, true));
  EXPECT_EQ(Store().UnreadDynamicCountForApp(5), 0u);
  EXPECT_EQ(Store().UnreadDynamicCountForApp(6), 1u);
  EXPECT_TRUE(Store().MarkDynamicRead(5, false, true));
  EXPECT_EQ(Store().UnreadDynamicCountForApp(5), 2u);

  // A time names the share group holding an item of that time.
  EXPECT_TRUE(Store().MarkShareRead(5, 2, true, 60));
  // The share of time 60 is a group by itself, being of kind 2. 50 of the same app and kind stays
  // unread, and so does 40 of kind 1.
  EXPECT_EQ(ItemTimes({.box = GroupBox::Share, .unreadOnly = true}),
            (std::vector<std::vector<DWORD>>{{50}, {40}}));
  EXPECT_FALSE(Store().MarkShareRead(5, 1, true, 60));  // no group of kind 1 holds it

  struct Case {
    MsgKind kind;
    DWORD unreadLeft;
  };
  // Each kind still has unread messages at this point, so the first mark of each must answer true.
  for (Case c : {Case{MsgKind::Share, 0}, Case{MsgKind::Dynamic, 0}, Case{MsgKind::System, 0}}) {
    EXPECT_TRUE(Store().MarkKindRead(c.kind));
    EXPECT_EQ(Store().UnreadCount(c.kind), c.unreadLeft);
  }
  // The user's own shares have no unread state to change.
  EXPECT_FALSE(Store().MarkKindRead(MsgKind::MyShare));
  EXPECT_EQ(Store().MessageCount(MsgKind::Dynamic), 3u);

  // With nothing left unread a mark changes nothing, journals nothing and is no failure.
  const std::int64_t journaled = Store().LastJournalId();
  for (MsgKind kind : {MsgKind::Share, MsgKind::Dynamic, MsgKind::System}) {
    // False can mean that nothing needed changing or that the database failed. The empty
    // LastFailure() tells the two apart.
    EXPECT_FALSE(Store().MarkKindRead(kind));
    EXPECT_EQ(Store().LastFailure(), "");
  }
  EXPECT_EQ(Store().LastJournalId(), journaled);
}

TEST_F(PushRelayStoreTest, DeletionsTakeWhatTheirKeysName) {
  DWORD id = PostSystemAt(100);
  PostSystemAt(200);
  // Here the id is right and the time belongs to the other message.
  EXPECT_FALSE(Store().DeleteSystem(id, 200));  // id and time must both match
  EXPECT_TRUE(Store().DeleteSystem(id, 100));
  EXPECT_EQ(Store().MessageCount(MsgKind::System), 1u);

  PostShareAt(false, 7, 1, 10);
  PostShareAt(false, 7, 1, 20);
  PostShareAt(false, 7, 1, 30);
  PostShareAt(false, 7, 2, 40);
  PostShareAt(false, 8, 1, 20);
  // Time 0 names no share group, and neither does 25, which lies between two items: the time has
  // to be that of an item. For dynamic messages, further down, 0 means the whole app.
  EXPECT_FALSE(Store().DeleteShareGroup(GroupBox::Share, 7, 0));
  EXPECT_FALSE(Store().DeleteShareGroup(GroupBox::Share, 7, 25));
  // Any item's time names its group; app 8's group of the same time stays.
  EXPECT_TRUE(Store().DeleteShareGroup(GroupBox::Share, 7, 20));
  // App 7's group of 10, 20 and 30 is gone as a whole. Its single share of kind 2 and app 8's
  // share, which also has time 20, are left.
  EXPECT_EQ(ItemTimes({.box = GroupBox::Share}), (std::vector<std::vector<DWORD>>{{40}, {20}}));

  PostShareAt(true, 7, 1, 50);
  PostShareAt(true, 7, 1, 60);
  PostShareAt(true, 7, 2, 70, "x");
  // Kind 1 of the user's own shares is one group, so naming 50 takes 60 along; the share of kind 2
  // is another group and stays.
  EXPECT_TRUE(Store().DeleteShareGroup(GroupBox::MyShare, 7, 50));
  EXPECT_EQ(ItemTimes({.box = GroupBox::MyShare}), (std::vector<std::vector<DWORD>>{{70}}));

  PostDynamicAt(3, 1);
  PostDynamicAt(3, 2);
  PostDynamicAt(4, 3);
  // A time takes the one message, and 0 then takes what the app has left. The repeat finds nothing
  // and answers false, and app 4's message is untouched throughout.
  EXPECT_TRUE(Store().DeleteDynamic(3, 2));
  EXPECT_EQ(ItemTimes({.box = GroupBox::Dynamic, .appId = 3}), (std::vector<std::vector<DWORD>>{{1}}));
  EXPECT_TRUE(Store().DeleteDynamic(3, 0));
  EXPECT_FALSE(Store().DeleteDynamic(3, 0));
  EXPECT_EQ(Store().MessageCount(MsgKind::Dynamic), 1u);
}

TEST_F(PushRelayStoreTest, ClearEmptiesOnlyItsKind) {
  // One message of each kind is posted per round, so after a clear the cleared kind must count 0
  // and the others exactly 1.
  for (MsgKind cleared : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare}) {
    PostSystemAt(1);
    PostDynamicAt(1, 2);
    PostShareAt(false, 1, 1, 3);
    PostShareAt(true, 1, 1, 4);
    EXPECT_TRUE(Store().Clear(cleared));
    for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare})
      EXPECT_EQ(Store().MessageCount(kind), kind == cleared ? 0u : 1u)
          << "clearing " << ToNumber(cleared) << ", kind " << ToNumber(kind);
    // Empties the remaining kinds; what they kept would otherwise raise the next round's counts to
    // 2.
    for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare})
      Store().Clear(kind);
  }
  EXPECT_FALSE(Store().Clear(MsgKind::System));  // nothing left
}

TEST_F(PushRelayStoreTest, AShieldedAppsDynamicMessagesAreRefused) {
  PostDynamicAt(9, 1);
  // The value inside the optional says whether the state changed: true the first time, false when
  // the app was shielded already.
  EXPECT_EQ(Store().SetShielded(9, true), std::optional<bool>(true));
  EXPECT_EQ(Store().SetShielded(9, true), std::optional<bool>(false));  // already
  EXPECT_TRUE(Store().IsShielded(9));
  EXPECT_EQ(Store().PostDynamic({.appId = 9, .time = 2, .text = "x"}), PostOutcome::Shielded);
  EXPECT_EQ(Store().PostDynamic({.appId = 10, .time = 2, .text = "x"}), PostOutcome::Posted);
  // App 9's first message and app 10's: shielding turns new messages away but deletes none.
  EXPECT_EQ(Store().MessageCount(MsgKind::Dynamic), 2u);  // what it had stays
  EXPECT_EQ(Store().SetShielded(9, false), std::optional<bool>(true));
  EXPECT_EQ(Store().PostDynamic({.appId = 9, .time = 3, .text = "x"}), PostOutcome::Posted);
}

TEST_F(PushRelayStoreTest, EveryChangeJournalsTheKeysItsRowsAreFoundBy) {
  // Word 4 is the time of the item the app's record treats as first: a share
  // group's newest, a my-share group's oldest, a system message's own.
  struct Case {
    // The change gets the fixture, so a case can use its posting helpers. Rows read kind, events,
    // app, share kind, time, message id. The kinds are 1 dynamic, 2 share, 4 system and 16 my
    // share; the events are 1 new, 2 removed, 4 read and 8 shielding, and they can be combined.
    const char* what;
    std::function<void(PushRelayStoreTest&)> change;
    std::vector<PushCommand> journaled;
  };
  const Case cases[] = {
      {"system post", [](auto& t) { t.PostSystemAt(100); }, {{4, 1, 0, 0, 100, 1}}},
      {"dynamic post", [](auto& t) { t.PostDynamicAt(7, 5); }, {{1, 1, 7, 0, 0, 0}}},
      {"share post joins its group",
       [](auto& t) {
         // The second share is older than the first, so the group's newest stays 300 and both rows
         // carry it.
         t.PostShareAt(false, 7, 1, 300);
         t.PostShareAt(false, 7, 1, 200);
       },
       {{2, 1, 7, 1, 300, 0}, {2, 1, 7, 1, 300, 0}}},
      {"my share post",
       [](auto& t) {
         // With the same two times the second row carries 200, because a my-share group is known
         // by its oldest item. The older share has changed the key the group is found by.
         t.PostShareAt(true, 7, 2, 300, "d");
         t.PostShareAt(true, 7, 2, 200, "d");
       },
       {{16, 1, 7, 2, 300, 0}, {16, 1, 7, 2, 200, 0}}},
      {"system read",
       [](auto& t) { t.Store().MarkSystemRead(t.PostSystemAt(100), true); },
       {{4, 1, 0, 0, 100, 1}, {4, 4, 0, 0, 100, 1}}},
      {"system delete",
       [](auto& t) { t.Store().DeleteSystem(t.PostSystemAt(100), 100); },
       {{4, 1, 0, 0, 100, 1}, {4, 2, 0, 0, 100, 1}}},
      {"dynamic read of one app",
       [](auto& t) {
         // A dynamic row names only the app; its time and message id are 0, however many messages
         // changed.
         t.PostDynamicAt(7, 5);
         t.Store().MarkDynamicRead(7, true, true);
       },
       {{1, 1, 7, 0, 0, 0}, {1, 4, 7, 0, 0, 0}}},
      {"dynamic delete of the app",
       [](auto& t) {
         t.PostDynamicAt(7, 5);
         t.Store().DeleteDynamic(7, 0);
       },
       {{1, 1, 7, 0, 0, 0}, {1, 2, 7, 0, 0, 0}}},
      {"dynamic delete leaving messages rebuilds the row",
       [](auto& t) {
         // One of two messages goes and one stays, so the events are 3 = 1 + 2, removed and new in
         // one row. Deleting the app's last messages, in the case above, journals 2 alone.
         t.PostDynamicAt(7, 5);
         t.PostDynamicAt(7, 6);
         t.Store().DeleteDynamic(7, 6);
       },
       {{1, 1, 7, 0, 0, 0}, {1, 1, 7, 0, 0, 0}, {1, 3, 7, 0, 0, 0}}},
      {"shield", [](auto& t) { t.Store().SetShielded(7, true); }, {{1, 8, 7, 0, 0, 0}}},
      {"share group delete by an older item's time",
       [](auto& t) {
         // The group is named by its older item, 100, but the row carries 200, its newest: the key
         // does not depend on which item the caller used.
         t.PostShareAt(false, 7, 1, 100);
         t.PostShareAt(false, 7, 1, 200);
         t.Store().DeleteShareGroup(GroupBox::Share, 7, 100);
       },
       {{2, 1, 7, 1, 100, 0}, {2, 1, 7, 1, 200, 0}, {2, 2, 7, 1, 200, 0}}},
      {"my-share group delete",
       [](auto& t) {
         // The reverse of the case before: named by 200, journaled with the oldest, 100.
         t.PostShareAt(true, 7, 1, 100);
         t.PostShareAt(true, 7, 1, 200);
         t.Store().DeleteShareGroup(GroupBox::MyShare, 7, 200);
       },
       {{16, 1, 7, 1, 100, 0}, {16, 1, 7, 1, 100, 0}, {16, 2, 7, 1, 100, 0}}},
      {"clearing shares removes each group",
       [](auto& t) {
         // A clear writes one row for each group, with that group's own app and time, and not a
         // single row for the kind.
         t.PostShareAt(false, 7, 1, 100);
         t.PostShareAt(false, 8, 1, 200);
         t.Store().Clear(MsgKind::Share);
       },
       {{2, 1, 7, 1, 100, 0}, {2, 1, 8, 1, 200, 0}, {2, 2, 7, 1, 100, 0}, {2, 2, 8, 1, 200, 0}}},
      {"reading the dynamic kind tells each app",
       [](auto& t) {
         t.PostDynamicAt(7, 1);
         t.PostDynamicAt(8, 2);
         t.Store().MarkKindRead(MsgKind::Dynamic);
       },
       {{1, 1, 7, 0, 0, 0}, {1, 1, 8, 0, 0, 0}, {1, 4, 7, 0, 0, 0}, {1, 4, 8, 0, 0, 0}}},
      {"a change that changes nothing journals nothing",
       [](auto& t) {
         // Each call here names something that is already so: no such message, an app not
         // shielded, no unread share, no dynamic message.
         t.Store().DeleteSystem(5, 5);
         t.Store().SetShielded(7, false);
         t.Store().MarkKindRead(MsgKind::Share);
         t.Store().Clear(MsgKind::Dynamic);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare})
      Store().Clear(kind);
    // Shielding is not undone by clearing messages, and app 7, the one the shield case uses, would
    // refuse the dynamic posts of later cases.
    Store().SetShielded(7, false);
    // Read after the clean-up, because clearing and unshielding write journal rows too.
    std::int64_t before = Store().LastJournalId();
    c.change(*this);
    std::vector<PushCommand> journaled = JournalSince(before);
    // System ids count on from case to case; compare them as the case's own.
    std::vector<PushCommand> expected = c.journaled;
    // A case posts at most one system message, so the id in its first row is the id for all its
    // rows. The test for an empty journal keeps front() from being called on nothing; the
    // comparison then fails by itself.
    for (PushCommand& command : expected)
      if (command.msgId) command.msgId = journaled.empty() ? 0 : journaled.front().msgId;
    EXPECT_EQ(Words(journaled), Words(expected));
  }
}

TEST_F(PushRelayStoreTest, TheJournalCarriesAMyShareDescription) {
  PostShareAt(true, 7, 2, 100, "album A");
  std::vector<JournalEntry> entries = Store().JournalAfter(0, 10);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].description, "album A");
}

TEST_F(PushRelayStoreTest, ANoticeWithoutAChangeIsJournaledAsWrittenAndChangesNothing) {
  // A system notice with an app and a share kind, which the system rows above leave at 0, so any
  // tidying of the words on the way into the journal would show.
  const PushCommand notice{4, 2, 300, 1, 1766500000, 7};
  ASSERT_TRUE(Store().Notify(notice));
  std::vector<JournalEntry> entries = Store().JournalAfter(0, 10);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Words(entries[0].command), Words(notice));
  EXPECT_EQ(Store().MessageCount(MsgKind::System), 0u);
}

TEST_F(PushRelayStoreTest, TheJournalKeepsItsNewestRowsAndStaysBounded) {
  // 10133 notices are written in all. The journal is trimmed in steps of 64, not at each row, so
  // between 10000 and 10063 rows may be left.
  constexpr int kKept = 10000;
  // Past the bound by more than one trimming's worth.
  constexpr int kChanges = kKept + 2 * 64 + 5;
  const PushCommand notice{4, 2, 300, 1, 1766500000, 7};
  // One batch makes this a single commit instead of more than ten thousand.
  ASSERT_TRUE(Store().InBatch([&] {
    for (int i = 0; i < kChanges; ++i)
      if (!Store().Notify(notice)) return false;
    return true;
  }));
  // The limit is twice the number of changes, so it can't be what bounds the result.
  const std::vector<JournalEntry> entries = Store().JournalAfter(0, 2 * kChanges);
  EXPECT_GE(entries.size(), static_cast<std::size_t>(kKept));
  EXPECT_LT(entries.size(), static_cast<std::size_t>(kKept + 64));
  ASSERT_FALSE(entries.empty());
  // What is kept is the newest, without a gap.
  EXPECT_EQ(entries.back().id, kChanges);
  // Ids are consecutive, so the first must be the last minus the count plus one: with 10005 rows
  // kept, 10133 - 10005 + 1 = 129.
  EXPECT_EQ(entries.front().id, entries.back().id - static_cast<std::int64_t>(entries.size()) + 1);
}

TEST_F(PushRelayStoreTest, ABatchCommitsWhole) {
  // A batch function that returns false undoes what was done in it: both messages and both journal
  // rows are gone, and the last journal id is back at 0.
  bool ok = Store().InBatch([&] {
    PostSystemAt(1);
    PostSystemAt(2);
    return false;  // a failed step
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(Store().MessageCount(MsgKind::System), 0u);
  EXPECT_EQ(Store().LastJournalId(), 0);
  // The listener is called once for the commit and not once per post, so the two messages of the
  // batch count as one.
  int heard = 0;
  Store().SetChangeListener([&] { ++heard; });
  EXPECT_TRUE(Store().InBatch([&] {
    PostSystemAt(1);
    PostSystemAt(2);
    return true;
  }));
  EXPECT_EQ(Store().MessageCount(MsgKind::System), 2u);
  EXPECT_EQ(heard, 1);
}

TEST(PushRelayStoreOpenTest, AMissingDatabaseIsCreated) {
  TempRoot root;
  // Two levels of folders are missing, and opening the store has to make both. Nothing was there
  // to keep, so setAside stays empty.
  std::filesystem::path data = root.Path() / "NoSuchFolder" / "Data";
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data);
  ASSERT_TRUE(opened.store) << opened.error;
  EXPECT_TRUE(std::filesystem::exists(data / PushRelayStore::kFileName));
  EXPECT_FALSE(opened.setAside);
}

TEST(PushRelayStoreOpenTest, ADamagedDatabaseIsKeptAsideUntouchedAndTheStoreStartsEmpty) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A database whose pages are damaged: a real file with its table pages overwritten.
  std::string damaged;
  {
    TempRoot scratch;
    {
      // The inner block closes the store before the file is opened on its own. The 50 titles of
      // 500 bytes come to 25000 bytes, enough to fill table pages beyond the first 4096 bytes.
      auto store = PushRelayStore::Open(scratch.Data()).store;
      for (int i = 0; i < 50; ++i) store->PostSystem({.time = 1, .title = std::string(500, 'x')});
      store->InBatch([] { return true; });
    }
    std::filesystem::path file = scratch.Data() / PushRelayStore::kFileName;
    {
      // Fold the WAL into the file first, so that the file holds the tables.
      ZelvoCommon::SqliteDb::Open(file, nullptr)->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::ifstream in(file, std::ios::binary);
    damaged.assign(std::istreambuf_iterator<char>(in), {});
    // The first 4096 bytes stay as they were, SQLite's header among them, so the file still passes
    // for a database at its start and the damage lies in what follows.
    for (size_t i = 4096; i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xA5 ^ (i & 0xFF));
  }
  // Three depths of damage: no SQLite header at all, a header that begins with the right words and
  // goes on as garbage, and a good header with broken pages behind it.
  const Case cases[] = {
      {"not a database", std::string(5000, 'z')},
      {"a header of garbage", "SQLite format 3" + std::string(3000, '\xFF')},
      {"damaged pages", damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempRoot root;
    std::filesystem::path file = root.Data() / PushRelayStore::kFileName;
    // The stream is a temporary, closed and flushed at the end of the statement, so the bytes are
    // on disk before the store is opened.
    std::ofstream(file, std::ios::binary) << c.bytes;
    // The platform log of this root is <root>/Data/Groundwork.log.
    ::setenv("ZelvoBinPath", (root.Path() / "bin").c_str(), 1);
    PushRelayStore::OpenResult opened = PushRelayStore::Open(root.Data());
    ::unsetenv("ZelvoBinPath");
    // A damaged file is no failure to open: the store is there, works, and reports through
    // setAside where the old file went.
    ASSERT_TRUE(opened.store) << opened.error;
    ASSERT_TRUE(opened.setAside);
    std::ifstream aside(*opened.setAside, std::ios::binary);
    // The old file is compared byte for byte, so neither SQLite nor the store may have written to
    // it before it was put aside.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.bytes);
    EXPECT_EQ(opened.store->MessageCount(MsgKind::System), 0u);
    EXPECT_TRUE(opened.store->PostSystem({.time = 1, .title = "fresh"}));
#ifdef PUSHRELAY_LOGS_TO_GROUNDWORK
    // Checked only in builds that log to this file. The log must give both the damage and the path
    // of the kept copy, since that is how the data can be found again.
    std::string log = PushRelayTest::ReadFile(root.Data() / "Groundwork.log");
    EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
    EXPECT_NE(log.find("kept as " + opened.setAside->string()), std::string::npos) << log;
#endif
  }
}

// Every commit leaves the newest journal id in the signal file at its path,
// which the other processes' folder watches hear, also once the file was
// deleted or replaced since the last commit.
TEST_F(PushRelayStoreTest, TheSignalFileAtItsPathSaysTheNewestChange) {
  const std::filesystem::path signal = root_.Data() / PushRelayStore::kSignalFileName;
  // The file is opened anew by its path on each call, so the id comes from the file that is there
  // now. If there is none, id stays -1, which no journal id equals. The number is padded with
  // zeros but is still read as decimal.
  auto said = [&] {
    std::ifstream in(signal);
    long long id = -1;
    in >> id;
    return id;
  };
  struct Case {
    const char* what;
    std::function<void()> meddle;
  } cases[] = {
      {"left alone", [] {}},
      {"deleted", [&] { std::filesystem::remove(signal); }},
      {"replaced", [&] {
         // The rename puts a different file at the path. A writer that kept its old file open
         // would go on writing to one that no longer has a name, and the zeros of the new file
         // would be read here.
         const std::filesystem::path other = root_.Data() / "other";
         std::ofstream(other) << "00000000000000000000\n";
         std::filesystem::rename(other, signal);
       }},
  };
  DWORD time = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This first post makes sure a signal file exists to be deleted or replaced; the post after
    // the meddling is the one whose id must be read back.
    PostSystemAt(++time);
    c.meddle();
    PostSystemAt(++time);
    EXPECT_EQ(said(), Store().LastJournalId());
  }
}

}  // namespace
