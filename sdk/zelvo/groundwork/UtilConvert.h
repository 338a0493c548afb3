// Text conversions of the foundation library: UTF-8 <-> UTF-16 that never fail
// (invalid UTF-8 and lone surrogates become U+FFFD), code page 936 through
// iconv, the number-to-text helper, and XML to data tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVData.h>

namespace Util::Convert {
GW_API std::u16string Utf8ToUtf16(std::string_view utf8);
GW_API std::string Utf16ToUtf8(std::u16string_view utf16);

// Code page 936 (GBK); bytes that do not convert become U+FFFD (or '?' going
// the other way).
GW_API std::u16string Cp936ToUtf16(std::string_view bytes);
GW_API std::string Utf16ToCp936(std::u16string_view utf16);

// Decimal text of a number, as shown when no better name is known.
GW_API CKVStringW UnsignedToText(std::uint64_t value);
GW_API CKVStringW SignedToText(std::int64_t value);
template <class T>
requires std::is_integral_v<T> CKVStringW NumberToText(T value) {
  if constexpr (std::is_signed_v<T>)
    return SignedToText(value);
  else
    return UnsignedToText(value);
}

// Parses XML into tree (cleared first): the root element becomes the tree node
// itself (its name, attributes and text), child elements become children in
// order. See docs/groundwork/xml-mapping.md. On success *rootName (when not
// null) receives the root element's name. Malformed XML: a negative status and
// the tree is left as it was.
GW_API HRESULT ConvertXMLToKVData(const char* xml, std::size_t length, IKVData* tree,
                                  CKVStringW* rootName = nullptr);
// The same for a file named by a file-system path (FS paths; no prefix means
// the operating system's own files).
GW_API HRESULT ConvertXMLToKVData(LPCWSTR path, IKVData* tree, CKVStringW* rootName = nullptr);
}  // namespace Util::Convert
