#include "RecordText.h"

#include <cstring>

namespace PushRelay {

namespace {
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
}  // namespace

std::string_view FitUtf8(std::string_view text, size_t size) {
  if (size == 0) return {};
  size_t length = text.size();
  if (length <= size - 1) return text;
  length = size - 1;
  // The byte just past the cut belongs to the character that does not fit whole;
  // step back to that character's first byte and leave it out.
  while (length > 0 && IsContinuationByte(text[length])) --length;
  return text.substr(0, length);
}

void CopyText(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  std::string_view fitted = FitUtf8(text, size);
  std::memcpy(field, fitted.data(), fitted.size());
  std::memset(field + fitted.size(), 0, size - fitted.size());
}

}  // namespace PushRelay
