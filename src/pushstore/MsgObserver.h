// An object that wants the push store's change notices. It must remove itself
// from the hub before it is destroyed, and must not add or remove observers
// from inside OnPushCommand.
#pragma once

#include <zelvo/pushrelay/PushRelayApi.h>

class MsgObserver {
 public:
  virtual ~MsgObserver() = default;
  // `command` is valid only during the call.
  virtual void OnPushCommand(const PushCommand* command) = 0;
};
