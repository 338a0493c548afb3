// Texts out of the fixed byte fields of the platform's records. A field is read
// up to its first zero byte and never past its end, so a field the writer filled
// to the last byte without a terminator still ends where the field ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <zelvo/groundwork/UtilConvert.h>

// The UTF-8 text of a field of `size` bytes; invalid bytes become U+FFFD.
inline std::u16string StoreText(const char* field, std::size_t size) {
  if (!field) return {};
  const std::size_t length = strnlen(field, size);
  // Most fields are plain ASCII: widened straight into the text, and only what
  // follows the first other byte is decoded. An ASCII byte is a whole
  // character, so the rest decodes on its own.
  const char* const end = field + length;
  const char* const ascii =
      std::find_if(field, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::u16string text(field, ascii);
  if (ascii != end) text += Util::Convert::Utf8ToUtf16(std::string_view(ascii, static_cast<std::size_t>(end - ascii)));
  return text;
}

template <std::size_t N>
std::u16string StoreText(const char (&field)[N]) {
  return StoreText(field, N);
}

// The text with every carriage return and line feed taken out.
inline std::u16string WithoutLineBreaks(std::u16string text) {
  std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
  return text;
}
