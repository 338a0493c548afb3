// CKVStringW: the wide (UTF-16) string of the foundation library, and its
// type-safe printf-style formatting.
//
// Format conversions: %d %i %u %x %X %o %c %s %f %e %g %p %%, with flags
// (- + space 0 #), width and precision ("*" is not supported). Length modifiers
// (h hh l ll z j t L) are accepted and ignored: the argument's own C++ type says
// how wide it is, so "%lu" given a 32-bit DWORD formats that DWORD. "%s" takes
// UTF-16 text (const WCHAR*, std::u16string, CKVStringW) or UTF-8 text
// (const char*, std::string), converted.
//
// A mismatch never reads garbage: a number given to %s is written in decimal,
// text given to a number conversion is written as text, a missing argument
// leaves its conversion as it stands in the output, extra arguments are ignored,
// and a null text pointer is written as "(null)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

class CKVStringW;

namespace kv_format {
// One formatting argument with its kind and width kept.
struct Arg {
  enum class Kind { Signed, Unsigned, Float, Char, Text16, Text8, Pointer };
  Kind kind = Kind::Signed;
  int bits = 32;  // width of the integer the caller passed
  union {
    std::int64_t i;
    std::uint64_t u;
    double f;
    const void* p;
  };
  std::size_t length = 0;  // for Text16 / Text8; SIZE_MAX means zero-terminated
  Arg() : i(0) {}
};

template <class T>
Arg MakeArg(const T& v) {
  Arg a;
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, bool>) {
    a.kind = Arg::Kind::Unsigned;
    a.bits = 8;
    a.u = v ? 1 : 0;
  } else if constexpr (std::is_same_v<U, char16_t> || std::is_same_v<U, char32_t>) {
    a.kind = Arg::Kind::Char;
    a.u = static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_same_v<U, char>) {
    a.kind = Arg::Kind::Char;
    a.u = static_cast<unsigned char>(v);
  } else if constexpr (std::is_enum_v<U>) {
    return MakeArg(static_cast<std::underlying_type_t<U>>(v));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    a.kind = Arg::Kind::Signed;
    a.bits = static_cast<int>(sizeof(U) * 8);
    a.i = static_cast<std::int64_t>(v);
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = Arg::Kind::Unsigned;
    a.bits = static_cast<int>(sizeof(U) * 8);
    a.u = static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_floating_point_v<U>) {
    a.kind = Arg::Kind::Float;
    a.f = static_cast<double>(v);
  } else if constexpr (std::is_same_v<U, const char16_t*> || std::is_same_v<U, char16_t*>) {
    a.kind = Arg::Kind::Text16;
    a.p = v;
    a.length = SIZE_MAX;
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    a.kind = Arg::Kind::Text8;
    a.p = v;
    a.length = SIZE_MAX;
  } else if constexpr (std::is_same_v<U, std::u16string> || std::is_same_v<U, std::u16string_view>) {
    a.kind = Arg::Kind::Text16;
    a.p = v.data();
    a.length = v.size();
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
    a.kind = Arg::Kind::Text8;
    a.p = v.data();
    a.length = v.size();
  } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
    a.kind = Arg::Kind::Pointer;
    a.p = static_cast<const void*>(v);
  } else if constexpr (requires { std::u16string_view(v.View()); }) {
    // CKVStringW and anything else that offers a UTF-16 view.
    std::u16string_view s = v.View();
    a.kind = Arg::Kind::Text16;
    a.p = s.data();
    a.length = s.size();
  } else if constexpr (std::is_convertible_v<const U&, const char16_t*>) {
    // Holders of zero-terminated UTF-16 text, such as CKVBSTR.
    a.kind = Arg::Kind::Text16;
    a.p = static_cast<const char16_t*>(v);
    a.length = SIZE_MAX;
  } else {
    static_assert(sizeof(U) == 0, "this type cannot be a formatting argument");
  }
  return a;
}

template <class T, std::size_t N>
Arg MakeArg(const T (&v)[N]) {
  return MakeArg(static_cast<const T*>(v));
}

// Formats fmt with the arguments into out (replacing its content).
GW_API void FormatInto(std::u16string& out, std::u16string_view fmt, const Arg* args, std::size_t count);
}  // namespace kv_format

// Formats printf-style into a new UTF-16 string.
template <class... Args>
std::u16string KVFormatW(std::u16string_view fmt, const Args&... args) {
  std::u16string out;
  if constexpr (sizeof...(Args) == 0) {
    kv_format::FormatInto(out, fmt, nullptr, 0);
  } else {
    const kv_format::Arg list[] = {kv_format::MakeArg(args)...};
    kv_format::FormatInto(out, fmt, list, sizeof...(Args));
  }
  return out;
}

class GW_API CKVStringW {
 public:
  CKVStringW() = default;
  CKVStringW(const WCHAR* text);  // null makes an empty string
  CKVStringW(const WCHAR* text, std::size_t length);
  CKVStringW(std::u16string text) : s_(std::move(text)) {}
  CKVStringW(std::u16string_view text) : s_(text) {}
  CKVStringW(const CKVStringW&) = default;
  CKVStringW(CKVStringW&&) noexcept = default;
  CKVStringW& operator=(const CKVStringW&) = default;
  CKVStringW& operator=(CKVStringW&&) noexcept = default;
  CKVStringW& operator=(const WCHAR* text);

  // UTF-8 in and out; invalid input becomes U+FFFD.
  static CKVStringW FromUtf8(std::string_view utf8);
  std::string ToUtf8() const;

  CKVStringW& operator+=(const CKVStringW& other);
  CKVStringW& operator+=(const WCHAR* text);
  CKVStringW& operator+=(WCHAR c);
  friend CKVStringW operator+(CKVStringW a, const CKVStringW& b) { return a += b; }
  friend CKVStringW operator+(CKVStringW a, const WCHAR* b) { return a += b; }
  friend CKVStringW operator+(const WCHAR* a, const CKVStringW& b) { return CKVStringW(a) += b; }

  friend bool operator==(const CKVStringW& a, const CKVStringW& b) { return a.s_ == b.s_; }
  friend bool operator==(const CKVStringW& a, const WCHAR* b) { return a.Compare(b) == 0; }
  friend bool operator!=(const CKVStringW& a, const CKVStringW& b) { return a.s_ != b.s_; }
  friend bool operator!=(const CKVStringW& a, const WCHAR* b) { return a.Compare(b) != 0; }
  friend bool operator<(const CKVStringW& a, const CKVStringW& b) { return a.s_ < b.s_; }

  // Code-unit order: negative, 0 when equal, positive. A null text is empty.
  int Compare(const WCHAR* other) const;
  int Compare(const CKVStringW& other) const { return Compare(other.c_str()); }
  // The same, ignoring ASCII letter case.
  int CompareNoCase(const WCHAR* other) const;

  // Replaces the content with the formatted text (see the top of this file).
  template <class... Args>
  void Format(const WCHAR* fmt, const Args&... args) {
    s_ = KVFormatW(fmt ? std::u16string_view(fmt) : std::u16string_view(), args...);
  }
  // Appends formatted text.
  template <class... Args>
  void AppendFormat(const WCHAR* fmt, const Args&... args) {
    s_ += KVFormatW(fmt ? std::u16string_view(fmt) : std::u16string_view(), args...);
  }

  // Replaces every occurrence of from (left to right, not overlapping) with to;
  // returns how many were replaced. An empty or null `from` replaces nothing.
  int Replace(const WCHAR* from, const WCHAR* to);
  int Replace(WCHAR from, WCHAR to);

  // Removes white space (space, tab, CR, LF, VT, FF and U+3000) at either end.
  CKVStringW& Trim();
  CKVStringW& TrimLeft();
  CKVStringW& TrimRight();

  // The first n units (all when n is larger; none when n is negative).
  CKVStringW Left(int n) const;
  CKVStringW Right(int n) const;
  CKVStringW Mid(int first, int count = -1) const;
  // Index of the first occurrence at or after start, -1 when absent.
  int Find(const WCHAR* what, int start = 0) const;
  int Find(WCHAR what, int start = 0) const;

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  WCHAR GetAt(int i) const { return (i >= 0 && i < GetLength()) ? s_[i] : 0; }

  // The zero-terminated text, writable in place (its length cannot change
  // through this pointer; use GetBuffer(n) and ReleaseBuffer for that).
  WCHAR* GetBuffer() { return s_.data(); }
  // Room for at least minLength units plus the terminator; ReleaseBuffer then
  // cuts the string at its first zero (or at newLength when it is >= 0).
  WCHAR* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

  // A new BSTR holding a copy; the caller frees it with SysFreeString.
  WCHAR* GetBSTR() const;

  const WCHAR* c_str() const { return s_.c_str(); }
  operator const WCHAR*() const { return s_.c_str(); }
  const std::u16string& Str() const { return s_; }
  std::u16string_view View() const { return s_; }

 private:
  std::u16string s_;
};
