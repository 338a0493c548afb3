// pushctl watch: the counts after every change of the store, one line each,
// until SIGINT or SIGTERM, for status bars. It follows the store's change
// journal (a folder watch wakes it), never polling the database.
#pragma once

#include <iosfwd>

#include "PushRelayStore.h"

namespace Pushctl {

struct WatchCommand {
  bool json = false;
};

// Prints the counts once at the start, then after each change; returns when
// interrupted.
int Watch(PushRelay::PushRelayStore& store, bool json, std::ostream& out);

}  // namespace Pushctl
