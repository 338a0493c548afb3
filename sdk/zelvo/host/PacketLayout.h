// The byte layout of a packet buffer, shared by the app's writer and reader and
// by the platform host:
//
//   offset 0   u32 L: bytes used, these four included
//   offset 4   data of field 1, then u32 N1 (its length)
//   ...        each further field as data followed by its length
//
// All integers are little-endian. Fields can only be walked from the end, so the
// last field written is the first one read.
#pragma once

#include <bit>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zelvo/groundwork/KVTypes.h>

// One argument of a call, typed by its wire encoding.
struct PacketField {
  enum class Type { U32, I32, U16, U8, Bool, Str, NullStr };

  Type type = Type::U32;
  DWORD number = 0;  // U32, I32 (as its bits), U16, U8, Bool
  std::u16string text;
  // Set by Borrowed: the text stays the caller's and `text` is empty.
  const char16_t* borrowed = nullptr;
  std::size_t borrowedLength = 0;

  static PacketField U32(DWORD v) { return {Type::U32, v, {}}; }
  static PacketField I32(LONG v) { return {Type::I32, static_cast<DWORD>(v), {}}; }
  static PacketField U16(WORD v) { return {Type::U16, v, {}}; }
  static PacketField U8(BYTE v) { return {Type::U8, v, {}}; }
  static PacketField Bool(bool v) { return {Type::Bool, v ? 1u : 0u, {}}; }
  // A null pointer is written as a zero-length field.
  static PacketField Str(const WCHAR* s) { return s ? PacketField{Type::Str, 0, s} : PacketField{Type::NullStr, 0, {}}; }
  static PacketField Str(const std::u16string& s) { return {Type::Str, 0, s}; }
  // As Str, without a copy of the text: for a field written while `s` is
  // still there (the arguments of one call, written within the call).
  static PacketField Borrowed(const WCHAR* s) {
    if (!s) return {Type::NullStr, 0, {}};
    return {Type::Str, 0, {}, s, std::char_traits<char16_t>::length(s)};
  }

  // The text of a Str field, owned or borrowed.
  std::u16string_view Text() const { return borrowed ? std::u16string_view(borrowed, borrowedLength) : text; }

  // Bytes of the data part.
  DWORD DataLength() const {
    switch (type) {
      case Type::U32:
      case Type::I32: return 4;
      case Type::U16: return 2;
      case Type::U8:
      case Type::Bool: return 1;
      case Type::Str: return static_cast<DWORD>(2 * (Text().size() + 1));
      case Type::NullStr: return 0;
    }
    return 0;
  }
};

namespace packet_layout {

inline void PutU32(BYTE* at, DWORD v) {
  at[0] = static_cast<BYTE>(v);
  at[1] = static_cast<BYTE>(v >> 8);
  at[2] = static_cast<BYTE>(v >> 16);
  at[3] = static_cast<BYTE>(v >> 24);
}

inline DWORD GetU32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

// L for a packet of these fields.
inline DWORD TotalLength(const PacketField* fields, std::size_t count) {
  DWORD total = 4;
  for (std::size_t i = 0; i < count; ++i) total += fields[i].DataLength() + 4;
  return total;
}
inline DWORD TotalLength(std::initializer_list<PacketField> fields) {
  return TotalLength(fields.begin(), fields.size());
}

// Writes the whole packet at `out`, which holds at least TotalLength bytes.
inline void Encode(const PacketField* fields, std::size_t count, BYTE* out) {
  DWORD used = 4;
  for (std::size_t i = 0; i < count; ++i) {
    const PacketField& f = fields[i];
    BYTE* data = out + used;
    const DWORD n = f.DataLength();
    switch (f.type) {
      case PacketField::Type::U32:
      case PacketField::Type::I32: PutU32(data, f.number); break;
      case PacketField::Type::U16:
        data[0] = static_cast<BYTE>(f.number);
        data[1] = static_cast<BYTE>(f.number >> 8);
        break;
      case PacketField::Type::U8:
      case PacketField::Type::Bool: data[0] = static_cast<BYTE>(f.number); break;
      case PacketField::Type::Str: {
        const std::u16string_view text = f.Text();
        for (std::size_t k = 0; k < text.size(); ++k) {
          data[2 * k] = static_cast<BYTE>(text[k]);
          data[2 * k + 1] = static_cast<BYTE>(text[k] >> 8);
        }
        data[2 * text.size()] = 0;
        data[2 * text.size() + 1] = 0;
        break;
      }
      case PacketField::Type::NullStr: break;
    }
    PutU32(data + n, n);
    used += n + 4;
  }
  PutU32(out, used);
}
inline void Encode(std::initializer_list<PacketField> fields, BYTE* out) { Encode(fields.begin(), fields.size(), out); }

inline std::vector<BYTE> Encode(const std::vector<PacketField>& fields) {
  std::vector<BYTE> bytes(TotalLength(fields.data(), fields.size()));
  Encode(fields.data(), fields.size(), bytes.data());
  return bytes;
}

// A field found in a buffer: its data bytes.
struct FieldBytes {
  const BYTE* data = nullptr;
  DWORD length = 0;
};

// Walks the fields of a buffer from its end, never outside [base, base + size).
class FieldCursor {
 public:
  FieldCursor(const BYTE* base, DWORD size) : base_(base) {
    if (!base || size < 4) return;  // no room for a length word: no fields
    const DWORD used = GetU32(base);
    cursor_ = used <= size ? used : 0;
  }

  // The next field from the end, or nothing when it is absent. An out-of-range
  // length word still moves the cursor back over itself, so earlier fields are
  // then read from there.
  std::optional<FieldBytes> Next() {
    if (cursor_ <= 8) return std::nullopt;
    cursor_ -= 4;
    const DWORD n = GetU32(base_ + cursor_);
    if (n < 1 || n > cursor_ - 4) return std::nullopt;
    cursor_ -= n;
    return FieldBytes{base_ + cursor_, n};
  }

  // Offset of the cursor from the start of the buffer.
  DWORD Offset() const { return cursor_; }

 private:
  const BYTE* base_ = nullptr;
  DWORD cursor_ = 0;
};

// A string field's text: the UTF-16 units up to the first NUL, within the field;
// an odd last byte is ignored and a missing terminator ends the text at the field's end.
inline char16_t UnitAt(const FieldBytes& f, DWORD i) {
  return static_cast<char16_t>(f.data[2 * i] | f.data[2 * i + 1] << 8);
}

// How many units DecodeString gives.
inline DWORD StringUnits(const FieldBytes& f) {
  const DWORD units = f.length / 2;
  DWORD n = 0;
  while (n < units && UnitAt(f, n) != u'\0') ++n;
  return n;
}

inline std::u16string DecodeString(const FieldBytes& f) {
  if constexpr (std::endian::native == std::endian::little) {
    // The units as they lie, copied in one step; the text ends at the first NUL.
    std::u16string text(f.length / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), f.data, 2 * text.size());
    const std::size_t end = text.find(u'\0');
    if (end != std::u16string::npos) text.resize(end);
    return text;
  } else {
    const DWORD n = StringUnits(f);
    std::u16string text(n, u'\0');
    for (DWORD i = 0; i < n; ++i) text[i] = UnitAt(f, i);
    return text;
  }
}

// Whether DecodeString(f) == text, without making the string. `text` holds no NUL.
inline bool StringIs(const FieldBytes& f, std::u16string_view text) {
  const DWORD units = f.length / 2;
  if (text.size() > units) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (UnitAt(f, static_cast<DWORD>(i)) != text[i]) return false;
  return text.size() == units || UnitAt(f, static_cast<DWORD>(text.size())) == u'\0';
}

}  // namespace packet_layout
