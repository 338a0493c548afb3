// The app's wrappers of the push store's functions, under the store's names.
#pragma once

#include "platform/KVTypes.h"

namespace PushStore {

// Counts answer 0 when the store cannot be reached.
DWORD PushGetAllUnreadDynamicMsgCount();
DWORD PushGetAllUnreadShareMsgNum();
DWORD PushGetNewSystemMsgNum();

}  // namespace PushStore
