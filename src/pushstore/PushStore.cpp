#include "pushstore/PushStore.h"

// The store's library is not bound yet: every count reads as none.
namespace PushStore {

DWORD PushGetAllUnreadDynamicMsgCount() { return 0; }
DWORD PushGetAllUnreadShareMsgNum() { return 0; }
DWORD PushGetNewSystemMsgNum() { return 0; }

}  // namespace PushStore
