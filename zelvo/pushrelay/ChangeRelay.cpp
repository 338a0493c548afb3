#include "ChangeRelay.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "RelayLog.h"

namespace PushRelay {

namespace {
constexpr int kJournalBatch = 256;
// The database, its WAL and shared-memory files and the signal file all begin so.
constexpr std::string_view kStoreFilePrefix = "pushstore";
// A watched folder moved or gone (its file system unmounted is heard unasked).
constexpr std::uint32_t kGoneEvents = IN_MOVE_SELF | IN_DELETE_SELF;
}  // namespace

ChangeRelay::ChangeRelay(PushRelayStore& store, RelayLoop* loop)
    : store_(store), loop_(loop), self_(std::make_shared<ChangeRelay*>(this)) {
  store_.SetChangeListener([this] { OnStoreChanged(); });
}

ChangeRelay::~ChangeRelay() {
  store_.SetChangeListener(nullptr);
  StopWatching();
}

void ChangeRelay::Add(PushCommandCallback callback, DWORD appId, DWORD shareKind, DWORD kindMask,
                      DWORD eventMask) {
  if (!callback) return;
  Registration registration{callback, appId, shareKind, kindMask, eventMask};
  auto it = std::find_if(registrations_.begin(), registrations_.end(),
                         [&](const Registration& r) { return r.callback == callback; });
  if (it != registrations_.end()) {
    *it = registration;
    return;
  }
  if (registrations_.empty()) {
    lastHandedOut_ = store_.LastJournalId();
    StartWatching();
  }
  registrations_.push_back(registration);
}

void ChangeRelay::Remove(PushCommandCallback callback) {
  std::erase_if(registrations_, [&](const Registration& r) { return r.callback == callback; });
  if (registrations_.empty()) StopWatching();
}

bool ChangeRelay::StartWatching() {
  if (!loop_ || inotifyFd_ >= 0) return inotifyFd_ >= 0;
  // One descriptor for every watch: closing an inotify descriptor waits for
  // the kernel to retire its watches, milliseconds each, at every exit.
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    RelayLog(std::string("push store: no folder watch (") + std::strerror(errno) +
             "); changes by other processes are not heard");
    return false;
  }
  const int folderWatch = inotify_add_watch(
      fd, store_.DataDir().c_str(), IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | kGoneEvents);
  if (folderWatch < 0) {
    RelayLog("push store: cannot watch " + store_.DataDir().string() + " (" + std::strerror(errno) + ")");
    ::close(fd);
    return false;
  }
  inotifyFd_ = fd;
  pathWatches_ = {folderWatch};
  WatchSignalFile();
  watch_ = loop_->WatchReadable(fd, [this] { OnFolderEvent(); });
  // The descriptor has something to read only after a commit or when files
  // moved, and the relay reads it all before it hands a change out: a change
  // made while it has nothing to read finds the files as they were checked.
  if (WatchFoldersAbove()) store_.SetFolderWatch(fd);
  return true;
}

bool ChangeRelay::WatchFoldersAbove() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(store_.DataDir(), ec).lexically_normal();
  // A link on the way is a name the watches do not hear being replaced.
  if (ec || std::filesystem::canonical(folder, ec) != folder) return false;
  for (std::filesystem::path above = folder; above != above.root_path();) {
    above = above.parent_path();
    const int watch = inotify_add_watch(inotifyFd_, above.c_str(), kGoneEvents | IN_ONLYDIR);
    if (watch < 0) return false;
    pathWatches_.push_back(watch);
  }
  return true;
}

void ChangeRelay::WatchSignalFile() {
  // Added again for the same path, a watch of another file replaces nothing:
  // the old file's watch ends with it (IN_IGNORED).
  // Every write is a modification: a writer's close, heard too, would leave
  // an event unread after the write was handed out.
  signalWatch_ =
      inotify_add_watch(inotifyFd_, (store_.DataDir() / PushRelayStore::kSignalFileName).c_str(), IN_MODIFY);
}

void ChangeRelay::StopWatching() {
  if (inotifyFd_ < 0) return;
  store_.SetFolderWatch(-1);
  pathWatches_.clear();
  if (loop_ && watch_) loop_->Unwatch(watch_);
  watch_ = 0;
  ::close(inotifyFd_);
  inotifyFd_ = -1;
  signalWatch_ = -1;
}

namespace {
// Hands each event waiting on an inotify descriptor to `heard`.
template <class Heard>
void ReadEvents(int fd, Heard&& heard) {
  alignas(inotify_event) char buffer[4096];
  ssize_t length;
  while ((length = ::read(fd, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      heard(*event);
      at += sizeof(inotify_event) + event->len;
    }
  }
}
}  // namespace

void ChangeRelay::OnFolderEvent() {
  // A drain already posted reads the journal on its turn, this change with it
  // (mostly the folder only echoes this process's own commit).
  if (ReadFolderEvents() && !drainPosted_) Drain();
}

bool ChangeRelay::ReadFolderEvents() {
  // Store files came or went (not the signal file's writes, which every commit
  // makes and which move no file).
  bool ours = false, signalFileCame = false, filesMoved = false, pathMoved = false;
  ReadEvents(inotifyFd_, [&](const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      ours = signalFileCame = filesMoved = pathMoved = true;
    } else if (event.wd == signalWatch_) {
      if (event.mask & IN_IGNORED)
        signalWatch_ = -1;
      else
        ours = true;
    } else if (event.len > 0) {
      const std::string_view name(event.name);
      if (name.starts_with(kStoreFilePrefix)) ours = filesMoved = true;
      if (name == PushRelayStore::kSignalFileName && (event.mask & (IN_CREATE | IN_MOVED_TO)))
        signalFileCame = true;
    } else if (std::find(pathWatches_.begin(), pathWatches_.end(), event.wd) != pathWatches_.end()) {
      // The folder or one above it moved or went (its watch ends with
      // IN_IGNORED): the watch no longer follows the store's path.
      pathMoved = true;
    }
  });
  // A signal file made or put in place: its writes from now on are heard; the
  // change that made it is heard below.
  if (signalFileCame) WatchSignalFile();
  if (pathMoved) store_.SetFolderWatch(-1);
  // A store file deleted or moved away is mended now rather than at the next
  // write, so that no other process meets the store without it meanwhile.
  if (filesMoved || pathMoved) store_.FilesMayHaveMoved();
  return ours;
}

void ChangeRelay::OnStoreChanged() {
  if (!loop_ || registrations_.empty() || drainPosted_) return;
  // The turn holds a ticket that clears the posted mark when the turn runs or
  // is dropped unrun (a loop's tasks can be thrown away), so that the folder
  // watch never waits on a turn that will not come; a ticket of an older turn
  // never clears a newer one's.
  struct Ticket {
    Ticket(std::weak_ptr<ChangeRelay*> r, std::uint64_t t) : relay(std::move(r)), turn(t) {}
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    std::weak_ptr<ChangeRelay*> relay;
    std::uint64_t turn;
    void Done() const {
      if (auto r = relay.lock(); r && (*r)->drainPosted_ == turn) (*r)->drainPosted_ = 0;
    }
    ~Ticket() { Done(); }
  };
  drainPosted_ = ++drainTurns_;
  auto ticket = std::make_shared<Ticket>(self_, drainPosted_);
  loop_->Post([ticket] {
    ticket->Done();
    if (auto relay = ticket->relay.lock()) (*relay)->Drain();
  });
}

bool ChangeRelay::Hears(const Registration& r, const PushCommand& command) {
  if ((command.kind & r.kindMask) == 0 || (command.events & r.eventMask) == 0) return false;
  if (r.appId != 0 && command.appId != r.appId) return false;
  if (r.shareKind != 0 && command.shareKind != 0 && command.shareKind != r.shareKind) return false;
  return true;
}

void ChangeRelay::Deliver(const JournalEntry& entry) {
  if (entry.command.kind == ToNumber(PushKindBit::MyShare)) description_ = entry.description;
  // A callback may remove callbacks (itself included); each is looked up again
  // before it is called.
  std::vector<PushCommandCallback> callbacks;
  for (const Registration& r : registrations_) callbacks.push_back(r.callback);
  for (PushCommandCallback callback : callbacks) {
    auto it = std::find_if(registrations_.begin(), registrations_.end(),
                           [&](const Registration& r) { return r.callback == callback; });
    if (it == registrations_.end() || !Hears(*it, entry.command)) continue;
    PushCommand command = entry.command;
    callback(&command);
  }
}

void ChangeRelay::Drain() {
  // A callback that runs the loop itself (a modal prompt) must not hand out rows
  // a second time; the outer drain goes on with them.
  if (draining_ || registrations_.empty()) return;
  draining_ = true;
  // What the watch holds is read first (a posted drain may come before the
  // watch's turn): the commits it tells of are in the journal read below, and
  // a change a callback makes finds the watch with nothing unread, so that it
  // need not look at the store's files.
  if (inotifyFd_ >= 0) ReadFolderEvents();
  // Changes that callbacks make while they are called come on a later turn:
  // the rows handed out are those there were at the first read, which is the
  // whole of them unless it filled a batch.
  std::vector<JournalEntry> entries = store_.JournalAfter(lastHandedOut_, kJournalBatch);
  const std::int64_t until = entries.empty()                               ? lastHandedOut_
                             : entries.size() < std::size_t{kJournalBatch} ? entries.back().id
                                                                          : store_.LastJournalId();
  while (lastHandedOut_ < until && !registrations_.empty()) {
    if (entries.empty()) entries = store_.JournalAfter(lastHandedOut_, kJournalBatch);
    if (entries.empty()) break;
    for (const JournalEntry& entry : entries) {
      if (entry.id > until || registrations_.empty()) break;
      lastHandedOut_ = entry.id;
      Deliver(entry);
    }
    entries.clear();
  }
  draining_ = false;
}

}  // namespace PushRelay
