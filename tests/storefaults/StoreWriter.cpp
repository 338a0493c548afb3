// storefault-writer: a process that writes the push store for the fault tests,
// to be killed or to run beside others.
//   storefault-writer post DATA_DIR PREFIX     posts messages of every kind until
//       killed; after each post that reports success, "ok KEY" on stdout
//   storefault-writer mix DATA_DIR SEED OPS    OPS random posts, reads, read
//       marks and deletions; then "ops=N changes=C failures=F busy=B"
// Each writes its lines with write(2), so a line on stdout was said whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "PushRelayStore.h"
#include "StoreFaultSupport.h"

namespace {

using PushRelay::GroupBox;
using PushRelay::PostOutcome;
using PushRelay::PushRelayStore;

// The newline is joined on before the single write, and nothing waits in a stdio buffer that
// SIGKILL would drop. The reading test ignores a last line without its newline.
void Say(const std::string& line) {
  std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = ::write(1, text.data(), text.size());
}

// The nth post of a writer: kinds in turn, the key in its title or words and
// its body in the long text field.
bool PostNth(PushRelayStore& store, const std::string& key, int n) {
  // Five apps, 300 to 304, take turns, so the posts gather in a few groups instead of each opening
  // its own.
  const DWORD app = 300 + static_cast<DWORD>(n % 5);
  switch (n % 4) {
    case 0: {
      PushRelay::SystemPost post;
      post.title = key;
      post.body = StoreFaults::BodyOf(key);
      return store.PostSystem(post).has_value();
    }
    case 1: {
      PushRelay::DynamicPost post;
      post.appId = app;
      post.title = key;
      post.text = StoreFaults::BodyOf(key);
      return store.PostDynamic(post) == PostOutcome::Posted;
    }
    // Remainder 2 is a share and 3 one of the user's own. n is divided by 4 before the share kind
    // is taken, since n % 2 alone would tie the kind to the box. For n = 6: a share for app 301,
    // kind 2, friend 10007, description "d0".
    default: {
      PushRelay::SharePost post;
      post.mine = n % 4 == 3;
      post.appId = app;
      post.shareKind = 1 + static_cast<DWORD>(n / 4 % 2);
      post.friendId = 10001 + static_cast<DWORD>(n % 7);
      post.words = key;
      // The killed-writer test reads words and parameter back as key and body, so the two must be
      // filled from the same key.
      post.shareParam = StoreFaults::BodyOf(key);
      post.description = "d" + std::to_string(n % 3);
      return store.PostShare(post) == PostOutcome::Posted;
    }
  }
}

// The key is said only once the store has reported success. A kill between the two leaves a post
// stored but unsaid, which the reading test allows; a key said but not stored is what it fails on.
// The bound ends a writer that nobody kills.
int PostUntilKilled(PushRelayStore& store, const std::string& prefix) {
  for (int n = 0; n < 1000000; ++n) {
    std::string key = prefix + "-" + std::to_string(n);
    if (PostNth(store, key, n))
      Say("ok " + key);
    else
      Say("fail " + key + " " + store.LastFailure());
  }
  return 0;
}

// One random operation; true when the store reported no failure.
bool RandomOperation(PushRelayStore& store, std::mt19937_64& random, int n, const std::string& prefix,
                     int* changes) {
  // below must be above zero, as it is the divisor; callers picking from a list check its count
  // first.
  auto pick = [&](int below) { return static_cast<int>(random() % static_cast<std::uint64_t>(below)); };
  const DWORD app = 300 + static_cast<DWORD>(pick(5));
  bool changed = false;
  int what = pick(100);
  // Out of 100 operations about 30 post, 15 list, 10 count, 20 mark and 25 delete.
  if (what < 30) {
    // The random number chooses the kind, 0 for a system message up to 3 for an own share, while
    // the key takes the operation's number and so stays unique within the run.
    changed = PostNth(store, prefix + "-" + std::to_string(n), pick(4));
  } else if (what < 45) {
    SystemMsgRecord* list = nullptr;
    store.SystemList(20, pick(2) == 1, &list);
    store.FreeSystemList(list);
    // Looked at before the next store call, so that the reason Mix reports belongs to the call
    // that failed.
    if (!store.LastFailure().empty()) return false;
    MsgGroupRecord* groups = nullptr;
    const GroupBox boxes[] = {GroupBox::Dynamic, GroupBox::Share, GroupBox::MyShare};
    GroupBox box = boxes[pick(3)];
    store.GroupList({.box = box, .groupLimit = 10, .itemLimit = 5}, &groups);
    store.FreeGroupList(box, groups);
  } else if (what < 55) {
    store.AllUnreadCount();
    if (store.LastFailure().empty()) store.MessageCount(static_cast<MsgKind>(1 + pick(4)));
  } else if (what < 75) {
    SystemMsgRecord* list = nullptr;
    DWORD count = store.SystemList(20, false, &list);
    DWORD id = count ? list[pick(static_cast<int>(count))].msgId : 0;
    store.FreeSystemList(list);
    if (!store.LastFailure().empty()) return false;
    switch (pick(3)) {
      case 0:
        // An id of 0 means the list was empty. A mark that changes nothing returns false too, but
        // without a failure text, so it is not counted as one.
        changed = id && store.MarkSystemRead(id, pick(2) == 0);
        break;
      case 1:
        changed = store.MarkDynamicRead(app, pick(2) == 0, pick(2) == 0);
        break;
      default:
        changed = store.MarkShareRead(app, 1 + static_cast<DWORD>(pick(2)), pick(2) == 0, 0);
    }
  } else {
    SystemMsgRecord* list = nullptr;
    DWORD count = store.SystemList(20, false, &list);
    SystemMsgRecord victim{};
    // Copied because the list is freed before the deletion; only the id and time are used after
    // that.
    if (count) victim = list[pick(static_cast<int>(count))];
    store.FreeSystemList(list);
    if (!store.LastFailure().empty()) return false;
    switch (pick(3)) {
      case 0:
        changed = count && store.DeleteSystem(victim.msgId, victim.time);
        break;
      case 1: {
        MsgGroupRecord* groups = nullptr;
        DWORD found = store.GroupList({.box = GroupBox::Dynamic, .itemLimit = 1, .appId = app}, &groups);
        DWORD time = found && groups[0].itemCount ? DynamicItems(groups[0])[0].time : 0;
        store.FreeGroupList(GroupBox::Dynamic, groups);
        if (!store.LastFailure().empty()) return false;
        // A time of 0 means nothing was found and must not be passed on: DeleteDynamic with 0
        // clears all of the app's messages.
        changed = time && store.DeleteDynamic(app, time);
        break;
      }
      default: {
        MsgGroupRecord* groups = nullptr;
        DWORD found = store.GroupList({.box = GroupBox::Share, .groupLimit = 1, .itemLimit = 1}, &groups);
        DWORD time = found && groups[0].itemCount ? ShareItems(groups[0])[0].time : 0;
        // The group is whichever the store lists first, not one of the app drawn above, so its app
        // id has to be read before the groups are freed.
        DWORD groupApp = found ? ShareGroupAppId(groups[0]) : 0;
        store.FreeGroupList(GroupBox::Share, groups);
        if (!store.LastFailure().empty()) return false;
        changed = time && store.DeleteShareGroup(GroupBox::Share, groupApp, time);
      }
    }
  }
  if (changed) ++*changes;
  // Changing nothing is a normal outcome, for instance when another writer deleted the message
  // first; only a failure text makes the operation fail.
  return store.LastFailure().empty();
}

int Mix(PushRelayStore& store, std::uint64_t seed, int operations) {
  std::mt19937_64 random(seed);
  int changes = 0, failures = 0, busy = 0;
  // The seed is part of each key, so writers running side by side with different seeds post
  // different keys: seed 7 gives "m7-0", "m7-1" and so on.
  const std::string prefix = "m" + std::to_string(seed);
  for (int n = 0; n < operations; ++n) {
    if (RandomOperation(store, random, n, prefix, &changes)) continue;
    ++failures;
    const std::string& why = store.LastFailure();
    // SQLite's texts for a lock held by another connection contain one of these words. Such
    // failures count in both totals, so busy never exceeds failures.
    if (why.find("locked") != std::string::npos || why.find("busy") != std::string::npos) ++busy;
    if (failures <= 5) Say("failure: " + why);
  }
  Say("ops=" + std::to_string(operations) + " changes=" + std::to_string(changes) +
      " failures=" + std::to_string(failures) + " busy=" + std::to_string(busy));
  // A single failed operation, busy ones included, makes the exit code 1.
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: storefault-writer post DATA_DIR PREFIX | mix DATA_DIR SEED OPS\n");
    return 2;
  }
  const std::string mode = argv[1];
  PushRelayStore::OpenResult opened = PushRelayStore::Open(argv[2]);
  if (!opened.store) {
    Say("cannot open: " + opened.error);
    return 1;
  }
  // Said on stdout as well; a reader looking for lines that begin with "ok " passes over it.
  if (opened.setAside) Say("set aside: " + opened.setAside->string());
  if (mode == "post") return PostUntilKilled(*opened.store, argv[3]);
  // The mix mode needs both seed and count; with either missing it ends with 2, like an unknown
  // mode.
  if (mode == "mix" && argc == 5) return Mix(*opened.store, std::strtoull(argv[3], nullptr, 10), std::atoi(argv[4]));
  return 2;
}
