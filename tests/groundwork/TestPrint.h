// Shows wide strings as UTF-8 text in test failures.
#pragma once

#include <ostream>

#include <zelvo/groundwork/CKVStringW.h>

inline void PrintTo(const CKVStringW& s, std::ostream* os) {
  *os << '"' << s.ToUtf8() << '"';
}
