/*
 * Measures the whole field list and reserves that much before encoding, so nothing is written
 * until the buffer can hold every field.
 */
#include "host/PacketWriter.h"

bool PacketWriter::Write(std::initializer_list<PacketField> fields) {
  if (!call_) return false;
  const DWORD total = packet_layout::TotalLength(fields);
  if (!call_->Reserve(total)) return false;
  BYTE* buffer = call_->GetBuffer();
  if (!buffer || call_->GetBufferSize() < total) return false;
  packet_layout::Encode(fields, buffer);
  return true;
}
