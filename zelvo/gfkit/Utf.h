// UTF-16 text of the interfaces to the UTF-8 of Pango, the XML and file names
// (the foundation library converts), and to code points for the fixed metrics.
#pragma once

#include <string>
#include <string_view>

namespace gf {
// Takes the text where it is: a setter passes its argument straight through.
std::string ToUtf8(std::u16string_view text);
std::u16string ToUtf16(const std::string& text);
std::u32string ToUtf32(const std::u16string& text);
inline std::u16string FromPtr(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}
}  // namespace gf
