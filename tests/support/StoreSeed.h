// Fills a platform root's push store in-process, through the store's own API
// and in one transaction, for stores far bigger than posting one message at a
// time through pushctl could make quickly.
#pragma once

#include <filesystem>
#include <string>

#include "PushRelayStore.h"

// Opens the store of a data folder and posts `count` messages in one
// transaction, message i by post(store, i); false when any post fails.
template <class Post>
bool SeedInOneBatch(const std::filesystem::path& dataDir, int count, Post post) {
  PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(dataDir);
  if (!opened.store) return false;
  return opened.store->InBatch([&] {
    for (int i = 0; i < count; ++i)
      if (!post(*opened.store, i)) return false;
    return true;
  });
}

// `count` read system messages at times first, first + 1, ...; titles "<prefix><n>".
inline bool SeedSystemMessages(const std::filesystem::path& dataDir, int count, DWORD first,
                               const std::string& prefix) {
  return SeedInOneBatch(dataDir, count, [&](PushRelay::PushRelayStore& store, int i) {
    PushRelay::SystemPost post{.time = first + static_cast<DWORD>(i),
                               .title = prefix + std::to_string(i),
                               .body = "The platform restarts for updates tonight; message " + std::to_string(i) +
                                       " says what changes and when the service is back.",
                               .unread = false};
    return store.PostSystem(post).has_value();
  });
}

// Where a seeder's messages go: message i to app firstApp + i % apps, from
// friend firstFriend + i % friends (shares), at time firstTime + i.
struct SeedSpread {
  DWORD firstTime = 0;
  DWORD firstApp = 0;
  DWORD apps = 1;
  DWORD firstFriend = 0;
  DWORD friends = 1;
  DWORD AppOf(int i) const { return firstApp + static_cast<DWORD>(i) % apps; }
  DWORD FriendOf(int i) const { return firstFriend + static_cast<DWORD>(i) % friends; }
  DWORD TimeOf(int i) const { return firstTime + static_cast<DWORD>(i); }
};

// `count` read dynamic messages; texts "<prefix><n> ...".
inline bool SeedDynamicMessages(const std::filesystem::path& dataDir, int count, const SeedSpread& spread,
                                const std::string& prefix) {
  return SeedInOneBatch(dataDir, count, [&](PushRelay::PushRelayStore& store, int i) {
    const std::string n = std::to_string(i);
    PushRelay::DynamicPost post{.appId = spread.AppOf(i),
                                .time = spread.TimeOf(i),
                                .text = prefix + n + ": your harvest is ready, come back to collect it.",
                                .pushParam = "from=seed&item=" + n,
                                .unread = false};
    return store.PostDynamic(post) == PushRelay::PostOutcome::Posted;
  });
}

// `count` read shares of kind 1, friends' (mine false) or the user's own;
// words "<prefix><n> ...".
inline bool SeedShares(const std::filesystem::path& dataDir, bool mine, int count, const SeedSpread& spread,
                       const std::string& prefix) {
  return SeedInOneBatch(dataDir, count, [&](PushRelay::PushRelayStore& store, int i) {
    const std::string n = std::to_string(i);
    PushRelay::SharePost post{.mine = mine,
                              .appId = spread.AppOf(i),
                              .shareKind = 1,
                              .friendId = spread.FriendOf(i),
                              .time = spread.TimeOf(i),
                              .words = prefix + n + ": come and play this with me, it is great fun.",
                              .shareParam = "from=seed&item=" + n,
                              .unread = false};
    return store.PostShare(post) == PushRelay::PostOutcome::Posted;
  });
}
