// Fills a platform root's push store in-process, through the store's own API
// and in one transaction, for stores far bigger than posting one message at a
// time through pushctl could make quickly.
#pragma once

#include <filesystem>
#include <string>

#include "PushRelayStore.h"

// `count` read system messages at times first, first + 1, ...; titles "<prefix><n>".
inline bool SeedSystemMessages(const std::filesystem::path& dataDir, int count, DWORD first,
                               const std::string& prefix) {
  PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(dataDir);
  if (!opened.store) return false;
  return opened.store->InBatch([&] {
    for (int i = 0; i < count; ++i) {
      PushRelay::SystemPost post{.time = first + static_cast<DWORD>(i),
                                 .title = prefix + std::to_string(i),
                                 .body = "The platform restarts for updates tonight; message " + std::to_string(i) +
                                         " says what changes and when the service is back.",
                                 .unread = false};
      if (!opened.store->PostSystem(post)) return false;
    }
    return true;
  });
}
