// One-shot result handlers, stored in the host's callback table under the id of
// the call whose result they wait for.
#pragma once

#include "host/IZelvoRpcPacket.h"
#include "host/PacketReader.h"

class Callback {
 public:
  virtual ~Callback() = default;
  virtual void Invoke(IHostPacket* packet) = 0;

  void* userData = nullptr;
};

template <class F>
class Callback2;

// Reads a bool, then a u32 (the packet holds them as u32, bool) and calls
// F(user data, u32, bool).
template <class A, class B>
class Callback2<void (*)(void*, A, B)> : public Callback {
 public:
  using Function = void (*)(void*, A, B);
  Callback2(Function function, void* data) : function_(function) { userData = data; }

  void Invoke(IHostPacket* packet) override {
    PacketReader reader(packet);
    const B second = reader.Read<B>();
    const A first = reader.Read<A>();
    if (function_) function_(userData, first, second);
  }

 private:
  Function function_;
};

// The handler type of the app's posted calls: (user data, u32, bool).
using ResultFunction = void (*)(void*, DWORD, bool);
