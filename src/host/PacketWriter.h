// Writes all the arguments of one call into its buffer in a single step.
#pragma once

#include <initializer_list>

#include <zelvo/host/IZelvoRpcPacket.h>
#include <zelvo/host/PacketLayout.h>

class PacketWriter {
 public:
  explicit PacketWriter(IHostCall* call) : call_(call) {}

  // Replaces whatever the buffer held with these fields. Fails, leaving the
  // buffer untouched, when there is no call or the buffer cannot grow.
  bool Write(std::initializer_list<PacketField> fields);

 private:
  IHostCall* call_;
};
