#include <zelvo/groundwork/UtilConvert.h>

#include "Internal.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the sequence at s[i] and moves i past it; kInvalid for a byte that
// starts no sequence or for the valid prefix of a broken one (i then stops
// at the first byte that does not belong).
char32_t DecodeOne(const unsigned char* s, std::size_t n, std::size_t& i) {
  unsigned char b = s[i];
  if (b < 0x80) {
    ++i;
    return b;
  }
  // Expected length and the range of the second byte, which rules out
  // overlong forms, surrogates and values past U+10FFFF.
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kInvalid;
  }
  std::size_t j = i + 1;
  for (int got = 1; got < len; ++got, ++j) {
    unsigned char low = got == 1 ? lo : 0x80, high = got == 1 ? hi : 0xBF;
    if (j >= n || s[j] < low || s[j] > high) {
      i = j;
      return kInvalid;
    }
    cp = (cp << 6) | (s[j] & 0x3F);
  }
  i = j;
  return cp;
}
}  // namespace

namespace groundwork {
bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();)
    if (DecodeOne(s, text.size(), i) == kInvalid) return false;
  return true;
}
}  // namespace groundwork

namespace Util::Convert {

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  for (std::size_t i = 0; i < in.size();) {
    if (s[i] < 0x80) {  // the common case, without the call
      out += static_cast<char16_t>(s[i++]);
      continue;
    }
    char32_t cp = DecodeOne(s, in.size(), i);
    if (cp == kInvalid) {
      out += u'\uFFFD';  // one for each broken sequence
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  std::size_t n = in.size();
  // Names, skins and paths are mostly ASCII: that first stretch is copied
  // unit for byte before the general loop takes the rest.
  std::size_t ascii = 0;
  while (ascii < n && in[ascii] < 0x80) ++ascii;
  out.resize(ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(in[i]);
  if (ascii == n) return out;
  out.reserve(n + n / 2);
  for (std::size_t i = ascii; i < n; ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

namespace {
// Converts with iconv, replacing each byte sequence that does not convert by
// `bad` (already in the target encoding) and skipping `skip` input bytes.
std::string IconvAll(const char* to, const char* from, std::string_view in, std::string_view bad,
                     std::size_t skip) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char buf[4096];
  while (srcLeft > 0) {
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, dst - buf);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated at the end): replace and skip.
      out += bad;
      std::size_t k = skip < srcLeft ? skip : srcLeft;
      src += k;
      srcLeft -= k;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}
}  // namespace

std::u16string Cp936ToUtf16(std::string_view bytes) {
  std::string utf8 = IconvAll("UTF-8", "CP936", bytes, "\xEF\xBF\xBD", 1);
  return Utf8ToUtf16(utf8);
}

std::string Utf16ToCp936(std::u16string_view utf16) {
  std::string utf8 = Utf16ToUtf8(utf16);
  // Skip a whole UTF-8 character that has no GBK form.
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Convert up to the next character that fails, one run at a time.
    iconv_t cd = iconv_open("CP936", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    char* src = utf8.data() + i;
    std::size_t srcLeft = utf8.size() - i;
    char buf[4096];
    bool failed = false;
    while (srcLeft > 0) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, dst - buf);
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
        failed = true;
        break;
      }
    }
    iconv_close(cd);
    i = utf8.size() - srcLeft;
    if (!failed) break;
    out += '?';
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    i += len;
  }
  return out;
}

CKVStringW UnsignedToText(std::uint64_t value) {
  return CKVStringW(KVFormatW(u"%u", value));
}
CKVStringW SignedToText(std::int64_t value) {
  return CKVStringW(KVFormatW(u"%d", value));
}

}  // namespace Util::Convert
