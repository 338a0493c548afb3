#include "Utf.h"

namespace gf {

std::u32string ToUtf32(const std::u16string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    out += c;
  }
  return out;
}

std::string ToUtf8(const std::u16string& s) {
  std::string out;
  for (char32_t c : ToUtf32(s)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    char32_t c;
    size_t n;
    if (b < 0x80)
      c = b, n = 1;
    else if ((b >> 5) == 6)
      c = b & 0x1F, n = 2;
    else if ((b >> 4) == 14)
      c = b & 0x0F, n = 3;
    else if ((b >> 3) == 30)
      c = b & 0x07, n = 4;
    else
      c = 0xFFFD, n = 1;
    if (i + n > s.size()) {
      c = 0xFFFD;
      n = s.size() - i;
    } else {
      for (size_t k = 1; k < n; ++k) {
        unsigned char cb = s[i + k];
        if ((cb >> 6) != 2) {
          c = 0xFFFD;
          n = k;
          break;
        }
        c = (c << 6) | (cb & 0x3F);
      }
    }
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace gf
