// Reference-counted interfaces in COM style: 16-byte ids parsed from their GUID
// texts at compile time, a query-interface step, a smart pointer that owns one
// reference, and a small base that implements counting and the query for a list
// of interfaces. Shared by the app and every platform library.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include <zelvo/groundwork/KVTypes.h>

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
  friend constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    return false;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace com_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw "invalid hex digit in GUID text";  // compile-time error in a constant expression
}
constexpr std::uint64_t Hex(const char* s, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | static_cast<std::uint64_t>(HexDigit(s[i]));
  return v;
}
}  // namespace com_detail

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without braces.
template <std::size_t N>
constexpr GUID MakeGuid(const char (&text)[N]) {
  static_assert(N == 37 || N == 39, "GUID text must have 36 characters, or 38 with braces");
  const char* s = text + (N == 39 ? 1 : 0);
  if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "malformed GUID text";
  GUID g;
  g.Data1 = static_cast<std::uint32_t>(com_detail::Hex(s, 8));
  g.Data2 = static_cast<std::uint16_t>(com_detail::Hex(s + 9, 4));
  g.Data3 = static_cast<std::uint16_t>(com_detail::Hex(s + 14, 4));
  g.Data4[0] = static_cast<std::uint8_t>(com_detail::Hex(s + 19, 2));
  g.Data4[1] = static_cast<std::uint8_t>(com_detail::Hex(s + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(com_detail::Hex(s + 24 + 2 * i, 2));
  return g;
}

// Every interface names its id as `static constexpr IID iid`.
template <class T>
constexpr const IID& IIDOf() {
  return T::iid;
}

struct IUnknown {
  static constexpr IID iid = MakeGuid("00000000-0000-0000-C000-000000000046");
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Owns one reference to T (or none).
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  explicit ComPtr(T* p, bool addRef = true) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& o) : p_(o.Get()) {
    if (p_) p_->AddRef();
  }
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Takes over a reference the caller already owns.
  static ComPtr Attach(T* p) { return ComPtr(p, false); }
  T* Detach() { return std::exchange(p_, nullptr); }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // The address for an out-parameter; drops what is held first.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Queries the held object for another interface; empty when it has none.
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> out;
    if (p_) p_->QueryInterface(IIDOf<U>(), out.PutVoid());
    return out;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Implements IUnknown for a class deriving from the interfaces it lists; each
// listed interface must derive from IUnknown. Starts with one reference, which
// the creator owns. Querying for an interface an interface derives from (other
// than IUnknown) needs it listed too.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::iid) {
      *object = static_cast<IUnknown*>(static_cast<FirstInterface*>(this));
    } else {
      (TryInterface<Interfaces>(riid, object) || ...);
    }
    if (!*object) {
      if (QueryExtraInterface(riid, object) && *object) return S_OK;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Release() override {
    std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

  // A class that answers further ids (an aggregated inner object, say)
  // overrides this; it must AddRef what it hands out. Virtual, not a call on
  // Derived: an object may be asked while it is still being built (an inner
  // object meeting its outer one), and then only what is built answers.
  virtual bool QueryExtraInterface(REFIID, void**) { return false; }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  template <class I>
  bool TryInterface(REFIID riid, void** object) {
    if (riid != IIDOf<I>()) return false;
    *object = static_cast<I*>(this);
    return true;
  }
  std::atomic<std::uint32_t> refs_{1};
};

// Makes a ComObject-derived object; the pointer owns the creator's reference.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
  return ComPtr<T>::Attach(new T(std::forward<Args>(args)...));
}
