/*
 * Keeps UTF-16 text in one std::u16string, s_, and layers null-tolerant, int-indexed string
 * operations over it. A null pointer mostly counts as empty text, but Find reports no match for it
 * and Replace changes nothing when the text to look for is null. Appending and trimming edit s_
 * and return the string itself for chaining, while Left, Right and Mid return new strings and
 * clamp their ranges instead of failing. GetBuffer and ReleaseBuffer belong together: the first
 * exposes s_ for outside writing, the second settles its length afterwards.
 */
#include <zelvo/groundwork/CKVStringW.h>

#include <algorithm>

#include <zelvo/groundwork/CKVBSTR.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "Internal.h"

namespace {
bool IsTrimSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\u3000';
}
}  // namespace

CKVStringW::CKVStringW(const WCHAR* text) {
  if (text) s_ = text;
}

CKVStringW::CKVStringW(const WCHAR* text, std::size_t length) {
  if (text) s_.assign(text, length);
}

CKVStringW& CKVStringW::operator=(const WCHAR* text) {
  if (text)
    s_ = text;  // handles text pointing into s_
  else
    s_.clear();
  return *this;
}

CKVStringW CKVStringW::FromUtf8(std::string_view utf8) {
  return CKVStringW(Util::Convert::Utf8ToUtf16(utf8));
}

std::string CKVStringW::ToUtf8() const {
  return Util::Convert::Utf16ToUtf8(s_);
}

CKVStringW& CKVStringW::operator+=(const CKVStringW& other) {
  s_ += other.s_;
  return *this;
}

CKVStringW& CKVStringW::operator+=(const WCHAR* text) {
  if (text) s_ += text;
  return *this;
}

CKVStringW& CKVStringW::operator+=(WCHAR c) {
  s_ += c;
  return *this;
}

int CKVStringW::Compare(const WCHAR* other) const {
  std::u16string_view o = other ? std::u16string_view(other) : std::u16string_view();
  int r = std::u16string_view(s_).compare(o);
  // compare may return any magnitude, so only the sign is passed on.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Folds only A to Z, so accented letters still differ by case. When one text is a prefix of the
// other the shorter sorts first: "ab" against "ABC" gives -1.
int CKVStringW::CompareNoCase(const WCHAR* other) const {
  std::u16string_view o = other ? std::u16string_view(other) : std::u16string_view();
  std::size_t n = std::min(s_.size(), o.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t a = groundwork::AsciiLower(s_[i]), b = groundwork::AsciiLower(o[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (s_.size() == o.size()) return 0;
  return s_.size() < o.size() ? -1 : 1;
}

int CKVStringW::Replace(const WCHAR* from, const WCHAR* to) {
  // An empty search text would match at pos without moving it on, and the loop below would not
  // end.
  if (!from || !*from) return 0;
  std::u16string_view f(from);
  std::u16string t = to ? std::u16string(to) : std::u16string();  // copy: `to` may point into s_
  std::u16string out;
  int count = 0;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = s_.find(f, pos);
    if (hit == std::u16string::npos) break;
    out.append(s_, pos, hit - pos);
    out += t;
    // Searching resumes behind the match and in s_, not in out, so inserted text is not searched
    // again: "a" to "aa" turns "aba" into "aabaa" and returns 2.
    pos = hit + f.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(s_, pos, std::u16string::npos);
  s_ = std::move(out);
  return count;
}

int CKVStringW::Replace(WCHAR from, WCHAR to) {
  int count = 0;
  for (auto& c : s_)
    if (c == from) {
      c = to;
      ++count;
    }
  return count;
}

CKVStringW& CKVStringW::TrimLeft() {
  std::size_t i = 0;
  while (i < s_.size() && IsTrimSpace(s_[i])) ++i;
  s_.erase(0, i);
  return *this;
}

CKVStringW& CKVStringW::TrimRight() {
  std::size_t n = s_.size();
  while (n > 0 && IsTrimSpace(s_[n - 1])) --n;
  s_.resize(n);
  return *this;
}

CKVStringW& CKVStringW::Trim() {
  // The right end goes first, so that erasing at the front has fewer characters to move.
  return TrimRight().TrimLeft();
}

CKVStringW CKVStringW::Left(int n) const {
  if (n <= 0) return CKVStringW();
  return CKVStringW(s_.substr(0, static_cast<std::size_t>(n)));
}

CKVStringW CKVStringW::Right(int n) const {
  if (n <= 0) return CKVStringW();
  // Clamped so that the subtraction below cannot wrap around.
  std::size_t k = std::min(static_cast<std::size_t>(n), s_.size());
  return CKVStringW(s_.substr(s_.size() - k));
}

CKVStringW CKVStringW::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (static_cast<std::size_t>(first) >= s_.size() || count == 0) return CKVStringW();
  // A negative count means up to the end: Mid(2, -1) of "abcd" is "cd".
  std::size_t n = count < 0 ? std::u16string::npos : static_cast<std::size_t>(count);
  return CKVStringW(s_.substr(static_cast<std::size_t>(first), n));
}

int CKVStringW::Find(const WCHAR* what, int start) const {
  // start may equal the length; an empty text is then found right there.
  if (!what || start < 0 || static_cast<std::size_t>(start) > s_.size()) return -1;
  std::size_t hit = s_.find(what, static_cast<std::size_t>(start));
  return hit == std::u16string::npos ? -1 : static_cast<int>(hit);
}

int CKVStringW::Find(WCHAR what, int start) const {
  if (start < 0 || static_cast<std::size_t>(start) > s_.size()) return -1;
  std::size_t hit = s_.find(what, static_cast<std::size_t>(start));
  return hit == std::u16string::npos ? -1 : static_cast<int>(hit);
}

// Only grows the text, filling with zero characters. The pointer holds until the string is next
// changed.
WCHAR* CKVStringW::GetBuffer(int minLength) {
  if (minLength > 0 && static_cast<std::size_t>(minLength) > s_.size())
    s_.resize(static_cast<std::size_t>(minLength));
  return s_.data();
}

// A length within the current size is taken as it is; a negative or larger one cuts at the first
// zero character, if there is one. After GetBuffer(8) and writing "abcde" into an empty string,
// ReleaseBuffer(-1) leaves 5 characters.
void CKVStringW::ReleaseBuffer(int newLength) {
  if (newLength >= 0 && static_cast<std::size_t>(newLength) <= s_.size()) {
    s_.resize(static_cast<std::size_t>(newLength));
    return;
  }
  std::size_t zero = s_.find(u'\0');
  if (zero != std::u16string::npos) s_.resize(zero);
}

WCHAR* CKVStringW::GetBSTR() const {
  // The length is passed along, so zero characters inside the text are kept.
  return SysAllocStringLen(s_.data(), static_cast<UINT>(s_.size()));
}
