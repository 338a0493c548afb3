// The handler objects the host's tables hold for the app: a result handler
// waiting under a call id, and an event handler under an event name. The host
// only invokes and destroys them; how a handler reads its packet is the app's.
#pragma once

#include <cstdint>

#include <zelvo/host/IZelvoRpcPacket.h>

class Callback {
 public:
  virtual ~Callback() = default;
  virtual void Invoke(IHostPacket* packet) = 0;

  void* userData = nullptr;
};

class Event {
 public:
  virtual ~Event() = default;
  virtual void Invoke(IHostPacket* packet) = 0;

  void* userData = nullptr;

  // Set when the handler enters an event table; tells a handler apart from a
  // later one that happens to reuse its address.
  std::uint64_t serial = 0;
};
