// SQLite's calls failed one at a time through the VFS shim: for each kind of
// call (read, write, sync, lock) and each N, a script of store operations runs
// with the Nth call failing. Every operation either reports failure and leaves
// no trace, or succeeds as it would have without the fault; the store works
// again once the fault is gone, and the file stays sound. The proof: the store
// equals, record for record and journal row for journal row, one that ran only
// the operations that succeeded, without any fault.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "FaultVfs.h"
#include "PushRelayTestSupport.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::GroupBox;
using PushRelay::PushRelayStore;
using StoreFaults::FaultKind;
using StoreFaults::FaultVfs;

constexpr DWORD kT0 = 1700000000;

struct Outcome {
  bool failed = false;
  std::string answer;
};
using Operation = std::function<Outcome(PushRelayStore&)>;

// A change: failed when the store noted a reason.
Operation Change(std::function<bool(PushRelayStore&)> change) {
  return [change](PushRelayStore& store) {
    bool changed = change(store);
    return Outcome{!store.LastFailure().empty(), changed ? "changed" : "unchanged"};
  };
}

PushRelay::SystemPost System(const std::string& title, DWORD time) {
  PushRelay::SystemPost post;
  post.title = title;
  post.body = StoreFaults::BodyOf(title);
  post.time = time;
  return post;
}

PushRelay::SharePost Share(bool mine, DWORD app, DWORD kind, DWORD time, const std::string& words) {
  PushRelay::SharePost post;
  post.mine = mine;
  post.appId = app;
  post.shareKind = kind;
  post.friendId = 10001;
  post.time = time;
  post.words = words;
  post.shareParam = StoreFaults::BodyOf(words);
  post.description = "d";
  return post;
}

PushRelay::DynamicPost Dynamic(DWORD app, DWORD time, const std::string& text) {
  PushRelay::DynamicPost post;
  post.appId = app;
  post.time = time;
  post.text = text;
  post.title = text;
  return post;
}

// What every run starts from: messages of each kind, some read.
void Baseline(PushRelayStore& store) {
  for (DWORD i = 1; i <= 4; ++i) {
    store.PostSystem(System("s" + std::to_string(i), kT0 + i));
    store.PostDynamic(Dynamic(300, kT0 + i, "dyn" + std::to_string(i)));
    store.PostShare(Share(false, 301, 1 + i % 2, kT0 + i, "share" + std::to_string(i)));
    store.PostShare(Share(true, 302, 2, kT0 + i, "mine" + std::to_string(i)));
  }
  store.MarkSystemRead(3, true);
}

std::vector<Operation> Script() {
  return {
      Change([](PushRelayStore& s) { return s.PostSystem(System("s-new", kT0 + 100)).has_value(); }),
      Change([](PushRelayStore& s) {
        return s.PostDynamic(Dynamic(300, kT0 + 101, "dyn-new")) == PushRelay::PostOutcome::Posted;
      }),
      Change([](PushRelayStore& s) {
        return s.PostShare(Share(false, 301, 1, kT0 + 102, "share-new")) == PushRelay::PostOutcome::Posted;
      }),
      Change([](PushRelayStore& s) {
        return s.PostShare(Share(true, 302, 2, kT0 + 103, "mine-new")) == PushRelay::PostOutcome::Posted;
      }),
      Change([](PushRelayStore& s) { return s.MarkSystemRead(1, true); }),
      Change([](PushRelayStore& s) { return s.MarkDynamicRead(300, true, true); }),
      Change([](PushRelayStore& s) { return s.MarkShareRead(301, 1, true, 0); }),
      [](PushRelayStore& s) {
        SystemMsgRecord* list = nullptr;
        DWORD count = s.SystemList(0, false, &list);
        std::string answer = std::to_string(count) + ":";
        for (DWORD i = 0; i < count; ++i) answer += " " + std::to_string(list[i].msgId);
        s.FreeSystemList(list);
        return Outcome{!s.LastFailure().empty(), answer};
      },
      [](PushRelayStore& s) {
        MsgGroupRecord* groups = nullptr;
        DWORD count = s.GroupList({.box = GroupBox::Share}, &groups);
        std::string answer = std::to_string(count) + ":";
        for (DWORD i = 0; i < count; ++i) answer += " " + std::to_string(groups[i].itemCount);
        s.FreeGroupList(GroupBox::Share, groups);
        return Outcome{!s.LastFailure().empty(), answer};
      },
      [](PushRelayStore& s) {
        DWORD unread = s.AllUnreadCount();
        return Outcome{!s.LastFailure().empty(), std::to_string(unread)};
      },
      Change([](PushRelayStore& s) { return s.DeleteSystem(2, kT0 + 2); }),
      Change([](PushRelayStore& s) { return s.DeleteDynamic(300, kT0 + 101); }),
      Change([](PushRelayStore& s) { return s.DeleteShareGroup(GroupBox::MyShare, 302, kT0 + 1); }),
      Change([](PushRelayStore& s) { return s.SetShielded(303, true).value_or(false); }),
      Change([](PushRelayStore& s) { return s.MarkKindRead(MsgKind::System); }),
      Change([](PushRelayStore& s) { return s.Clear(MsgKind::Share); }),
      Change([](PushRelayStore& s) {
        return s.InBatch([&] {
          return s.PostSystem(System("batch-1", kT0 + 110)).has_value() &&
                 s.PostDynamic(Dynamic(304, kT0 + 111, "batch-2")) == PushRelay::PostOutcome::Posted;
        });
      }),
      // A vacuum checkpoints, so that syncs happen in the script too.
      [](PushRelayStore& s) {
        PushRelay::StoreBackup::VacuumResult result = PushRelay::StoreBackup::Vacuum(s);
        return Outcome{!result.ok, "vacuumed"};
      },
  };
}

std::unique_ptr<PushRelayStore> OpenStore(const std::filesystem::path& data) {
  PushRelayStore::OpenResult opened = PushRelayStore::Open(data);
  EXPECT_TRUE(opened.store) << opened.error;
  EXPECT_FALSE(opened.setAside);
  // A cache of a few pages, so that statements read the file as they step and a
  // failed read can land in the middle of a list.
  if (opened.store) opened.store->Database().Exec("PRAGMA cache_size = 2");
  return std::move(opened.store);
}

struct Case {
  FaultKind kind;
  int code;
  const char* codeName;
  bool retried;  // the store must get past the fault without a failure
};

class VfsFaults : public ::testing::TestWithParam<Case> {};

TEST_P(VfsFaults, EachOperationFailsCleanlyOrSucceedsAndTheStoreWorksAgain) {
  const Case c = GetParam();
  FaultVfs& vfs = FaultVfs::Install();
  PushRelayTest::TempRoot root(StoreFaults::FastFolder());
  const std::filesystem::path baseline = root.Path() / "baseline";
  {
    std::unique_ptr<PushRelayStore> store = OpenStore(baseline);
    ASSERT_TRUE(store);
    Baseline(*store);
  }
  const std::vector<Operation> script = Script();

  int runs = 0, faults = 0, failedOperations = 0;
  for (int nth = 1; nth <= 5000; ++nth) {
    const std::filesystem::path run = root.Path() / ("run" + std::to_string(nth));
    const std::filesystem::path reference = root.Path() / ("reference" + std::to_string(nth));
    std::filesystem::copy(baseline, run);
    std::filesystem::copy(baseline, reference);
    std::vector<Outcome> outcomes;
    std::string faulted;
    {
      std::unique_ptr<PushRelayStore> store = OpenStore(run);
      ASSERT_TRUE(store);
      vfs.Arm(c.kind, nth, c.code);
      for (const Operation& operation : script) outcomes.push_back(operation(*store));
      vfs.Disarm();
      // Once the fault is gone the same store writes again.
      EXPECT_TRUE(store->PostSystem(System("after", kT0 + 200))) << "nth " << nth << ": " << store->LastFailure();
    }
    ++runs;
    const bool fired = vfs.Fired();
    if (fired) ++faults;
    {
      std::unique_ptr<PushRelayStore> store = OpenStore(run);
      ASSERT_TRUE(store);
      faulted = StoreFaults::Dump(*store);
    }
    EXPECT_EQ(StoreFaults::IntegrityCheck(run / PushRelayStore::kFileName), "ok") << "nth " << nth;

    // The same script without the fault, leaving out what failed.
    std::unique_ptr<PushRelayStore> store = OpenStore(reference);
    ASSERT_TRUE(store);
    for (size_t i = 0; i < script.size(); ++i) {
      if (outcomes[i].failed) {
        ++failedOperations;
        EXPECT_FALSE(c.retried) << "operation " << i << " failed at " << StoreFaults::FaultKindName(c.kind) << " "
                                << nth << " though the store should have waited it out";
        continue;
      }
      Outcome expected = script[i](*store);
      EXPECT_EQ(outcomes[i].answer, expected.answer)
          << "operation " << i << " answered otherwise at " << StoreFaults::FaultKindName(c.kind) << " " << nth;
    }
    store->PostSystem(System("after", kT0 + 200));
    EXPECT_EQ(faulted, StoreFaults::Dump(*store))
        << "the store differs from a faultless one at " << StoreFaults::FaultKindName(c.kind) << " " << nth;
    store.reset();
    std::filesystem::remove_all(run);
    std::filesystem::remove_all(reference);
    if (!fired || ::testing::Test::HasFailure()) break;
  }
  std::printf("[VfsFaults] %s failing with %s: %d runs, %d faults given, %d operations reported failure\n",
              StoreFaults::FaultKindName(c.kind), c.codeName, runs, faults, failedOperations);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, VfsFaults,
    ::testing::Values(Case{FaultKind::Read, SQLITE_IOERR_READ, "IOERR_READ", false},
                      Case{FaultKind::Write, SQLITE_FULL, "FULL", false},
                      Case{FaultKind::Write, SQLITE_IOERR_WRITE, "IOERR_WRITE", false},
                      Case{FaultKind::Sync, SQLITE_IOERR_FSYNC, "IOERR_FSYNC", false},
                      Case{FaultKind::Lock, SQLITE_BUSY, "BUSY", true},
                      Case{FaultKind::Lock, SQLITE_IOERR_LOCK, "IOERR_LOCK", false}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(StoreFaults::FaultKindName(info.param.kind)) + "_" + info.param.codeName;
    });

}  // namespace
