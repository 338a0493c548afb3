// A list of observers that may change while it is being notified.
//
// ForEach walks the observers registered when the walk began and calls each one
// only if it is still registered when its turn comes: an observer removed from
// inside a call (itself, or one not yet called) is not called, and nothing of it
// is read after its removal. An observer added from inside a call waits for the
// next walk. This matters here because the lists' observers are rows and pages
// that are destroyed by the very notices their own clicks cause.
//
// The list itself must outlive a walk over it.
//
// Holder is how the list keeps an observer: a plain pointer (the observer
// unregisters itself before it goes), or a counted pointer such as ComPtr<T>
// (the list holds a reference, and a walk keeps each observer alive while it is
// called). An observer type deriving from KVCheckedObserver is checked in debug
// builds: destroying it while it is still registered asserts. Release builds
// keep no count, so a list never writes into its observers there.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#if !defined(NDEBUG)
#define KV_CHECKED_OBSERVERS 1
#endif

class KVCheckedObserver {
 public:
  KVCheckedObserver(const KVCheckedObserver&) = delete;
  KVCheckedObserver& operator=(const KVCheckedObserver&) = delete;

 protected:
  KVCheckedObserver() = default;
#if KV_CHECKED_OBSERVERS
  ~KVCheckedObserver() { assert(registrations_ == 0 && "an observer was destroyed while still registered"); }
#else
  ~KVCheckedObserver() = default;
#endif

 private:
  template <class, class>
  friend class KVObserverList;
  int registrations_ = 0;
};

template <class Observer, class Holder = Observer*>
class KVObserverList {
 public:
  KVObserverList() = default;
  KVObserverList(const KVObserverList&) = delete;
  KVObserverList& operator=(const KVObserverList&) = delete;
  ~KVObserverList() { Clear(); }

  // False for null or an observer already registered.
  bool Add(Observer* observer) {
    if (!observer || Contains(observer)) return false;
    entries_.push_back(Entry{Holder(observer), ++lastSerial_});
    Counted(observer, +1);
    return true;
  }

  // False when the observer was not registered.
  bool Remove(const Observer* observer) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (Raw(it->holder) != observer) continue;
      Counted(Raw(it->holder), -1);
      entries_.erase(it);  // a counted holder may release the observer here
      return true;
    }
    return false;
  }

  void Clear() {
    std::vector<Entry> gone = std::move(entries_);
    entries_.clear();
    for (Entry& entry : gone) Counted(Raw(entry.holder), -1);
  }

  bool Contains(const Observer* observer) const { return observer && Find(observer, 0); }
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }

  // The observers in registration order, as of now.
  std::vector<Observer*> Observers() const {
    std::vector<Observer*> observers;
    for (const Entry& entry : entries_) observers.push_back(Raw(entry.holder));
    return observers;
  }

  // Calls fn(Observer*) on each observer registered now, in registration order,
  // while it is still registered (see the file's comment).
  template <class Fn>
  void ForEach(Fn&& fn) {
    const std::vector<Entry> walk = entries_;  // counted holders keep each one alive
    for (const Entry& entry : walk) {
      if (Find(Raw(entry.holder), entry.serial)) fn(Raw(entry.holder));
    }
  }

 private:
  struct Entry {
    Holder holder;
    std::uint64_t serial;  // tells an observer apart from a later one at its address
  };

  static Observer* Raw(const Holder& holder) {
    if constexpr (std::is_pointer_v<Holder>) {
      return holder;
    } else {
      return holder.Get();
    }
  }
  static void Counted(Observer* observer, int change) {
#if KV_CHECKED_OBSERVERS
    if constexpr (std::is_base_of_v<KVCheckedObserver, Observer>) {
      static_cast<KVCheckedObserver*>(observer)->registrations_ += change;
    }
#else
    (void)observer;
    (void)change;
#endif
  }
  // Registered, and (for a serial other than 0) the same registration.
  bool Find(const Observer* observer, std::uint64_t serial) const {
    for (const Entry& entry : entries_) {
      if (Raw(entry.holder) == observer) return serial == 0 || entry.serial == serial;
    }
    return false;
  }

  std::vector<Entry> entries_;
  std::uint64_t lastSerial_ = 0;
};
