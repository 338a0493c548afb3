// Takes typed values off the front of a fuzzer's input; an exhausted input
// gives zeros and empty texts, so every target reads as much as it wants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t Remaining() const { return size_ - at_; }
  const std::uint8_t* Here() const { return data_ + at_; }

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  // A text of up to `limit` UTF-16 units, its length taken from the input.
  std::u16string Text16(std::size_t limit) {
    std::size_t n = Byte();
    if (n > limit) n = limit;
    std::u16string text;
    for (std::size_t i = 0; i < n && Remaining() >= 2; ++i) {
      const std::uint8_t lo = Byte();
      text.push_back(static_cast<char16_t>(lo | Byte() << 8));
    }
    return text;
  }
  // Everything left, as UTF-16 units (an odd last byte dropped).
  std::u16string Rest16() {
    std::u16string text;
    while (Remaining() >= 2) {
      const std::uint8_t lo = Byte();
      text.push_back(static_cast<char16_t>(lo | Byte() << 8));
    }
    at_ = size_;
    return text;
  }
  std::string RestBytes() {
    std::string bytes(reinterpret_cast<const char*>(Here()), Remaining());
    at_ = size_;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
