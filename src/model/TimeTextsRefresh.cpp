#include "model/TimeTextsRefresh.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>

#include "model/RelativeTimeText.h"

namespace {

// By id, which only grows: a new subscriber goes at the end, without an
// allocation of its own. A dropped one leaves an empty call behind, and the
// empty ones go once they are half of all.
struct Subscribers {
  using Entry = std::pair<std::uint64_t, TimeTextsRefresh::Callback>;
  std::vector<Entry> callbacks;
  std::size_t dropped = 0;
  std::uint64_t lastId = 0;
  KVRunLoop::TimerId timer = 0;

  TimeTextsRefresh::Callback* Find(std::uint64_t id) {
    auto it = std::lower_bound(callbacks.begin(), callbacks.end(), id,
                               [](const Entry& entry, std::uint64_t wanted) { return entry.first < wanted; });
    return it != callbacks.end() && it->first == id && it->second ? &it->second : nullptr;
  }
};

// Left to the process's end: rows may drop their subscriptions during exit.
Subscribers& All() {
  static auto* all = new Subscribers();
  return *all;
}

void Drop(std::uint64_t id) {
  Subscribers& all = All();
  TimeTextsRefresh::Callback* callback = id == 0 ? nullptr : all.Find(id);
  if (!callback) return;
  *callback = nullptr;
  if (++all.dropped * 2 >= all.callbacks.size()) {
    std::erase_if(all.callbacks, [](const Subscribers::Entry& entry) { return !entry.second; });
    all.dropped = 0;
  }
  if (all.callbacks.empty() && all.timer) {
    KVRunLoop::Instance().CancelTimer(all.timer);
    all.timer = 0;
  }
}

}  // namespace

TimeTextsRefresh::Subscription::Subscription(Subscription&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

TimeTextsRefresh::Subscription& TimeTextsRefresh::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    Drop(id_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

TimeTextsRefresh::Subscription::~Subscription() {
  Drop(id_);
}

TimeTextsRefresh::Subscription TimeTextsRefresh::Subscribe(Callback callback) {
  if (!callback) return Subscription();
  Subscribers& all = All();
  const std::uint64_t id = ++all.lastId;
  all.callbacks.emplace_back(id, std::move(callback));
  if (!all.timer) all.timer = KVRunLoop::Instance().AddTimer(kPeriodMs, kPeriodMs, [] { RefreshNow(); });
  return Subscription(id);
}

std::size_t TimeTextsRefresh::SubscriberCount() {
  return All().callbacks.size() - All().dropped;
}

void TimeTextsRefresh::RefreshNow() {
  const DWORD now = PlatformNow();
  // Every row tells the same few times: each text is formatted once.
  const TimeTextsBatch batch;
  // By id, looked up again each time: a call may drop any subscriber.
  std::vector<std::uint64_t> ids;
  for (const auto& entry : All().callbacks)
    if (entry.second) ids.push_back(entry.first);
  for (const std::uint64_t id : ids) {
    Callback* found = All().Find(id);
    if (!found) continue;
    Callback call = *found;  // a copy: the subscriber may drop itself while it runs
    call(now);
  }
}
