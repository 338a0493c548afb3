// Copying texts into the records' fixed byte fields.
#pragma once

#include <cstddef>
#include <string_view>

namespace PushRelay {

// The longest prefix of text that fits a field of `size` bytes with its
// terminating zero and does not end inside a UTF-8 character.
std::string_view FitUtf8(std::string_view text, size_t size);

// Copies that prefix into field and zero-fills the rest of it.
void CopyText(char* field, size_t size, std::string_view text);

template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  CopyText(field, N, text);
}

}  // namespace PushRelay
