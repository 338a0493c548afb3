// The minute tick's subscribers: told in the order they came, each once a
// tick, while they come and go, also from inside their own calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/TimeTextsRefresh.h"

namespace {

using Told = std::vector<std::string>;

TEST(TimeTextsRefresh, SubscribersComeAndGoFromInsideTheirCalls) {
  Told told;
  // Declared ahead of the callbacks, because these hold them by reference and assign to them while
  // a tick is running.
  TimeTextsRefresh::Subscription a, b, c, late;
  bool first = true;
  a = TimeTextsRefresh::Subscribe([&](DWORD) {
    told.push_back("a");
    if (!first) return;
    first = false;
    // a subscribed first, so it runs first and b loses its place before the same tick reaches it.
    b = {};
    late = TimeTextsRefresh::Subscribe([&](DWORD) { told.push_back("late"); });
  });
  b = TimeTextsRefresh::Subscribe([&](DWORD) { told.push_back("b"); });
  c = TimeTextsRefresh::Subscribe([&](DWORD) {
    told.push_back("c");
    // c gives up its own subscription while its call is still running, so the list changes under
    // the tick that is walking it.
    c = {};
  });
  EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 3u);

  TimeTextsRefresh::RefreshNow();
  EXPECT_EQ(told, (Told{"a", "c"})) << "b dropped before its turn; one subscribed during the tick waits for the next";
  // Three, less b and c, plus late.
  EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 2u);
  told.clear();
  TimeTextsRefresh::RefreshNow();
  EXPECT_EQ(told, (Told{"a", "late"}));

  // The subscribers are shared by the whole process, so each test has to leave none behind for the
  // counts in the next one to hold.
  a = {};
  late = {};
  EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 0u);
  told.clear();
  TimeTextsRefresh::RefreshNow();
  EXPECT_TRUE(told.empty());
}

TEST(TimeTextsRefresh, ManyDroppedInAnyOrderLeaveTheRestInTheirOrder) {
  Told told;
  std::vector<TimeTextsRefresh::Subscription> rows(12);
  // The index is captured by value, so each callback keeps its own number after the loop moves on.
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = TimeTextsRefresh::Subscribe([&told, i](DWORD) { told.push_back(std::to_string(i)); });
  // From the middle out, and past the half of them.
  for (std::size_t i : {6u, 5u, 7u, 0u, 11u, 2u, 9u}) rows[i] = {};
  EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 5u);
  TimeTextsRefresh::RefreshNow();
  EXPECT_EQ(told, (Told{"1", "3", "4", "8", "10"}));

  rows[4] = {};
  // push_back may move the vector's elements to new storage, so a subscription has to stay in
  // force when it is moved.
  rows.push_back(TimeTextsRefresh::Subscribe([&told](DWORD) { told.push_back("new"); }));
  told.clear();
  TimeTextsRefresh::RefreshNow();
  EXPECT_EQ(told, (Told{"1", "3", "8", "10", "new"}));
  // Here the subscriptions end by being destroyed, not by being assigned an empty one.
  rows.clear();
  EXPECT_EQ(TimeTextsRefresh::SubscriberCount(), 0u);
}

}  // namespace
