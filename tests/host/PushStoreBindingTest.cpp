// The push store's library bound lazily: absent, found later, and lacking a function.
#include <gtest/gtest.h>

#include "apphost/ChildProcess.h"
#include "support/FakeLibraries.h"
#include "pushstore/PushStore.h"

namespace {

TEST(PushStoreBinding, AbsentStoreAnswersFailureValuesAndIsTriedAgain) {
  EXPECT_EQ(RunInChildProcess([] {
              UseBinFolder(FakesFolder("nothing"));
              MsgGroupRecord* list = nullptr;
              if (PushStore::PushGetAllUnreadDynamicMsgCount() != 0) return 1;
              if (PushStore::PushGetShareMsg(0, 0, &list, 0) != 0 || list) return 2;
              if (PushStore::PushShieldDynamicMsgForApp(5, 0)) return 3;
              PushStore::PushDeleteShareMsg(5, 10);  // silently not made
              PushStore::PushClearMsg(MsgKind::System);

              UseBinFolder(FakesFolder("store"));
              auto setCounts = FakeFunction<void (*)(DWORD, DWORD, DWORD)>(FakesFolder("store/pushrelay.so"),
                                                                           "FakeSetCounts");
              if (!setCounts) return 4;
              setCounts(4, 3, 2);
              if (PushStore::PushGetAllUnreadDynamicMsgCount() != 4) return 5;
              if (PushStore::PushGetNewSystemMsgNum() != 2) return 6;
              // Functions this store lacks answer their failure values alone.
              if (PushStore::PushGetMsgCountByType(MsgKind::Share) != 0) return 7;
              if (PushStore::getAppDesc() != nullptr) return 8;
              // ... and the my-share page still asks, with no description key.
              PushStore::GetMyShareMsgForApp(5, 1, 11, &list, PushStore::getAppDesc());
              auto lastKey = FakeFunction<const char* (*)()>(FakesFolder("store/pushrelay.so"), "FakeLastDescriptionKey");
              return lastKey && lastKey() == nullptr ? 0 : 9;
            }),
            0);
}

}  // namespace
