/*
 * Fills `{name}` placeholders in a template from values stored beforehand as text. The setters
 * format numbers at once, so DoFormat only looks names up and copies. It walks the template once
 * from left to right and does not scan inserted values again, so braces inside a value stay as
 * they are.
 */
#include <zelvo/groundwork/CFmtString.h>

void CFmtString::Set(LPCWSTR name, std::u16string value) {
  std::u16string key = name ? name : u"";
  // Overwriting in place keeps names unique, so the lookup in DoFormat matches at most one entry.
  for (auto& [k, v] : values_)
    if (k == key) {
      v = std::move(value);
      return;
    }
  values_.emplace_back(std::move(key), std::move(value));
}

void CFmtString::PropertyStr(LPCWSTR name, LPCWSTR text) {
  Set(name, text ? text : u"");
}

void CFmtString::PropertyDWord(LPCWSTR name, DWORD value, LPCWSTR numberFormat) {
  Set(name, KVFormatW(numberFormat ? numberFormat : u"%u", value));
}

void CFmtString::PropertyLong(LPCWSTR name, LONG value, LPCWSTR numberFormat) {
  Set(name, KVFormatW(numberFormat ? numberFormat : u"%d", value));
}

CKVStringW CFmtString::DoFormat(LPCWSTR tmpl) const {
  if (!tmpl) return CKVStringW();
  std::u16string_view t(tmpl);
  std::u16string out;
  out.reserve(t.size() + 16);
  std::size_t i = 0;
  while (i < t.size()) {
    std::size_t open = t.find(u'{', i);
    if (open == std::u16string_view::npos) {
      out += t.substr(i);
      break;
    }
    out += t.substr(i, open - i);
    // Only the opening brace is escaped by doubling: `{{x}}` comes out as `{x}}`.
    if (open + 1 < t.size() && t[open + 1] == u'{') {
      out += u'{';
      i = open + 2;
      continue;
    }
    std::size_t close = t.find_first_of(u"{}", open + 1);
    if (close == std::u16string_view::npos || t[close] == u'{') {
      // No placeholder here; the brace is text.
      out += u'{';
      i = open + 1;
      continue;
    }
    std::u16string_view name = t.substr(open + 1, close - open - 1);
    const std::u16string* value = nullptr;
    for (const auto& [k, v] : values_)
      if (k == name) value = &v;
    if (value)
      out += *value;
    else
      out += t.substr(open, close - open + 1);  // an unknown placeholder stays
    i = close + 1;
  }
  return CKVStringW(std::move(out));
}
