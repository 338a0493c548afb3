// Hands the change journal to the registered callbacks, on the UI run loop and
// never inside the store call that made a change. Each journal row reaches each
// callback once: the relay reads the journal by row id, after the last row it
// handed out, whether the change was this process's (a posted turn) or another
// process's (a watch on the store's folder, whose signal file every writer
// rewrites after it commits).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zelvo/pushrelay/PushRelayApi.h>

#include "PushRelayStore.h"
#include "RelayLoop.h"

namespace PushRelay {

class ChangeRelay {
 public:
  // The relay registers itself as the store's change listener; both must outlive
  // it, and loop may be null (nothing is then delivered).
  ChangeRelay(PushRelayStore& store, RelayLoop* loop);
  ~ChangeRelay();
  ChangeRelay(const ChangeRelay&) = delete;
  ChangeRelay& operator=(const ChangeRelay&) = delete;

  // appId and shareKind 0 hear every app and share kind. Adding a callback again
  // replaces its filters. The first callback starts the folder watch, and only
  // changes journaled from then on are heard.
  void Add(PushCommandCallback callback, DWORD appId, DWORD shareKind, DWORD kindMask, DWORD eventMask);
  void Remove(PushCommandCallback callback);
  bool Watching() const { return inotifyFd_ >= 0; }

  // The journal row handed out last; before any, the row the first callback's
  // hearing began after.
  std::int64_t LastHandedOut() const { return lastHandedOut_; }

  // The description of the my-share change last handed out, "" before any.
  const std::string& CurrentDescription() const { return description_; }

  // Hands out every journal row not handed out yet. The loop calls it; tests may.
  void Drain();

 private:
  struct Registration {
    PushCommandCallback callback;
    DWORD appId;
    DWORD shareKind;
    DWORD kindMask;
    DWORD eventMask;
  };

  void OnStoreChanged();
  bool StartWatching();
  void StopWatching();
  // Watches the signal file itself, at its path now; none while it is missing.
  void WatchSignalFile();
  // Watches every folder above the store's for moving or going, so that the
  // watch hears whatever takes the store's path from its files; false when one
  // cannot be watched, or the path takes a link to reach them.
  bool WatchFoldersAbove();
  void OnFolderEvent();
  // Reads every event the watch holds and mends what they tell of; true when
  // one tells of a change to hand out.
  bool ReadFolderEvents();
  void Deliver(const JournalEntry& entry);
  static bool Hears(const Registration& registration, const PushCommand& command);

  PushRelayStore& store_;
  RelayLoop* loop_;
  std::vector<Registration> registrations_;
  std::int64_t lastHandedOut_ = 0;
  int inotifyFd_ = -1;
  // The folder is watched for store files coming and going, the signal file
  // for its writes: a watch of the folder for writes would also hear every
  // page the database writes, each costing the writer a kernel event.
  int signalWatch_ = -1;
  // The store's folder and those above it: any of them moved or gone (or events
  // lost) and the store's files are looked at on every change again.
  std::vector<int> pathWatches_;
  RelayLoop::WatchId watch_ = 0;
  std::uint64_t drainPosted_ = 0;  // the posted drain's turn, 0: none
  std::uint64_t drainTurns_ = 0;
  bool draining_ = false;
  std::string description_;
  // Posted turns hold a weak reference, so a relay gone before its turn is skipped.
  std::shared_ptr<ChangeRelay*> self_;
};

}  // namespace PushRelay
