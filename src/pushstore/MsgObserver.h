// An object that wants the push store's change notices. It must remove itself
// from the hub before it is destroyed (checked in debug builds); it may add or
// remove observers, itself included, from inside OnPushCommand.
#pragma once

#include <zelvo/groundwork/KVObserverList.h>
#include <zelvo/pushrelay/PushRelayApi.h>

class MsgObserver : public KVCheckedObserver {
 public:
  virtual ~MsgObserver() = default;
  // `command` is valid only during the call.
  virtual void OnPushCommand(const PushCommand* command) = 0;
};
