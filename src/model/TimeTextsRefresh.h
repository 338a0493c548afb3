// The minute tick of the "how long ago" texts on screen. While anything is
// subscribed, a run-loop timer fires once a minute and every subscriber is
// told the platform's time, so that it makes its time texts again and
// repaints just them. A row of the lists calls its core's FollowTimeTexts;
// anything else subscribes with one call and holds the result:
//
//   timeTexts_ = TimeTextsRefresh::Subscribe([this](DWORD now) { RefreshTimeTexts(now); });
//
// and drops it (timeTexts_ = {}) in OnDestroy; the destructor drops it too.
// A subscriber may subscribe or drop others, itself included, from inside its
// call. UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <zelvo/groundwork/KVTypes.h>

class TimeTextsRefresh {
 public:
  using Callback = std::function<void(DWORD now)>;
  static constexpr std::uint32_t kPeriodMs = 60'000;

  // Moves only; an empty one subscribes nothing.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();
    explicit operator bool() const { return id_ != 0; }

   private:
    friend class TimeTextsRefresh;
    explicit Subscription(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
  };

  [[nodiscard]] static Subscription Subscribe(Callback callback);
  static std::size_t SubscriberCount();
  // Tells every subscriber now, as the timer does.
  static void RefreshNow();
};
