// Event handler objects. Each reads the fields of an event packet last first and
// calls its function with the user data followed by the fields in write order; a
// field of the wrong length reads as 0 or false.
#pragma once

#include <cstdint>

#include <zelvo/host/HostHandlers.h>
#include <zelvo/host/IZelvoRpcPacket.h>

#include "host/PacketReader.h"

// A handler whose function takes the user data and the packet's fields.
template <class... Args>
class TypedEvent : public Event {
 public:
  using Function = void (*)(void*, Args...);
  explicit TypedEvent(Function function) : function_(function) {}

  void Invoke(IHostPacket* packet) override {
    std::apply([&](const Args&... fields) { if (function_) function_(userData, fields...); },
               ReadArguments<Args...>(packet));
  }

 private:
  Function function_;
};

template <class F>
class Event2;
template <class A, class B>
class Event2<void (*)(void*, A, B)> : public TypedEvent<A, B> {
  using TypedEvent<A, B>::TypedEvent;
};

template <class F>
class Event3;
template <class A, class B, class C>
class Event3<void (*)(void*, A, B, C)> : public TypedEvent<A, B, C> {
  using TypedEvent<A, B, C>::TypedEvent;
};

// The handler types the app registers.
using AppIdFlagEvent = Event2<void (*)(void*, unsigned long, bool)>;               // AppUnInstall, AppUpdate
using AppInstallEvent = Event3<void (*)(void*, unsigned long, unsigned long, bool)>;  // AppInstall, DesktopChange
using RoamSettingEvent = Event2<void (*)(void*, unsigned long, unsigned int)>;     // AppRoamSetting
using ResolutionEvent = Event2<void (*)(void*, int, int)>;                         // ResolutionChange
