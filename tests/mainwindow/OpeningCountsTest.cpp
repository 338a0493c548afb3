// What an opening window shows of the store's counts, for every mix of kinds
// without messages, with read ones only and with unread ones, on every tab:
// the other tabs' marks, the empty state of the shown tab, the shown kind
// marked read, and no write to the store when nothing of it is unread.
#include <gtest/gtest.h>

#include "AppStage.h"
#include "mainwindow/MsgManagerWnd.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"
#include "PushRelayStore.h"

namespace {

enum class Held { None, Read, Unread };

constexpr MsgKind kKinds[] = {MsgKind::Dynamic, MsgKind::Share, MsgKind::System, MsgKind::MyShare};

const char* Name(Held held) {
  return held == Held::None ? "none" : held == Held::Read ? "read" : "unread";
}

// Two messages of the kind, the newer unread when asked.
bool Post(PushRelay::PushRelayStore& store, MsgKind kind, Held held) {
  for (DWORD i = 0; held != Held::None && i < 2; ++i) {
    const bool unread = held == Held::Unread && i == 1;
    const DWORD time = 1700000000 + i;
    bool posted = false;
    switch (kind) {
      case MsgKind::System:
        posted = store.PostSystem({.time = time, .title = "notice", .unread = unread}).has_value();
        break;
      case MsgKind::Dynamic:
        posted = store.PostDynamic({.appId = 300, .time = time, .text = "level up", .unread = unread}) ==
                 PushRelay::PostOutcome::Posted;
        break;
      case MsgKind::Share:
      case MsgKind::MyShare:
        posted = store.PostShare({.mine = kind == MsgKind::MyShare,
                                  .appId = 300,
                                  .shareKind = 1,
                                  .friendId = 400001 + i,
                                  .time = time,
                                  .words = "look",
                                  .unread = unread}) == PushRelay::PostOutcome::Posted;
        break;
    }
    if (!posted) return false;
  }
  return true;
}

bool Shown(IGFWin* window, const char16_t* name) {
  ComPtr<IGFElement> found;
  window->FindChild(name, IIDOf<IGFElement>(), found.PutVoid());
  return found && found->IsVisible();
}

TEST(MainWindowOpening, MarksAndEmptyStateFollowEveryKindsCountsOnEveryTab) {
  ExpectInChild([] {
    AppStage stage;
    stage.Start();
    auto opened = PushRelay::PushRelayStore::Open(stage.Root().Path() / "Data");
    ASSERT_NE(opened.store, nullptr);
    PushRelay::PushRelayStore& store = *opened.store;

    // Every mix: a user's share can be read only, never unread.
    constexpr Held kAll[] = {Held::None, Held::Read, Held::Unread};
    for (Held dynamic : kAll)
      for (Held share : kAll)
        for (Held system : kAll)
          for (Held mine : {Held::None, Held::Read})
            for (MsgKind current : kKinds) {
              const Held held[] = {dynamic, share, system, mine};  // by MsgKind number - 1
              auto of = [&](MsgKind kind) { return held[ToNumber(kind) - 1]; };
              SCOPED_TRACE(std::string("dynamic ") + Name(dynamic) + ", share " + Name(share) + ", system " +
                           Name(system) + ", my shares " + Name(mine) + ", on tab " +
                           std::to_string(ToNumber(current)));
              for (MsgKind kind : kKinds) {
                store.Clear(kind);
                ASSERT_TRUE(Post(store, kind, of(kind)));
              }
              stage.Turn();
              const std::int64_t journaled = store.LastJournalId();

              MsgCenterHub::Instance().SetCurrentKind(ToNumber(current));
              MsgManagerWnd window;
              ASSERT_TRUE(window.Create());
              for (MsgKind kind : {MsgKind::Dynamic, MsgKind::Share, MsgKind::System})
                EXPECT_EQ(window.HasMark(kind), kind != current && of(kind) == Held::Unread) << ToNumber(kind);
              EXPECT_FALSE(window.HasMark(MsgKind::MyShare));
              const bool empty = of(current) == Held::None;
              EXPECT_EQ(Shown(window.Window(), u"StaNoMsg"), empty);
              EXPECT_EQ(Shown(window.Window(), u"StaTeach"), empty);
              EXPECT_EQ(Shown(window.Window(), u"BtnClear"), !empty);
              EXPECT_EQ(Shown(window.Window(), u"ImgLineTop"), !empty);
              for (MsgKind kind : kKinds)
                EXPECT_EQ(store.UnreadCount(kind), kind != current && of(kind) == Held::Unread ? 1u : 0u)
                    << ToNumber(kind);
              // The read mark writes only when there was something to mark.
              EXPECT_EQ(store.LastJournalId() != journaled, of(current) == Held::Unread);
              window.Destroy();
              stage.Turn();
            }
  });
}

}  // namespace
