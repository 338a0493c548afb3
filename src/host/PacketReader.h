// Reads the fields of an incoming packet from the last to the first. A field
// that cannot be read is absent and reads as 0, false or the empty string; the
// reader never fails as a whole and never reads outside the buffer.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <zelvo/host/IZelvoRpcPacket.h>
#include <zelvo/host/PacketLayout.h>

class PacketReader {
 public:
  explicit PacketReader(IHostPacket* packet);
  PacketReader(const BYTE* data, DWORD size) : cursor_(data, size) {}

  std::optional<packet_layout::FieldBytes> NextField() { return cursor_.Next(); }

  DWORD ReadU32();
  // The next field's value only when it is a 4-byte field.
  std::optional<DWORD> ReadExactU32();
  LONG ReadI32() { return static_cast<LONG>(ReadU32()); }
  WORD ReadU16();
  BYTE ReadU8();
  bool ReadBool();
  std::u16string ReadString();

  // Reads the next field as T by its wire width: bool one byte, every other
  // integer type four.
  template <class T>
  T Read() {
    if constexpr (std::is_same_v<T, bool>) {
      return ReadBool();
    } else if constexpr (std::is_signed_v<T>) {
      return static_cast<T>(ReadI32());
    } else {
      return static_cast<T>(ReadU32());
    }
  }

 private:
  packet_layout::FieldCursor cursor_;
};

// Reads the fields of a packet written as (Args...): the last one first, as
// the layout demands, into a tuple in write order.
template <class... Args>
std::tuple<Args...> ReadArguments(IHostPacket* packet) {
  PacketReader reader(packet);
  std::tuple<Args...> values;
  constexpr std::size_t count = sizeof...(Args);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    // The comma fold runs left to right: I = 0 reads the last argument.
    ((std::get<count - 1 - I>(values) = reader.Read<std::tuple_element_t<count - 1 - I, std::tuple<Args...>>>()),
     ...);
  }(std::index_sequence_for<Args...>{});
  return values;
}
