#include "model/TimeTextsRefresh.h"

#include <map>
#include <utility>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>

#include "model/RelativeTimeText.h"

namespace {

struct Subscribers {
  std::map<std::uint64_t, TimeTextsRefresh::Callback> callbacks;
  std::uint64_t lastId = 0;
  KVRunLoop::TimerId timer = 0;
};

// Left to the process's end: rows may drop their subscriptions during exit.
Subscribers& All() {
  static auto* all = new Subscribers();
  return *all;
}

void Drop(std::uint64_t id) {
  Subscribers& all = All();
  if (id == 0 || all.callbacks.erase(id) == 0) return;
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
  all.callbacks.emplace(id, std::move(callback));
  if (!all.timer) all.timer = KVRunLoop::Instance().AddTimer(kPeriodMs, kPeriodMs, [] { RefreshNow(); });
  return Subscription(id);
}

std::size_t TimeTextsRefresh::SubscriberCount() {
  return All().callbacks.size();
}

void TimeTextsRefresh::RefreshNow() {
  const DWORD now = PlatformNow();
  // Every row tells the same few times: each text is formatted once.
  const TimeTextsBatch batch;
  // By id, looked up again each time: a call may drop any subscriber.
  std::vector<std::uint64_t> ids;
  for (const auto& entry : All().callbacks) ids.push_back(entry.first);
  for (const std::uint64_t id : ids) {
    auto it = All().callbacks.find(id);
    if (it == All().callbacks.end()) continue;
    Callback call = it->second;  // a copy: the subscriber may drop itself while it runs
    call(now);
  }
}
