// BSTR: a length-prefixed, zero-terminated UTF-16 string allocated by the
// foundation library (SysAllocString / SysFreeString), and CKVBSTR, which owns one.
#pragma once

#include <cstddef>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

using BSTR = WCHAR*;

extern "C" {
GW_API BSTR SysAllocString(const WCHAR* text);
GW_API BSTR SysAllocStringLen(const WCHAR* text, UINT length);  // text may be null: zeroed
GW_API void SysFreeString(BSTR text);                           // null is fine
GW_API UINT SysStringLen(BSTR text);                            // 0 for null
}

class GW_API CKVBSTR {
 public:
  CKVBSTR() = default;
  CKVBSTR(const WCHAR* text);
  CKVBSTR(const CKVStringW& text);
  CKVBSTR(const CKVBSTR& other);
  CKVBSTR(CKVBSTR&& other) noexcept;
  ~CKVBSTR();
  CKVBSTR& operator=(const CKVBSTR& other);
  CKVBSTR& operator=(CKVBSTR&& other) noexcept;
  CKVBSTR& operator=(const WCHAR* text);
  CKVBSTR& operator=(const CKVStringW& text);

  CKVBSTR& operator+=(const WCHAR* text);
  CKVBSTR& operator+=(const CKVBSTR& other);

  // Content equality; a null BSTR equals the empty text.
  friend bool operator==(const CKVBSTR& a, const CKVBSTR& b) {
    return a.Equals(b.str_, SysStringLen(b.str_));
  }
  friend bool operator==(const CKVBSTR& a, const WCHAR* b) { return a.Equals(b); }
  friend bool operator!=(const CKVBSTR& a, const CKVBSTR& b) { return !(a == b); }
  friend bool operator!=(const CKVBSTR& a, const WCHAR* b) { return !(a == b); }

  bool IsEmpty() const { return Length() == 0; }
  UINT Length() const { return SysStringLen(str_); }

  // For out-parameters: frees what is held and gives the address to fill.
  BSTR* operator&();
  BSTR Get() const { return str_; }
  operator BSTR() const { return str_; }
  // Gives up ownership.
  BSTR Detach();
  // Takes ownership of text.
  void Attach(BSTR text);
  CKVStringW ToString() const;

 private:
  bool Equals(const WCHAR* text, std::size_t length = SIZE_MAX) const;
  BSTR str_ = nullptr;
};
