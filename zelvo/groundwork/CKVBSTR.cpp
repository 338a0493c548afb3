/*
 * Allocates length-prefixed UTF-16 strings and wraps one in an owning class. Callers hold a
 * pointer to the text, so reading the length or freeing steps back over the prefix to reach the
 * block. Each object owns its string alone: copies allocate, moves leave the source null, and
 * every replacement goes through Attach, which frees the old string.
 */
#include <zelvo/groundwork/CKVBSTR.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

// A BSTR points just past a 32-bit length (in bytes, as on its home platform);
// the text is zero-terminated as well.
extern "C" BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
  // Three characters take 4 + (3 + 1) * 2 = 12 bytes, while the prefix stores 6: the terminator is
  // not counted.
  std::size_t bytes = sizeof(std::uint32_t) + (static_cast<std::size_t>(length) + 1) * sizeof(WCHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(bytes));
  if (!block) return nullptr;
  std::uint32_t byteLength = length * static_cast<std::uint32_t>(sizeof(WCHAR));
  std::memcpy(block, &byteLength, sizeof byteLength);
  auto* str = reinterpret_cast<WCHAR*>(block + sizeof(std::uint32_t));
  // With null text the caller gets a zeroed buffer of the full length.
  if (text)
    std::memcpy(str, text, length * sizeof(WCHAR));
  else
    std::memset(str, 0, length * sizeof(WCHAR));
  str[length] = 0;
  return str;
}

extern "C" BSTR SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

extern "C" void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

extern "C" UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  std::uint32_t byteLength;
  // The length comes from the prefix, so zeros inside the text do not end it.
  std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t), sizeof byteLength);
  return byteLength / sizeof(WCHAR);
}

CKVBSTR::CKVBSTR(const WCHAR* text) : str_(SysAllocString(text)) {}
CKVBSTR::CKVBSTR(const CKVStringW& text) : str_(text.GetBSTR()) {}
CKVBSTR::CKVBSTR(const CKVBSTR& other)
    : str_(other.str_ ? SysAllocStringLen(other.str_, other.Length()) : nullptr) {}
CKVBSTR::CKVBSTR(CKVBSTR&& other) noexcept : str_(std::exchange(other.str_, nullptr)) {}
CKVBSTR::~CKVBSTR() {
  SysFreeString(str_);
}

CKVBSTR& CKVBSTR::operator=(const CKVBSTR& other) {
  if (this != std::addressof(other))
    Attach(other.str_ ? SysAllocStringLen(other.str_, other.Length()) : nullptr);
  return *this;
}

CKVBSTR& CKVBSTR::operator=(CKVBSTR&& other) noexcept {
  if (this != std::addressof(other)) Attach(std::exchange(other.str_, nullptr));
  return *this;
}

CKVBSTR& CKVBSTR::operator=(const WCHAR* text) {
  Attach(SysAllocString(text));  // allocated before the old one goes: text may be it
  return *this;
}

CKVBSTR& CKVBSTR::operator=(const CKVStringW& text) {
  Attach(text.GetBSTR());
  return *this;
}

CKVBSTR& CKVBSTR::operator+=(const WCHAR* text) {
  if (!text || !*text) return *this;
  std::u16string joined(str_ ? str_ : u"", Length());
  joined += text;
  Attach(SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size())));
  return *this;
}

CKVBSTR& CKVBSTR::operator+=(const CKVBSTR& other) {
  // The joined text is built apart before Attach frees the old string, so appending an object to
  // itself works.
  std::u16string joined(str_ ? str_ : u"", Length());
  joined.append(other.str_ ? other.str_ : u"", other.Length());
  Attach(SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size())));
  return *this;
}

// Empties the object first, so a string written through the pointer replaces nothing that would
// leak. This is why the self-assignment checks use std::addressof.
BSTR* CKVBSTR::operator&() {
  Attach(nullptr);
  return &str_;
}

// The caller now owns the string and must release it with SysFreeString.
BSTR CKVBSTR::Detach() {
  return std::exchange(str_, nullptr);
}

// Takes ownership without copying; attaching the pointer already held changes nothing.
void CKVBSTR::Attach(BSTR text) {
  BSTR old = std::exchange(str_, text);
  if (old != text) SysFreeString(old);
}

CKVStringW CKVBSTR::ToString() const {
  return str_ ? CKVStringW(str_, Length()) : CKVStringW();
}

// A length of SIZE_MAX means zero-terminated text. Null and empty compare equal on either side.
bool CKVBSTR::Equals(const WCHAR* text, std::size_t length) const {
  std::u16string_view mine(str_ ? str_ : u"", Length());
  std::u16string_view theirs = !text                ? std::u16string_view()
                               : length == SIZE_MAX ? std::u16string_view(text)
                                                    : std::u16string_view(text, length);
  return mine == theirs;
}
