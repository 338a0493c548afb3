// The demo set of `pushctl seed-demo`: messages of all four kinds about the apps
// and friends of DemoWorld.h, dated shortly before `now`.
#pragma once

#include <iosfwd>

#include "DemoWorld.h"
#include "PushRelayStore.h"

namespace Pushctl {

// Replaces the store's messages (and shielded apps) with the demo set in one
// transaction. now 0 means the current time; the messages' pictures and links
// are on 127.0.0.1 at webPort.
bool SeedDemo(PushRelay::PushRelayStore& store, DWORD now, unsigned webPort, std::ostream& out);

}  // namespace Pushctl
