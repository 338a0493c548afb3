// Named formatting: values set by name, then a template whose placeholders
// "{NAME}" are replaced by them. A placeholder naming no value stays as it is;
// "{{" writes one "{". Names are case-sensitive. docs/groundwork/placeholders.md.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

class GW_API CFmtString {
 public:
  // Setting a name again replaces its value.
  void PropertyStr(LPCWSTR name, LPCWSTR text);
  // numberFormat: a printf-style format for the one number ("%u", "%lu",
  // "%02d", "%x" ...), type-safe as CKVStringW::Format.
  void PropertyDWord(LPCWSTR name, DWORD value, LPCWSTR numberFormat = u"%u");
  void PropertyLong(LPCWSTR name, LONG value, LPCWSTR numberFormat = u"%d");
  void Clear() { values_.clear(); }

  CKVStringW DoFormat(LPCWSTR tmpl) const;

 private:
  void Set(LPCWSTR name, std::u16string value);
  std::vector<std::pair<std::u16string, std::u16string>> values_;
};
