// Handlers by event name: registration with the host, removal by user data, and
// delivery of event packets, also when handlers come and go during a delivery.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <zelvo/host/AppExports.h>

#include "apphost/AppHost.h"
#include "host/HostEvents.h"

namespace {

using F = PacketField;
using Lines = std::vector<std::string>;

struct Heard {
  std::string who;
  unsigned long app;
  bool flag;
};
// The handlers are built from a plain function, which has no object to write to, so Record finds
// the running test's list through this pointer. It is used unchecked, so events must be delivered
// between SetUp and TearDown.
std::vector<Heard>* gHeard = nullptr;

// data is the user data of the registration, read here as a C string, so a handler that will hear
// an event needs one of the fixture's labels. The tests that pass null deliver nothing.
void Record(void* data, unsigned long app, bool flag) {
  gHeard->push_back({static_cast<const char*>(data), app, flag});
}

std::unique_ptr<Event> NewHandler() { return std::make_unique<AppIdFlagEvent>(Record); }

class HostEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHeard = &heard_;
    host_.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
    ASSERT_TRUE(Startup(&host_, 5));
  }
  void TearDown() override {
    // Cleanup has to run while host_ still exists; the fixture's members are destroyed after
    // TearDown returns.
    Cleanup();
    gHeard = nullptr;
  }
  HostEventTable& Table() { return *host_.EventTable(); }
  const Lines& Journal() { return host_.Journal().Lines(); }
  std::vector<std::string> Who() {
    std::vector<std::string> who;
    for (const Heard& h : heard_) who.push_back(h.who);
    return who;
  }

  AppHost host_;
  std::vector<Heard> heard_;
  // Each array does two jobs: its address tells the handlers apart when one is removed, and its
  // text is what Record writes down.
  char first_[6] = "first";
  char second_[7] = "second";
  char third_[6] = "third";
};

TEST_F(HostEventsTest, RegistersOnceAndUnregistersWhenTheListEmpties) {
  EXPECT_EQ(HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), first_, kSelfCaller), S_OK);
  EXPECT_EQ(HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), second_, kSelfCaller), S_OK);
  // Two handlers but one post: the host is told of a name when its list gets the first handler,
  // and the second just joins the list.
  EXPECT_EQ(Journal(), (Lines{"post RegisterEvent caller=5 str:\"AppUpdate\""}));

  // Removal by user data leaves the other handler and sends nothing.
  EXPECT_EQ(HostEvents::UnregisterHandler(u"AppUpdate", first_, kSelfCaller), S_OK);
  EXPECT_EQ(Journal().size(), 1u);
  ASSERT_EQ(Table().count(u"AppUpdate"), 1u);
  EXPECT_EQ(Table()[u"AppUpdate"].size(), 1u);

  EXPECT_EQ(HostEvents::UnregisterHandler(u"AppUpdate", second_, kSelfCaller), S_OK);
  EXPECT_EQ(Journal().back(), "post UnRegisterEvent caller=5 str:\"AppUpdate\"");
  EXPECT_EQ(Table().count(u"AppUpdate"), 0u);
}

TEST_F(HostEventsTest, NullUserDataRemovesEveryHandler) {
  HostEvents::AddEventHandler(Table(), u"AppInstall", 5, NewHandler(), first_);
  HostEvents::AddEventHandler(Table(), u"AppInstall", 5, NewHandler(), second_);
  EXPECT_TRUE(HostEvents::RemoveEventHandler(Table(), u"AppInstall", 5, nullptr));
  EXPECT_TRUE(Table().empty());
  EXPECT_FALSE(HostEvents::RemoveEventHandler(Table(), u"AppInstall", 5, nullptr)) << "no list any more";
}

TEST_F(HostEventsTest, NullHandlerChangesNothing) {
  // Neither an empty list under the name nor a post to the host may be left behind, as either
  // would announce an event that nobody hears.
  HostEvents::AddEventHandler(Table(), u"AppUpdate", 5, nullptr, first_);
  EXPECT_TRUE(Table().empty());
  EXPECT_TRUE(Journal().empty());
}

TEST_F(HostEventsTest, DispatchReachesHandlersInRegistrationOrder) {
  HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), first_, kSelfCaller);
  HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), second_, kSelfCaller);
  HostEvents::RegisterHandler(u"AppUnInstall", NewHandler(), third_, kSelfCaller);

  EXPECT_TRUE(host_.SendEvent(u"AppUpdate", {F::U32(300), F::Bool(true)}));
  EXPECT_EQ(Who(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(heard_[0].app, 300u);
  EXPECT_TRUE(heard_[0].flag);

  heard_.clear();
  host_.SendEvent(u"AppRoamSetting", {F::U32(300), F::U32(6)});  // nobody listens
  EXPECT_TRUE(heard_.empty());
}

TEST_F(HostEventsTest, WrongFieldWidthsReadAsZero) {
  HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), first_, kSelfCaller);
  // The app id is sent two bytes wide and the flag four. The handler still runs, but gets 0
  // instead of 300, and false although the field holds 1: a field of the wrong width is not
  // converted.
  host_.SendEvent(u"AppUpdate", {F::U16(300), F::U32(1)});
  ASSERT_EQ(heard_.size(), 1u);
  EXPECT_EQ(heard_[0].app, 0u);
  EXPECT_FALSE(heard_[0].flag);
}

TEST_F(HostEventsTest, NameBufferHoldsSixtyThreeCharacters) {
  const std::u16string fits(63, u'e');
  const std::u16string longer(70, u'e');
  HostEvents::RegisterHandler(fits.c_str(), NewHandler(), first_, kSelfCaller);
  // Registration keeps all 70 characters, so this list is separate from the one for 63, and a
  // delivered name, cut at 63, cannot match it.
  HostEvents::RegisterHandler(longer.c_str(), NewHandler(), second_, kSelfCaller);

  host_.SendEvent(fits, {F::U32(1), F::Bool(true)});
  EXPECT_EQ(Who(), (std::vector<std::string>{"first"}));

  // The longer name is cut to its first 63 characters by the buffer, so it
  // reaches the handlers of the name that fits, never the longer one.
  heard_.clear();
  host_.SendEvent(longer, {F::U32(1), F::Bool(true)});
  EXPECT_EQ(Who(), (std::vector<std::string>{"first"}));
}

// A host that writes the name without ever terminating it.
class UnterminatedNamePacket : public IHostPacket {
 public:
  DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }
  BYTE* GetBuffer() override { return bytes_.data(); }
  DWORD GetCallId() override { return 0; }
  // Fills the last place too, where the terminator belongs. With 64 places the app gets 64 letters
  // and must end the name itself; the handler registered for 63 is then found.
  void GetName(WCHAR* buffer, DWORD capacity) override {
    for (DWORD i = 0; i < capacity; ++i) buffer[i] = u'e';
  }
  DWORD GetKind() override { return 4; }
  void ReservedSlot6() override {}
  // Nothing to free: the packet is a local of the test and owns its bytes.
  void Release() override {}

 private:
  std::vector<BYTE> bytes_ = packet_layout::Encode({F::U32(1), F::Bool(true)});
};

TEST_F(HostEventsTest, UnterminatedNameEndsAtTheBuffer) {
  HostEvents::RegisterHandler(std::u16string(63, u'e').c_str(), NewHandler(), first_, kSelfCaller);
  UnterminatedNamePacket packet;
  EXPECT_TRUE(OnResult(&packet));
  EXPECT_EQ(Who(), (std::vector<std::string>{"first"}));
}

// Handlers that change the list while an event is being delivered.
struct Mutation {
  enum What { RemoveSelf, RemoveNext, AddOne } what;
  void* target;
};
Mutation* gMutation = nullptr;

void Mutate(void* data, unsigned long app, bool flag) {
  Record(data, app, flag);
  if (!gMutation) return;
  // The request is copied and cleared before it is carried out, so it takes effect in the first
  // delivery of a case only, and gMutation does not outlive the local it points to.
  Mutation m = *gMutation;
  gMutation = nullptr;  // once
  switch (m.what) {
    case Mutation::RemoveSelf: HostEvents::UnregisterHandler(u"AppUpdate", data, kSelfCaller); break;
    case Mutation::RemoveNext: HostEvents::UnregisterHandler(u"AppUpdate", m.target, kSelfCaller); break;
    case Mutation::AddOne:
      HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), m.target, kSelfCaller);
      break;
  }
}

TEST_F(HostEventsTest, HandlersChangingTheListDuringDelivery) {
  struct Case {
    const char* name;
    Mutation::What what;
    std::vector<std::string> heardFirst;
    std::vector<std::string> heardNext;
  };
  const std::vector<Case> cases = {
      {"a handler removing itself", Mutation::RemoveSelf, {"first", "second"}, {"second"}},
      {"a handler removing the next one", Mutation::RemoveNext, {"first"}, {"first"}},
      {"a handler adding one", Mutation::AddOne, {"first", "second"}, {"first", "second", "third"}},
  };
  // Each case delivers twice. With RemoveNext, the first handler takes out the second before its
  // turn, so just "first" is heard both times. With AddOne, "third" joins during the first
  // delivery but is heard from the second on.
  for (const Case& c : cases) {
    Table().clear();
    HostEvents::RegisterHandler(u"AppUpdate", std::make_unique<AppIdFlagEvent>(Mutate), first_, kSelfCaller);
    HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), second_, kSelfCaller);
    Mutation m{c.what, c.what == Mutation::AddOne ? static_cast<void*>(third_) : static_cast<void*>(second_)};
    gMutation = &m;

    heard_.clear();
    host_.SendEvent(u"AppUpdate", {F::U32(1), F::Bool(true)});
    EXPECT_EQ(Who(), c.heardFirst) << c.name;

    heard_.clear();
    host_.SendEvent(u"AppUpdate", {F::U32(1), F::Bool(true)});
    EXPECT_EQ(Who(), c.heardNext) << c.name;
  }
}

TEST(HostEventsWithoutHost, RegistrationFails) {
  // No fixture here: without Startup there is no host to register with, so both calls must report
  // failure.
  EXPECT_EQ(HostEvents::RegisterHandler(u"AppUpdate", NewHandler(), nullptr, kSelfCaller), E_FAIL);
  EXPECT_EQ(HostEvents::UnregisterHandler(u"AppUpdate", nullptr, kSelfCaller), E_FAIL);
}

}  // namespace
