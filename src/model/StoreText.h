// Texts out of the fixed byte fields of the platform's records. A field is read
// up to its first zero byte and never past its end, so a field the writer filled
// to the last byte without a terminator still ends where the field ends.
#pragma once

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
  std::u16string text(length, u'\0');
  std::size_t ascii = 0;
  for (; ascii < length && static_cast<unsigned char>(field[ascii]) < 0x80; ++ascii) text[ascii] = field[ascii];
  if (ascii == length) return text;
  text.resize(ascii);
  text += Util::Convert::Utf8ToUtf16(std::string_view(field + ascii, length - ascii));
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
