// Host packets: the reader over arbitrary bytes, reading the fields in an order
// of field types the input picks; then a packet the input describes, written
// and read back, which must give every value that was written.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zelvo/host/PacketLayout.h>

#include "FuzzInput.h"
#include "host/PacketReader.h"

namespace {

using Type = PacketField::Type;

constexpr Type kTypes[] = {Type::U32, Type::I32, Type::U16, Type::U8, Type::Bool, Type::Str, Type::NullStr};

// One read of a field of that type; the value, for the round trip.
PacketField ReadAs(PacketReader& reader, Type type) {
  switch (type) {
    case Type::U32:
      return PacketField::U32(reader.ReadU32());
    case Type::I32:
      return PacketField::I32(reader.ReadI32());
    case Type::U16:
      return PacketField::U16(reader.ReadU16());
    case Type::U8:
      return PacketField::U8(reader.ReadU8());
    case Type::Bool:
      return PacketField::Bool(reader.ReadBool());
    case Type::Str:
    case Type::NullStr:
      return PacketField::Str(reader.ReadString());
  }
  return {};
}

void ReadArbitraryBytes(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  // The first byte picks the order of types; the whole input is the packet.
  PacketReader reader(data, static_cast<DWORD>(size));
  unsigned pick = data[0];
  for (int i = 0; i < 64; ++i) {
    ReadAs(reader, kTypes[pick % 7]);
    pick = pick * 5 + 1;
  }
  PacketReader walker(data, static_cast<DWORD>(size));
  while (walker.NextField()) {
  }
}

void RoundTrip(FuzzInput& in) {
  std::vector<PacketField> fields;
  const std::size_t count = in.Byte() % 12;
  for (std::size_t i = 0; i < count; ++i) {
    const Type type = kTypes[in.Byte() % 7];
    switch (type) {
      case Type::U32:
        fields.push_back(PacketField::U32(in.U32()));
        break;
      case Type::I32:
        fields.push_back(PacketField::I32(static_cast<LONG>(in.U32())));
        break;
      case Type::U16:
        fields.push_back(PacketField::U16(static_cast<WORD>(in.U32())));
        break;
      case Type::U8:
        fields.push_back(PacketField::U8(in.Byte()));
        break;
      case Type::Bool:
        fields.push_back(PacketField::Bool(in.Byte() & 1));
        break;
      case Type::Str: {
        std::u16string text = in.Text16(200);
        // A string ends at its first NUL on the wire.
        text = text.substr(0, text.find(u'\0'));
        fields.push_back(PacketField::Str(text));
        break;
      }
      case Type::NullStr:
        fields.push_back(PacketField::Str(static_cast<const WCHAR*>(nullptr)));
        break;
    }
  }
  const std::vector<BYTE> bytes = packet_layout::Encode(fields);
  if (bytes.size() != packet_layout::TotalLength(fields.data(), fields.size())) std::abort();
  PacketReader reader(bytes.data(), static_cast<DWORD>(bytes.size()));
  for (std::size_t i = fields.size(); i-- > 0;) {
    const PacketField got = ReadAs(reader, fields[i].type);
    const bool text = fields[i].type == Type::Str || fields[i].type == Type::NullStr;
    if (text ? got.text != fields[i].text : got.number != fields[i].number) std::abort();
  }
  if (reader.NextField()) std::abort();  // nothing beyond the first field
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadArbitraryBytes(data, size);
  FuzzInput in(data, size);
  RoundTrip(in);
  return 0;
}
