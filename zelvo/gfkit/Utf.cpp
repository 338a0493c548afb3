/*
 * Converts between encodings: UTF-8 goes through the foundation library, while code points are
 * decoded here from surrogate pairs.
 */
#include "Utf.h"

#include <zelvo/groundwork/UtilConvert.h>

namespace gf {

std::string ToUtf8(std::u16string_view text) {
  return Util::Convert::Utf16ToUtf8(text);
}

std::u16string ToUtf16(const std::string& text) {
  return Util::Convert::Utf8ToUtf16(text);
}

std::u32string ToUtf32(const std::u16string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      // Ten bits from each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    out += c;
  }
  return out;
}

}  // namespace gf
