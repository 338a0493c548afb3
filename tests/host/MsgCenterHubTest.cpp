// The hub: store callback registration, broadcast to observers in order, the
// roaming-setting event turned into a shield notice, the current kind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <zelvo/host/AppExports.h>

#include "apphost/AppHost.h"
#include "pushstore/MsgCenterHub.h"
#include "support/FakeLibraries.h"

namespace {

// The lists belong to the test body and are shared by its observers, so order shows who heard a
// notice first, while the log keeps copies of the commands.
struct RecordingObserver : MsgObserver {
  std::vector<PushCommand>* log;
  int id;
  std::vector<int>* order;
  RecordingObserver(std::vector<PushCommand>* l, int i, std::vector<int>* o) : log(l), id(i), order(o) {}
  void OnPushCommand(const PushCommand* command) override {
    log->push_back(*command);
    order->push_back(id);
  }
};

using FirePush = void (*)(const PushCommand*);

TEST(MsgCenterHub, RegistersWithTheStoreAndBroadcastsInOrder) {
  ExpectInChild([] {
    // Chosen before the hub is first asked for, because the store that the hub registers with is
    // looked up in this folder.
    UseBinFolder(FakesFolder("store"));
    MsgCenterHub& hub = MsgCenterHub::Instance();
    const std::string store = FakesFolder("store/pushrelay.so");
    DWORD masks[4] = {};
    auto registered = FakeFunction<bool (*)(DWORD*)>(store, "FakePushCallback");
    ASSERT_TRUE(registered && registered(masks));
    // The fake returns the masks in the order app id, share kind, kinds, events. 31 sets the five
    // lowest bits and 15 the four lowest.
    EXPECT_EQ(std::vector<DWORD>(masks, masks + 4), (std::vector<DWORD>{0, 0, 31, 15}));

    std::vector<PushCommand> log;
    std::vector<int> order;
    RecordingObserver first(&log, 1, &order), second(&log, 2, &order);
    hub.AddObserver(&first);
    hub.AddObserver(&second);
    hub.AddObserver(&first);  // once only
    hub.AddObserver(nullptr);

    auto fire = FakeFunction<FirePush>(store, "FakeFirePush");
    ASSERT_TRUE(fire);
    const PushCommand share{2, 1, 300, 1, 1700000000, 0};
    // The fake store calls the callback the hub gave it, so this runs the whole way from store to
    // observers. Had the repeated AddObserver counted, order would be 1, 2, 1.
    fire(&share);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].appId, 300u);
    EXPECT_EQ(log[1].thirdKey, 1700000000u);

    fire(nullptr);
    EXPECT_EQ(order.size(), 2u) << "a null command broadcasts nothing";

    hub.RemoveObserver(&first);
    hub.RemoveObserver(&first);
    fire(&share);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
    // The observers are locals, so the hub must let go of them before the body returns.
    hub.RemoveObserver(&second);
  });
}

TEST(MsgCenterHub, ShieldSettingBecomesADynamicNotice) {
  ExpectInChild([] {
    AppHost host;
    host.SetDelivery([](IHostPacket* packet) { return OnResult(packet); });
    ASSERT_TRUE(Startup(&host, 5));
    MsgCenterHub& hub = MsgCenterHub::Instance();
    std::vector<PushCommand> log;
    std::vector<int> order;
    RecordingObserver observer(&log, 1, &order);
    hub.AddObserver(&observer);

    // The event travels through OnResult to the hub's own handler. Value 7 gives no notice; value
    // 6 gives one command of kind 1 with events 8 for the app id sent, 1234.
    host.SendEvent(u"AppRoamSetting", {PacketField::U32(1234), PacketField::U32(7)});
    EXPECT_TRUE(log.empty());
    host.SendEvent(u"AppRoamSetting", {PacketField::U32(1234), PacketField::U32(6)});
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, 1u);
    EXPECT_EQ(log[0].events, 8u);
    EXPECT_EQ(log[0].appId, 1234u);

    hub.RemoveObserver(&observer);
    Cleanup();
  });
}

// Rows and pages leave the hub from inside the notices their own clicks cause.
// The first observer removes itself and then the second, which it destroys:
// the second is never read again and the third still hears the notice once.
TEST(MsgCenterHub, ObserversRemovedDuringANoticeAreSkippedAndTheRestHearIt) {
  ExpectInChild([] {
    MsgCenterHub& hub = MsgCenterHub::Instance();
    std::vector<PushCommand> log;
    std::vector<int> order;
    auto second = std::make_unique<RecordingObserver>(&log, 2, &order);
    RecordingObserver third(&log, 3, &order);
    struct Remover : MsgObserver {
      MsgCenterHub* hub;
      std::unique_ptr<RecordingObserver>* victim;
      int heard = 0;
      void OnPushCommand(const PushCommand*) override {
        ++heard;
        hub->RemoveObserver(this);
        // The hub is told before the victim is destroyed, while its address is still valid. Both
        // removals happen inside Broadcast, so its walk has to cope with losing the current entry
        // and the next.
        hub->RemoveObserver(victim->get());
        victim->reset();
      }
    } first;
    first.hub = &hub;
    first.victim = &second;
    hub.AddObserver(&first);
    hub.AddObserver(second.get());
    hub.AddObserver(&third);

    hub.Broadcast(PushCommand{4, 1, 0, 0, 1700000000, 9});
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(order, (std::vector<int>{3}));
    hub.Broadcast(PushCommand{4, 2, 0, 0, 1700000000, 9});
    EXPECT_EQ(first.heard, 1) << "a removed observer hears nothing more";
    EXPECT_EQ(order, (std::vector<int>{3, 3}));
    hub.RemoveObserver(&third);
  });
}

TEST(MsgCenterHub, CurrentKindTakesOnlyKindsOneToFour) {
  MsgCenterHub& hub = MsgCenterHub::Instance();
  // Kind 3 is set first so that a refused value can be told from an accepted one: 0, 5, -1 and 2
  // to the power 40 must each leave System in place.
  hub.SetCurrentKind(3);
  for (long long outside : {0LL, 5LL, -1LL, 1LL << 40}) {
    hub.SetCurrentKind(outside);
    EXPECT_EQ(hub.CurrentKind(), MsgKind::System);
  }
  hub.SetCurrentKind(4);
  EXPECT_EQ(hub.CurrentKind(), MsgKind::MyShare);
}

}  // namespace
