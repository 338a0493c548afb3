// Event handler objects. Each reads the fields of an event packet last first and
// calls its function with the user data followed by the fields in write order; a
// field of the wrong length reads as 0 or false.
#pragma once

#include <cstdint>

#include "host/IZelvoRpcPacket.h"
#include "host/PacketReader.h"

class Event {
 public:
  virtual ~Event() = default;
  virtual void Invoke(IHostPacket* packet) = 0;

  void* userData = nullptr;

  // Set when the handler enters an event table; tells a handler apart from a
  // later one that happens to reuse its address.
  std::uint64_t serial = 0;
};

template <class F>
class Event2;

template <class A, class B>
class Event2<void (*)(void*, A, B)> : public Event {
 public:
  using Function = void (*)(void*, A, B);
  explicit Event2(Function function) : function_(function) {}

  void Invoke(IHostPacket* packet) override {
    PacketReader reader(packet);
    const B second = reader.Read<B>();
    const A first = reader.Read<A>();
    if (function_) function_(userData, first, second);
  }

 private:
  Function function_;
};

template <class F>
class Event3;

template <class A, class B, class C>
class Event3<void (*)(void*, A, B, C)> : public Event {
 public:
  using Function = void (*)(void*, A, B, C);
  explicit Event3(Function function) : function_(function) {}

  void Invoke(IHostPacket* packet) override {
    PacketReader reader(packet);
    const C third = reader.Read<C>();
    const B second = reader.Read<B>();
    const A first = reader.Read<A>();
    if (function_) function_(userData, first, second, third);
  }

 private:
  Function function_;
};

// The handler types the app registers.
using AppIdFlagEvent = Event2<void (*)(void*, unsigned long, bool)>;               // AppUnInstall, AppUpdate
using AppInstallEvent = Event3<void (*)(void*, unsigned long, unsigned long, bool)>;  // AppInstall, DesktopChange
using RoamSettingEvent = Event2<void (*)(void*, unsigned long, unsigned int)>;     // AppRoamSetting
using ResolutionEvent = Event2<void (*)(void*, int, int)>;                         // ResolutionChange
