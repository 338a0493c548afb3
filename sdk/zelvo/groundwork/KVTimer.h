// Timers of the UI loop keyed by (callback object, id), and the callback
// objects that call a member of their owner.
//
// A timer holds a reference to its callback object, so the object lives while
// a timer may still fire. An owner that goes away first detaches the object
// (Detach, or SetCallback(nullptr, nullptr)); a detached object calls nothing.
// Setting or erasing timers from inside a callback is safe. The callback's
// return value does not stop an interval timer; only EraseTimerCallback does.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

// Reference counted, thread-safe counting; starts at zero references, so the
// first CKVTimerCallbackPtr owns it.
class IKVTimerCallback {
 public:
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // Called on the UI thread with the timer's id.
  virtual int OnTimer(DWORD id) = 0;

 protected:
  IKVTimerCallback() = default;
  virtual ~IKVTimerCallback() = default;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// Calls owner->handler(id).
template <class T>
class CKVTimerCallback : public IKVTimerCallback {
 public:
  using Handler = int (T::*)(DWORD id);
  explicit CKVTimerCallback(T* owner = nullptr, Handler handler = nullptr)
      : owner_(owner), handler_(handler) {}
  void SetCallback(T* owner, Handler handler) {
    owner_ = owner;
    handler_ = handler;
  }
  void SetHandler(Handler handler) { handler_ = handler; }
  void Detach() { SetCallback(nullptr, nullptr); }
  T* GetOwner() const { return owner_; }

  int OnTimer(DWORD id) override {
    if (owner_ && handler_) return (owner_->*handler_)(id);
    return 0;
  }

 private:
  T* owner_;
  Handler handler_;
};

// Owns one reference to a timer callback object.
template <class T = IKVTimerCallback>
class CKVTimerCallbackPtr {
 public:
  CKVTimerCallbackPtr() = default;
  CKVTimerCallbackPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  CKVTimerCallbackPtr(const CKVTimerCallbackPtr& o) : CKVTimerCallbackPtr(o.p_) {}
  CKVTimerCallbackPtr(CKVTimerCallbackPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~CKVTimerCallbackPtr() { Reset(); }
  CKVTimerCallbackPtr& operator=(CKVTimerCallbackPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  operator T*() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Makes a callback object for owner; the pointer owns it.
template <class T>
CKVTimerCallbackPtr<CKVTimerCallback<T>> MakeTimerCallback(T* owner,
                                                           typename CKVTimerCallback<T>::Handler h) {
  return CKVTimerCallbackPtr<CKVTimerCallback<T>>(new CKVTimerCallback<T>(owner, h));
}

// On the UI loop's thread only (timers are the loop's, KVRunLoop.h).
namespace KVTimer {
// Erases every timer of a callback object, whatever its id.
constexpr DWORD kAllIds = 0xFFFFFFFFu;

// One firing after ms. A timer of the same (callback, id) is replaced. False
// for a null callback.
GW_API BOOL SetTimeout(DWORD ms, IKVTimerCallback* callback, DWORD id);
// Every ms (at least 1) until erased. A timer of the same (callback, id) is replaced.
GW_API BOOL SetInterval(DWORD ms, IKVTimerCallback* callback, DWORD id);
// Stops the timer (callback, id), or every timer of callback for kAllIds.
// False when there was none.
GW_API BOOL EraseTimerCallback(IKVTimerCallback* callback, DWORD id);
}  // namespace KVTimer
