// The three small platform libraries as the app meets them: copied into a
// temporary root's bin folder, loaded with dlopen, their tables filled by their
// exports and their entries called. They answer from the process's world.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <zelvo/libs/PlatformBlocks.h>

#include "state/WorldTestRoot.h"

namespace {

// Exercises libraries that hand out their functions as a table: an export fills a zeroed block,
// and a test picks an entry by its index and casts it to the type of the call. The world opened in
// SetUp holds the data, which tests write there and read back through the entries. The journal
// records calls and can hold fixed answers, while the run loop delivers notices and moves the
// clock. The libraries stay loaded until TearDown, because the entries point into them.
class PlatformLibsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = ZelvoState::OpenSharedWorld(root_.Path());
    ASSERT_TRUE(world_);
  }
  void TearDown() override {
    // Each successful load has its own dlclose, which matches the loader's counting. No entry may
    // be called after this.
    for (void* handle : handles_) dlclose(handle);
  }

  // The export `name` of bin/<library> in the test's root.
  template <class Function>
  Function Export(const char* library, const char* name) {
    // Nothing remembers a library already loaded: another call would copy over the file in use. A
    // test therefore fetches each library once and keeps the block.
    const std::filesystem::path copy = root_.Bin() / library;
    std::filesystem::copy_file(std::filesystem::path(ZELVO_TEST_BIN) / library, copy,
                               std::filesystem::copy_options::overwrite_existing);
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // library's names from serving others.
    void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_TRUE(handle) << dlerror();
    if (!handle) return nullptr;
    handles_.push_back(handle);
    return reinterpret_cast<Function>(dlsym(handle, name));
  }
  DataCenterBlock DataCenter() {
    // Zeroed first, so an entry the library does not fill stays null. If the export is missing the
    // whole block is null, which the callers' checks on the entries then report.
    DataCenterBlock block{};
    auto fill = Export<ZelvoDataCenterFunction>("datahub.so", PlatformExportNames::kZelvoDataCenter);
    if (fill) fill(&block);
    return block;
  }
  EngineBlock Engine() {
    EngineBlock block{};
    auto fill = Export<GetZelvoEngineFunction>("svcengine.so", PlatformExportNames::kGetZelvoEngine);
    if (fill) fill(&block);
    return block;
  }
  // The cast is unchecked: Function has to be the type that belongs to this index.
  template <class Function>
  static Function Entry(void* const* entries, int index) {
    return reinterpret_cast<Function>(entries[index]);
  }
  std::vector<std::string> Journal() const { return ZelvoState::PlatformJournal::Instance().Lines(); }

  WorldTestRoot root_;
  ZelvoState::World* world_ = nullptr;
  std::vector<void*> handles_;
};

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST_F(PlatformLibsTest, DataCenterFillsOnlyTheEntriesTheAppCalls) {
  const DataCenterBlock block = DataCenter();
  // Walks the whole table, so an entry filled in excess fails just as a missing one does.
  for (int i = 0; i < DataCenterEntry::kCount; ++i) {
    const bool wanted = i == 3 || i == 4 || i == 13 || i == 17 || i == 26;
    EXPECT_EQ(block.entries[i] != nullptr, wanted) << "entry " << i;
  }
}

TEST_F(PlatformLibsTest, FriendDetailsAtTheirOffsets) {
  // Both names are longer than their fields; the cut falls between characters.
  const std::string nickname = Repeat("\xC3\xA9", 60);        // é, 2 bytes each: 49 fit in 99
  const std::string givenName = Repeat("\xE4\xB8\xAD", 700);  // 中, 3 bytes each: 631 fit in 1895
  ASSERT_TRUE(world_->PutFriend({.id = 300101,
                                 .key = 0x01020304,
                                 .nickname = nickname,
                                 .givenName = givenName,
                                 .headPicture = 0x1234}));
  auto details = Entry<FriendDetailsFunction>(DataCenter().entries, DataCenterEntry::kFriendDetails);
  ASSERT_TRUE(details);

  std::vector<BYTE> record(kFriendDetailsSize, 0);
  ASSERT_TRUE(details(300101, record.data()));
  // The key 0x01020304 is stored with its lowest byte first.
  EXPECT_EQ(std::vector<BYTE>(record.begin(), record.begin() + 4), (std::vector<BYTE>{4, 3, 2, 1}));
  const auto text = [&](std::size_t offset) {
    return std::string(reinterpret_cast<const char*>(&record[offset]));
  };
  // 49 characters of 2 bytes make 98. The one byte left of the 99 could only take half a
  // character, so it is not used.
  EXPECT_EQ(text(6), nickname.substr(0, 98));
  // The head picture's number 0x1234 follows at 106, again with the low byte first.
  EXPECT_EQ(record[106], 0x34);
  EXPECT_EQ(record[107], 0x12);
  // 631 characters of 3 bytes make 1893; the 2 bytes left of the 1895 are too few for another one.
  EXPECT_EQ(text(132), givenName.substr(0, 1893));
  EXPECT_EQ(record[132 + 1893], 0);
  EXPECT_EQ(record[kFriendDetailsSize - 1], 0);

  std::vector<BYTE> untouched(kFriendDetailsSize, 0);
  // An unknown friend gives false and leaves the record as it was; a null record is refused even
  // for a friend that exists.
  EXPECT_FALSE(details(424242, untouched.data()));
  EXPECT_EQ(untouched, std::vector<BYTE>(kFriendDetailsSize, 0));
  EXPECT_FALSE(details(300101, nullptr));
  EXPECT_EQ(Journal().front(), "FriendDetails friend=300101");
}

TEST_F(PlatformLibsTest, FriendPictureByKey) {
  // The zero byte in the middle shows that the length, not a terminator, tells where the picture
  // ends.
  const std::vector<std::uint8_t> picture{0x89, 'P', 0, 'G', 0xFF};
  ASSERT_TRUE(world_->PutFriend({.id = 1, .key = 11, .picture = picture}));
  ASSERT_TRUE(world_->PutFriend({.id = 2, .key = 22}));
  const DataCenterBlock block = DataCenter();
  auto has = Entry<FriendHasPictureFunction>(block.entries, DataCenterEntry::kFriendHasPicture);
  auto bytes = Entry<FriendPictureFunction>(block.entries, DataCenterEntry::kFriendPicture);
  ASSERT_TRUE(has && bytes);

  const struct {
    DWORD key;
    // A friend without a picture and a key nobody has give the same result: no block and length 0.
    std::vector<std::uint8_t> picture;
  } cases[] = {{11, picture}, {22, {}}, {99, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(has(c.key, 12), !c.picture.empty());
    // Both start with wrong values, so the entry has to write them even when there is no picture:
    // a pointer or length left alone would show as 1 or 77.
    BYTE* block = reinterpret_cast<BYTE*>(1);
    DWORD length = 77;
    bytes(c.key, &block, &length);
    ASSERT_EQ(length, c.picture.size());
    EXPECT_EQ(block == nullptr, c.picture.empty());
    if (block) {
      EXPECT_EQ(std::vector<std::uint8_t>(block, block + length), c.picture);
    }
    // The block belongs to the caller and is released with free, which accepts the null of the
    // empty cases.
    std::free(block);  // as the app releases it
  }
  bytes(11, nullptr, nullptr);  // nowhere to put it: nothing happens
}

// The callback is a plain function without a context argument, so what it receives has to go into
// globals.
DWORD gNoticeFirst = 0;
DWORD gNoticeSecond = 0;
int gNotices = 0;
void Notice(DWORD first, DWORD second) {
  gNoticeFirst = first;
  gNoticeSecond = second;
  ++gNotices;
}

TEST_F(PlatformLibsTest, FriendChangesNoticeOnALaterTurn) {
  // The globals outlive a test, so the count starts afresh here.
  gNotices = 0;
  const DataCenterBlock block = DataCenter();
  auto add = Entry<AddNoticeCallbackFunction>(block.entries, DataCenterEntry::kAddNoticeCallback);
  auto remove = Entry<RemoveNoticeCallbackFunction>(block.entries, DataCenterEntry::kRemoveNoticeCallback);
  ASSERT_TRUE(add && remove);
  add(&Notice, 0);
  add(&Notice, 0);  // once is enough
  ASSERT_TRUE(world_->PutFriend({.id = 300102, .key = 2, .nickname = "Alice"}));
  EXPECT_EQ(gNotices, 0);  // never inside the change
  // The change only queues the notice; this turn of the loop delivers it. The count of 1 also
  // shows that adding the callback twice did not double it.
  KVRunLoop::Instance().RunPending();
  EXPECT_EQ(gNotices, 1);
  EXPECT_EQ(gNoticeFirst, 1u);
  // The second value is the id of the friend that changed.
  EXPECT_EQ(gNoticeSecond, 300102u);

  remove(&Notice);
  // Removing a friend is a change as well, but the callback is gone, so the count stays at 1.
  ASSERT_TRUE(world_->RemoveFriend(300102));
  KVRunLoop::Instance().RunPending();
  EXPECT_EQ(gNotices, 1);
}

TEST_F(PlatformLibsTest, EngineListsThePlatformsWebHosts) {
  ASSERT_TRUE(world_->SetWebHosts({"zelvo.example", "apps.zelvo.example"}));
  const EngineBlock block = Engine();
  auto hosts = Entry<WebHostsFunction>(block.entries, EngineEntry::kWebHosts);
  ASSERT_TRUE(hosts);
  // A null buffer asks for the size. Each host ends in a line break, 14 + 19 = 33 bytes here, and
  // the closing zero makes 34.
  const DWORD size = hosts(nullptr, 0);
  const std::string list = "zelvo.example\napps.zelvo.example\n";
  ASSERT_EQ(size, list.size() + 1);
  std::string small(4, 'x');
  hosts(small.data(), static_cast<DWORD>(small.size()));
  EXPECT_EQ(small, "xxxx") << "a buffer too small is left as it was";
  std::string text(size, 'x');
  EXPECT_EQ(hosts(text.data(), size), size);
  EXPECT_EQ(std::string(text.c_str()), list);
}

TEST_F(PlatformLibsTest, EngineAccountKeyAndClock) {
  // Starts with a zero byte, so the key must be handled by its length and not as text.
  const std::vector<std::uint8_t> key{0x00, 0xAB, 0x10, 0xFF, 0x7F};
  ASSERT_TRUE(world_->SetAccountNumber(10001));
  const EngineBlock block = Engine();
  for (int i = 0; i < EngineEntry::kCount; ++i) {
    // Compares the whole table with the wanted indexes, so an extra entry fails too.
    EXPECT_EQ(block.entries[i] != nullptr, i == 6 || i == 16 || i == 19 || i == EngineEntry::kWebHosts)
        << "entry " << i;
  }
  auto account = Entry<AccountNumberFunction>(block.entries, EngineEntry::kAccountNumber);
  auto signInKey = Entry<WebSignInKeyFunction>(block.entries, EngineEntry::kWebSignInKey);
  auto now = Entry<CurrentTimeFunction>(block.entries, EngineEntry::kCurrentTime);
  ASSERT_TRUE(account && signInKey && now);
  EXPECT_EQ(account(), 10001u);

  EXPECT_EQ(signInKey(nullptr, 0), 0u);  // no key yet
  ASSERT_TRUE(world_->SetWebSignInKey(key));
  const DWORD size = signInKey(nullptr, 0);
  ASSERT_EQ(size, key.size());
  std::vector<BYTE> shortBuffer(size - 1, 0xEE);
  // One byte too few: the call still returns the full size of 5, so a caller can tell that nothing
  // was written and try again with enough room.
  EXPECT_EQ(signInKey(shortBuffer.data(), size - 1), size);
  EXPECT_EQ(shortBuffer, std::vector<BYTE>(size - 1, 0xEE));  // too small: left alone
  std::vector<BYTE> buffer(size, 0xEE);
  EXPECT_EQ(signInKey(buffer.data(), size), size);
  EXPECT_EQ(buffer, key);

  KVRunLoop::Instance().UseManualClock(0);
  ZelvoState::SetClockEpoch(1767225600);
  EXPECT_EQ(now(), 1767225600u);
  // 61,500 ms add 61 whole seconds to the epoch, giving 1767225661; the half second is dropped.
  KVRunLoop::Instance().AdvanceClock(61 * 1000 + 500);
  EXPECT_EQ(now(), 1767225661u);
}

// No account number is put into the world, so the 5 can only be the fixed answer. The exact
// journal also shows that calls with a fixed answer are recorded and that filling the table is
// not.
TEST_F(PlatformLibsTest, EngineAnswersSetForIt) {
  ZelvoState::PlatformJournal::Instance().SetAnswer("AccountNumber", 5);
  ZelvoState::PlatformJournal::Instance().SetAnswer("CurrentTime", 86400);
  const EngineBlock block = Engine();
  EXPECT_EQ(Entry<AccountNumberFunction>(block.entries, EngineEntry::kAccountNumber)(), 5u);
  EXPECT_EQ(Entry<CurrentTimeFunction>(block.entries, EngineEntry::kCurrentTime)(), 86400u);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"AccountNumber", "CurrentTime"}));
}

TEST_F(PlatformLibsTest, RunAppIsJournaledAndAnswered) {
  auto run = Export<ZCRunAppFunction>("zelvocore.so", PlatformExportNames::kZCRunApp);
  ASSERT_TRUE(run);
  std::vector<std::string> sunk;
  // The sink receives each line in addition to the journal, which is why both are compared with
  // the same list below.
  ZelvoState::PlatformJournal::Instance().SetSink([&](const std::string& line) { sunk.push_back(line); });
  std::vector<std::pair<std::uint32_t, std::u16string>> launches;
  ZelvoState::SetLaunchHook(
      [&](std::uint32_t app, const std::u16string& text) { launches.emplace_back(app, text); });

  EXPECT_EQ(run(42, u"mode=app&startSource=msg_center_dynamic"), 1u);
  // The fixed answer stays in force, so both of the following calls return 0; before it the result
  // was 1.
  ZelvoState::PlatformJournal::Instance().SetAnswer("ZCRunApp", 0);
  EXPECT_EQ(run(7, u"mode=app&pushParam=say \"hi\""), 0u);
  // A null text is accepted and journaled as an empty one.
  EXPECT_EQ(run(8, nullptr), 0u);

  // Quotes within the text are written with a backslash, so the end of the quoted value stays
  // clear.
  const std::vector<std::string> expected{
      "ZCRunApp app=42 text=\"mode=app&startSource=msg_center_dynamic\"",
      "ZCRunApp app=7 text=\"mode=app&pushParam=say \\\"hi\\\"\"",
      "ZCRunApp app=8 text=\"\"",
  };
  EXPECT_EQ(Journal(), expected);
  EXPECT_EQ(sunk, expected);
  // The launch hook ran for the calls that answered 0 as well: three calls, three launches.
  ASSERT_EQ(launches.size(), 3u);
  EXPECT_EQ(launches[0],
            (std::pair<std::uint32_t, std::u16string>{42, u"mode=app&startSource=msg_center_dynamic"}));
}

TEST_F(PlatformLibsTest, WithoutAWorldNothingIsKnown) {
  // SetUp has opened a world, so it is closed before the libraries are loaded and called.
  ZelvoState::CloseSharedWorld();  // no ZelvoBinPath either
  unsetenv("ZelvoBinPath");
  const DataCenterBlock hub = DataCenter();
  std::vector<BYTE> record(kFriendDetailsSize, 0);
  // The table is filled even without a world, so the entries can be called; they answer false or
  // 0.
  EXPECT_FALSE(Entry<FriendDetailsFunction>(hub.entries, DataCenterEntry::kFriendDetails)(1, record.data()));
  EXPECT_FALSE(Entry<FriendHasPictureFunction>(hub.entries, DataCenterEntry::kFriendHasPicture)(1, 12));
  const EngineBlock engine = Engine();
  EXPECT_EQ(Entry<AccountNumberFunction>(engine.entries, EngineEntry::kAccountNumber)(), 0u);
  EXPECT_EQ(Entry<WebSignInKeyFunction>(engine.entries, EngineEntry::kWebSignInKey)(nullptr, 0), 0u);
}

}  // namespace
