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
  // Most fields are plain ASCII: widened in one pass straight into the text,
  // and decoded only when a byte turns out not to be.
  std::u16string text(length, u'\0');
  unsigned char seen = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(field[i]);
    text[i] = byte;
    seen |= byte;
  }
  if (seen < 0x80) return text;
  return Util::Convert::Utf8ToUtf16(std::string_view(field, length));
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
