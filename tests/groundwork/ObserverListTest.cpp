// The observer list's walk: who is called when the list changes during it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <zelvo/groundwork/KVObserverList.h>

namespace {

struct Watcher {
  std::string name;
  std::vector<std::string>* heard;
  std::function<void()> then;
  void Hear() {
    heard->push_back(name);
    if (then) then();
  }
};

TEST(ObserverList, AWalkCallsOnlyObserversStillRegisteredAndNotOnesAddedMeanwhile) {
  std::vector<std::string> heard;
  Watcher a{"a", &heard}, b{"b", &heard}, c{"c", &heard}, late{"late", &heard};
  KVObserverList<Watcher> list;
  a.then = [&] {
    list.Remove(&a);
    list.Remove(&b);
    list.Add(&late);
  };
  EXPECT_TRUE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  EXPECT_TRUE(list.Add(&c));
  EXPECT_FALSE(list.Add(&c)) << "once only";
  EXPECT_FALSE(list.Add(nullptr));

  list.ForEach([](Watcher* w) { w->Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"})) << "late waits for the next walk";
  heard.clear();
  list.ForEach([](Watcher* w) { w->Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"c", "late"}));
  EXPECT_FALSE(list.Remove(&a));
}

// An observer removed and another added at the same address during a walk is
// a new registration: the walk that began before it does not call it.
TEST(ObserverList, ARegistrationMadeDuringAWalkIsNotTheOneRemoved) {
  std::vector<std::string> heard;
  Watcher first{"first", &heard}, second{"second", &heard};
  KVObserverList<Watcher> list;
  first.then = [&] {
    list.Remove(&second);
    list.Add(&second);
  };
  list.Add(&first);
  list.Add(&second);
  list.ForEach([](Watcher* w) { w->Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

}  // namespace
