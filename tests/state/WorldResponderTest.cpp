/*
 * Tests the answers a WorldResponder gives to an app's host calls out of a World catalog. A call
 * is encoded into a packet and either invoked, which returns the answer at once, or posted, with
 * any outcome arriving later as an event that the fixture collects. Delayed work runs on the
 * process-wide run loop, whose manual clock the tests move by hand, so nothing happens until a
 * test advances it. The responder works on both the host and the world and therefore goes away
 * before the world does.
 */
#include "apphost/WorldResponder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <zelvo/groundwork/UtilConvert.h>

#include "state/WorldTestRoot.h"

namespace {

using F = PacketField;

// What the host delivered, copied out of the packet so that a test can compare it after the
// delivery has returned.
struct Event {
  std::u16string name;
  std::vector<BYTE> buffer;
};

// A host with the world's answers, and the events it sends the app.
class WorldResponderTest : public ::testing::Test {
 protected:
  // The three apps cover the cases the tests need: 2001 is installed and complete, 2002 is not
  // installed and holds its details back, and 2003 is one whose installation fails.
  void SetUp() override {
    world_ = ZelvoState::World::Open(root_.Path());
    ASSERT_TRUE(world_);
    world_->PutApp({.id = 2001,
                    .name = "Star Farm",
                    .icon16 = "Data/AppIcons/2001_16.png",
                    .icon48 = "Data/AppIcons/2001_48.png",
                    .category = "Games",
                    .maker = "M",
                    .version = "1.0",
                    .onlineDate = 86400,
                    .description = "D",
                    .installed = true});
    world_->PutApp(
        {.id = 2002, .name = "Late Icon", .icon48 = "Data/AppIcons/2002_48.png", .detailsHeldBack = true});
    world_->PutApp({.id = 2003, .name = "Broken Install", .installSucceeds = false});
    // Set before the responder exists, so that each delay it starts is measured on the manual
    // clock.
    KVRunLoop::Instance().UseManualClock(0);
    responder_ = std::make_unique<WorldResponder>(host_, *world_);
    host_.SetDelivery([this](IHostPacket* packet) {
      WCHAR name[64] = {};
      packet->GetName(name, 64);
      events_.push_back(
          {name, std::vector<BYTE>(packet->GetBuffer(), packet->GetBuffer() + packet->GetBufferSize())});
      return true;
    });
  }
  // The responder was built on the world, so it has to go first.
  void TearDown() override {
    responder_.reset();
    world_.reset();
  }

  // The fields of the answer to a waited call, in write order; nothing when null.
  std::optional<std::vector<packet_layout::FieldBytes>> Wait(const std::u16string& api,
                                                             const std::vector<PacketField>& args) {
    IHostCall* call = Call(api, args);
    // A null result means there was no answer within the call. That is kept apart from an answer
    // with no fields, which gives an empty list.
    IHostPacket* result = call->Invoke(3000);
    call->Release();
    if (!result) return std::nullopt;
    // The bytes are copied before the packet is released and stay in the fixture, because the
    // fields returned are read out of this copy.
    answers_.emplace_back(result->GetBuffer(), result->GetBuffer() + result->GetBufferSize());
    result->Release();
    // The cursor starts with the field written last, so each one is put in front: A and B written
    // in that order come out as B, A and end up as A, B.
    std::vector<packet_layout::FieldBytes> fields;
    packet_layout::FieldCursor cursor(answers_.back().data(), static_cast<DWORD>(answers_.back().size()));
    while (auto field = cursor.Next()) fields.insert(fields.begin(), *field);
    return fields;
  }
  // The marker in angle brackets stands for a missing answer or a wrong number of fields, so
  // neither can pass for an empty text.
  std::u16string WaitText(const std::u16string& api, const std::vector<PacketField>& args) {
    auto fields = Wait(api, args);
    return fields && fields->size() == 1 ? packet_layout::DecodeString(fields->front()) : u"<no text>";
  }
  // Sends a call without waiting; whatever it leads to shows up in events_ once the loop is
  // turned.
  void Post(const std::u16string& api, const std::vector<PacketField>& args) {
    IHostCall* call = Call(api, args);
    EXPECT_NE(call->Post(), -1);
    call->Release();
  }
  std::vector<BYTE> Encoded(std::vector<PacketField> fields) { return packet_layout::Encode(fields); }

  WorldTestRoot root_;
  std::unique_ptr<ZelvoState::World> world_;
  AppHost host_;
  std::unique_ptr<WorldResponder> responder_;
  std::vector<Event> events_;
  std::deque<std::vector<BYTE>> answers_;

 private:
  // Builds a call with its arguments laid out as packet bytes. The caller owns it and must release
  // it; the buffer has to be reserved before it is written.
  IHostCall* Call(const std::u16string& api, const std::vector<PacketField>& args) {
    IHostCall* call = host_.CreateCall(7, api.c_str());
    const std::vector<BYTE> bytes = packet_layout::Encode(args);
    call->Reserve(static_cast<DWORD>(bytes.size()));
    std::memcpy(call->GetBuffer(), bytes.data(), bytes.size());
    return call;
  }
};

// The catalog keeps icon paths relative to the root, and the answer carries them with the root in
// front. A key or an app that is not known gives an empty text, not a missing answer.
TEST_F(WorldResponderTest, AppDetailsComeFromTheCatalog) {
  const std::string root = root_.Path().string();
  const struct {
    std::u16string key;
    std::string answer;
  } cases[] = {
      {u"name", "Star Farm"},
      {u"logo_16_url", root + "/Data/AppIcons/2001_16.png"},
      {u"logo_48_url", root + "/Data/AppIcons/2001_48.png"},
      {u"class_name", "Games"},
      {u"company_name", "M"},
      {u"version", "1.0"},
      {u"online_date", "86400"},
      {u"desc", "D"},
      {u"no_such_key", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2001), F::Str(c.key)}), Util::Convert::Utf8ToUtf16(c.answer))
        << c.answer;
  }
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(9999), F::Str(u"name")}), u"");
}

// The key is read where it lies in the call and the answer laid out straight
// into the packet: the bytes are still exactly those of one string field, and
// a key is the text up to its first NUL, neither more nor less.
TEST_F(WorldResponderTest, AppDetailAnswersAreOneStringFieldByteForByte) {
  // The maker's name ends in C3, the first byte of a two-byte UTF-8 sequence whose second byte is
  // missing.
  world_->PutApp({.id = 2004, .name = "Étoile 星", .maker = "Caf\xC3"});
  const struct {
    DWORD app;
    std::u16string key;
    std::u16string answer;
  } cases[] = {
      {2001, u"name", u"Star Farm"},
      {2001, std::u16string(u"name\0tail", 9), u"Star Farm"},
      {2001, u"nam", u""},
      {2001, u"names", u""},
      {2001, u"", u""},
      {2004, u"name", u"Étoile 星"},
      {2004, u"company_name", u"Caf\uFFFD"},  // a broken sequence, as the converter mends it
      {2003, u"desc", u""},
  };
  for (const auto& c : cases) {
    // Invoked directly and not through Wait, which would decode the fields and hide a difference
    // in the raw bytes.
    IHostCall* call = host_.CreateCall(7, u"QueryAppInfo");
    const std::vector<BYTE> request = Encoded({F::U32(c.app), F::Str(c.key)});
    call->Reserve(static_cast<DWORD>(request.size()));
    std::memcpy(call->GetBuffer(), request.data(), request.size());
    IHostPacket* result = call->Invoke(3000);
    call->Release();
    ASSERT_TRUE(result);
    const std::vector<BYTE> bytes(result->GetBuffer(), result->GetBuffer() + result->GetBufferSize());
    result->Release();
    EXPECT_EQ(bytes, Encoded({F::Str(c.answer)})) << c.app << " " << Util::Convert::Utf16ToUtf8(c.key);
  }
}

TEST_F(WorldResponderTest, InstalledAndRoamingAnswers) {
  // An answer that is missing or has more than one field becomes 0xDEAD, which matches neither of
  // the expected values 0 and 1.
  auto u32 = [](const std::optional<std::vector<packet_layout::FieldBytes>>& fields) {
    return fields && fields->size() == 1 ? packet_layout::GetU32(fields->front().data) : 0xDEADu;
  };
  EXPECT_EQ(u32(Wait(u"CheckAppInstalled", {F::U32(2001)})), 1u);
  EXPECT_EQ(u32(Wait(u"CheckAppInstalled", {F::U32(2002)})), 0u);
  EXPECT_EQ(u32(Wait(u"CheckAppInstalled", {F::U32(9999)})), 0u);

  // A boolean takes one byte, so the length is tested before that byte is read. A malformed answer
  // counts as false.
  auto roam = [&](DWORD app, DWORD flag) {
    auto fields = Wait(u"GetAppRoamBoolean", {F::U32(app), F::U32(flag)});
    return fields && fields->size() == 1 && fields->front().length == 1 && fields->front().data[0] == 1;
  };
  EXPECT_FALSE(roam(2001, 6));
  Post(u"SetAppRoamBoolean", {F::U32(2001), F::U32(6), F::Bool(true)});
  EXPECT_TRUE(world_->RoamBoolean(2001, 6));
  EXPECT_TRUE(roam(2001, 6));
  EXPECT_FALSE(roam(2001, 7));
}

TEST_F(WorldResponderTest, AnotherProcesssCatalogChangeIsAnsweredFromTheNextTurn) {
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2001), F::Str(u"name")}), u"Star Farm");
  ASSERT_TRUE(root_.CommitElsewhere("UPDATE apps SET name = 'Moon Farm' WHERE id = 2001"));
  // Moving the clock by 0 gives the loop a turn without letting time pass, and the world looks for
  // commits of others once in each turn.
  KVRunLoop::Instance().AdvanceClock(0);
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2001), F::Str(u"name")}), u"Moon Farm");

  // The once-per-turn rule is the responder's doing and ends with it, leaving the world as it was
  // before.
  EXPECT_TRUE(world_->LooksForOtherCommitsOncePerTurn());
  responder_.reset();
  EXPECT_FALSE(world_->LooksForOtherCommitsOncePerTurn()) << "the world looks as it did before the host answered";
}

TEST_F(WorldResponderTest, RoamingFlagChangedInTheProcessIsToldToTheAppOnALaterTurn) {
  // Another connection to the same world, as the push store's when it shields an app.
  std::unique_ptr<ZelvoState::World> store = ZelvoState::World::Open(root_.Path());
  ASSERT_TRUE(store);
  store->SetRoamBoolean(2001, 6, true);
  EXPECT_TRUE(events_.empty()) << "not inside the call that changed it";
  KVRunLoop::Instance().AdvanceClock(0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, u"AppRoamSetting");
  // The event names the app and the flag but not the new value; an app that wants it has to ask.
  EXPECT_EQ(events_[0].buffer, Encoded({F::U32(2001), F::U32(6)}));

  store->SetRoamBoolean(2001, 6, true);  // no change
  // A change through the responder's own world is told as well. Of these two calls the first sets
  // what is already set, so the next turn brings one event, for flag 7.
  world_->SetRoamBoolean(2001, 7, true);
  KVRunLoop::Instance().AdvanceClock(0);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].buffer, Encoded({F::U32(2001), F::U32(7)}));
}

// Both outcomes arrive together once the full delay has passed, in the order they were posted.
// Stopping 1 ms short shows that neither the event nor the installed state comes early.
TEST_F(WorldResponderTest, InstallEndsWithTheWorldsOutcomeAfterTheDelay) {
  Post(u"InstallApp", {F::U32(2002), F::U32(42)});
  Post(u"InstallApp", {F::U32(2003), F::U32(42)});
  KVRunLoop::Instance().AdvanceClock(WorldResponder::kInstallDelayMs - 1);
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(world_->IsInstalled(2002));
  KVRunLoop::Instance().AdvanceClock(1);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].name, u"AppInstall");
  // The second number of the request, 42, comes back unchanged between the app and the outcome.
  EXPECT_EQ(events_[0].buffer, Encoded({F::U32(2002), F::U32(42), F::Bool(true)}));
  EXPECT_EQ(events_[1].buffer, Encoded({F::U32(2003), F::U32(42), F::Bool(false)}));
  EXPECT_TRUE(world_->IsInstalled(2002));
  EXPECT_FALSE(world_->IsInstalled(2003));
}

TEST_F(WorldResponderTest, UpdateOfHeldBackDetailsSendsAppUpdate) {
  // Until the update has arrived, held-back details read as an empty name even though the catalog
  // has one.
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2002), F::Str(u"name")}), u"");
  ASSERT_TRUE(Wait(u"UpdateAppInfo", {F::U32(2002)}));
  ASSERT_TRUE(Wait(u"UpdateAppInfo", {F::U32(2002)}));  // one update on its way is enough
  ASSERT_TRUE(Wait(u"UpdateAppInfo", {F::U32(2001)}));  // nothing held back: no event
  KVRunLoop::Instance().AdvanceClock(WorldResponder::kUpdateDelayMs - 1);
  EXPECT_TRUE(events_.empty());
  KVRunLoop::Instance().AdvanceClock(1);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, u"AppUpdate");
  EXPECT_EQ(events_[0].buffer, Encoded({F::U32(2002), F::Bool(true)}));
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2002), F::Str(u"name")}), u"Late Icon");
  // Waits ten more delays, to show that the second request did not merely queue its event for
  // later.
  KVRunLoop::Instance().AdvanceClock(10 * WorldResponder::kUpdateDelayMs);
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(WorldResponderTest, RunAppAnswersWhetherTheAppStarted) {
  // Runs what setting up may have left in the host, so that each turn below brings the result of
  // its own call.
  host_.RunPending();
  const struct {
    DWORD app;
    bool started;
  } cases[] = {{2001, true}, {2002, false}, {9999, false}};
  for (const auto& c : cases) {
    IHostCall* call = host_.CreateCall(7, u"RunApp");
    const std::vector<BYTE> bytes = Encoded({F::U32(c.app), F::Str(u"p=1")});
    call->Reserve(static_cast<DWORD>(bytes.size()));
    std::memcpy(call->GetBuffer(), bytes.data(), bytes.size());
    // Asked for before posting, so that the posted call reports its result as an event instead of
    // dropping it.
    call->SetWantResult(true);
    call->Post();
    call->Release();
    events_.clear();
    host_.RunPending();
    ASSERT_EQ(events_.size(), 1u);
    // Of the three apps 2001 alone is installed, and it is the one that starts; one not installed
    // and one unknown both report false.
    EXPECT_EQ(events_[0].buffer, Encoded({F::U32(c.app), F::Bool(c.started)})) << c.app;
  }
}

TEST_F(WorldResponderTest, ATestsAnswerStillWins) {
  // The world answers this call with 0 or 1, so a 2 can have come from the test alone.
  host_.SetAnswer(u"CheckAppInstalled", HostAnswer::With({F::U32(2)}));
  host_.SetResponder(u"InstallApp", [](const HostCallInfo&) { return HostAnswer::Empty(); });
  auto fields = Wait(u"CheckAppInstalled", {F::U32(9999)});
  ASSERT_TRUE(fields && fields->size() == 1);
  EXPECT_EQ(packet_layout::GetU32(fields->front().data), 2u);
  Post(u"InstallApp", {F::U32(2002), F::U32(42)});
  KVRunLoop::Instance().AdvanceClock(WorldResponder::kInstallDelayMs);
  EXPECT_TRUE(events_.empty());
  // Calls the test did not answer itself still reach the world.
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2001), F::Str(u"name")}), u"Star Farm");
}

// The installation is still waiting for its delay when the responder goes, so neither an event nor
// an answer may follow.
TEST_F(WorldResponderTest, GoingAwayCancelsWhatIsOnItsWay) {
  Post(u"InstallApp", {F::U32(2002), F::U32(42)});
  responder_.reset();
  KVRunLoop::Instance().AdvanceClock(WorldResponder::kInstallDelayMs);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(WaitText(u"QueryAppInfo", {F::U32(2001), F::Str(u"name")}),
            u"<no text>");  // the host's empty answer
}

}  // namespace
