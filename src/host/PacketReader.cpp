/*
 * Takes one field from the cursor for each read and decodes it only when its length fits the type
 * asked for. A misfit is used up all the same, so later reads stay in step.
 */
#include "host/PacketReader.h"

namespace {
packet_layout::FieldCursor CursorOver(IHostPacket* packet) {
  if (!packet) return {nullptr, 0};
  return {packet->GetBuffer(), packet->GetBufferSize()};
}
}  // namespace

PacketReader::PacketReader(IHostPacket* packet) : cursor_(CursorOver(packet)) {}

DWORD PacketReader::ReadU32() {
  auto f = cursor_.Next();
  if (!f || f->length != 4) return 0;
  return packet_layout::GetU32(f->data);
}

std::optional<DWORD> PacketReader::ReadExactU32() {
  auto f = cursor_.Next();
  if (!f || f->length != 4) return std::nullopt;
  return packet_layout::GetU32(f->data);
}

WORD PacketReader::ReadU16() {
  auto f = cursor_.Next();
  if (!f || f->length != 2) return 0;
  // Low byte first: the bytes 0x34, 0x12 give 0x1234.
  return static_cast<WORD>(f->data[0] | f->data[1] << 8);
}

BYTE PacketReader::ReadU8() {
  auto f = cursor_.Next();
  if (!f || f->length != 1) return 0;
  return f->data[0];
}

// Any byte other than 0 counts as true.
bool PacketReader::ReadBool() { return ReadU8() != 0; }

std::u16string PacketReader::ReadString() {
  auto f = cursor_.Next();
  if (!f) return {};
  return packet_layout::DecodeString(*f);
}
