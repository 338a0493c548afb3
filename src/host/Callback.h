// One-shot result handlers, stored in the host's callback table under the id of
// the call whose result they wait for.
#pragma once

#include <zelvo/host/HostHandlers.h>
#include <zelvo/host/IZelvoRpcPacket.h>

#include "host/PacketReader.h"

template <class F>
class Callback2;

// Reads the packet's fields, written as (A, B), and calls F(user data, A, B).
template <class A, class B>
class Callback2<void (*)(void*, A, B)> : public Callback {
 public:
  using Function = void (*)(void*, A, B);
  Callback2(Function function, void* data) : function_(function) { userData = data; }

  void Invoke(IHostPacket* packet) override {
    std::apply([&](const A& first, const B& second) { if (function_) function_(userData, first, second); },
               ReadArguments<A, B>(packet));
  }

 private:
  Function function_;
};

// The handler type of the app's posted calls: (user data, u32, bool).
using ResultFunction = void (*)(void*, DWORD, bool);
