// The process's one store behind the exported functions: opened at the first call
// in the Data folder of the platform root, with its change relay on the UI loop.
#pragma once

#include <memory>

#include "ChangeRelay.h"
#include "PushRelayStore.h"
#include "RelayLoop.h"

namespace PushRelay {

class PushRelayService {
 public:
  // Null while the store cannot be opened; the next call tries again.
  static PushRelayService* Get();

  PushRelayStore& Store() { return *store_; }
  ChangeRelay& Relay() { return *relay_; }

  // loop may be null; it must outlive the service.
  PushRelayService(std::unique_ptr<PushRelayStore> store, RelayLoop* loop);
  ~PushRelayService();

 private:
  std::unique_ptr<PushRelayStore> store_;
  std::unique_ptr<ChangeRelay> relay_;
};

}  // namespace PushRelay
