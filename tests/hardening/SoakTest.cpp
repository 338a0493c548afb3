// The soak: 100 000 random push commands and store changes through the hub,
// the real store and the main window's pages, on the run loop's manual clock.
// In the normal build the heap in use after the run equals the heap after a
// warm-up within a small bound (the allocator's own statistics); under ASan
// those mean nothing, and LeakSanitizer checks the run instead.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <random>

#include "HardeningSupport.h"
#include "ZelvoState.h"
#include "support/FakeLibraries.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"
#include "support/UiConfigStandIn.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZELVO_HARDENING_ASAN 1
#endif

namespace {

// The warm-up fills what is bounded by design: the store keeps its last 10 000
// journaled changes (a read-state step that changes a state writes one), and SQLite's page
// cache grows with them.
constexpr int kWarmUpSteps = 120000;
constexpr int kSoakSteps = 100000;
// Heap growth allowed over the run after the warm-up: room for the allocator's
// own bookkeeping, far below what one record kept per step would take.
constexpr std::size_t kGrowthBound = 64 * 1024;

class Soak {
 public:
  explicit Soak(AppHost& host) : host_(host) {}

  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      Step();
      if (++steps_ % 50 == 0) {
        KVRunLoop::Instance().AdvanceClock(20);
        Settle(host_);
        // The host's and the platform's journals keep every call they saw, for
        // a test to read; emptied as the soak goes, so that the heap measured
        // is the app's and not that record (each dynamic row asks the
        // roam-settings library and the host once).
        host_.Journal().Clear();
        ZelvoState::PlatformJournal::Instance().Clear();
      }
    }
  }

 private:
  DWORD Pick(std::initializer_list<DWORD> choices) { return choices.begin()[rng_() % choices.size()]; }
  MsgKind AnyKind() { return static_cast<MsgKind>(1 + rng_() % 4); }

  void Step() {
    switch (rng_() % 12) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4: {
        // A push command as the store sends them, numbers out of range included.
        PushCommand command{};
        command.kind = Pick({1, 2, 4, 8, 16, 0, 3, 32});
        command.events = rng_() % 16;
        command.appId = Pick({0, 300, 2001, 0xFFFFFFFFu});
        command.shareKind = rng_() % 4;
        command.msgId = rng_() % 8;
        MsgCenterHub::OnStoreCommand(&command);
        break;
      }
      case 5:
        PushStore::PushUpdateSystemMsgReadState(rng_() % 8, rng_() % 2);
        break;
      case 6:
        PushStore::PushUpdateDynamicMsgReadState(Pick({300, 2001}), rng_() % 2, rng_() % 2);
        break;
      case 7:
        PushStore::PushUpdateShareMsgReadState(Pick({300, 2001}), 1 + rng_() % 2, rng_() % 2, 0);
        break;
      case 8:
        PushStore::PushUpdateReadStateByType(AnyKind());
        break;
      case 9: {
        SystemMsgRecord* system = nullptr;
        PushStore::PushGetSystemMsg(50, &system, rng_() % 2);
        PushStore::PushFreeSystemMsgList(system);
        MsgGroupRecord* groups = nullptr;
        PushStore::PushGetShareMsg(10, 3, &groups, rng_() % 2);
        PushStore::PushFreeShareMsgGroupList(groups);
        break;
      }
      case 10: {
        MsgGroupRecord* groups = nullptr;
        PushStore::PushGetDynamicMsg(10, 3, &groups, rng_() % 2);
        PushStore::PushFreeDynamicMsgGroupList(groups);
        groups = nullptr;
        PushStore::GetMyShareMsg(10, 3, &groups);
        PushStore::FreeMyLocalShareMsgGroupList(groups);
        break;
      }
      case 11:
        MsgCenterHub::Instance().SetCurrentKind(static_cast<long long>(rng_() % 6));
        break;
    }
  }

  AppHost& host_;
  std::mt19937 rng_{20261222};
  long steps_ = 0;
};

TEST(Soak, RandomPushCommandsAndStoreChangesLeaveTheHeapAsAfterTheWarmUp) {
  ExpectInChild([] {
    TestRoot root;
    root.InstallPlatform();
    root.UseAsBinPath();
    ASSERT_EQ(Pushctl(root.Path(), {"seed-demo"}), 0);
    EnsureUiConfigAnswers();
    KVRunLoop::Instance().UseManualClock();
    AppHost host;
    // As in a session that reads no journal: the soak measures the app's heap,
    // not the journal lines each share's app details write.
    host.Journal().KeepAtMost(1000);
    WireHost(host);
    ASSERT_TRUE(Startup(&host, 1001));
    ::Run(1001, 0, u"mode=app");
    Settle(host);

    Soak soak(host);
    soak.Steps(kWarmUpSteps);
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    soak.Steps(kSoakSteps);
    malloc_trim(0);
    const std::size_t after = mallinfo2().uordblks;
    std::printf("heap in use: %zu bytes after the warm-up, %zu after the soak\n", before, after);
#if defined(ZELVO_HARDENING_ASAN)
    std::printf("the heap bound is not checked under ASan: its allocator keeps no such statistics\n");
#else
    EXPECT_LE(after, before + kGrowthBound);
#endif

    ::Exit();
    Settle(host);
    Cleanup();
#if defined(ZELVO_HARDENING_ASAN)
    // The child ends with _exit, which runs no leak check of its own.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks (see above)";
#endif
  });
}

}  // namespace
