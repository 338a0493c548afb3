// The base of the module behind the entry points. Declaration order is the
// documented slot order.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

class IZelvoRpcPacket;

class AppModuleBase {
 public:
  virtual ~AppModuleBase() = default;
  virtual bool Run(DWORD appId, DWORD reserved, const WCHAR* args) { return false; }
  // Tells the host that the app has ended.
  virtual bool Exit();
  // The app offers no API of its own to the host.
  virtual int OnCallAPI(IZelvoRpcPacket* packet) { return 0; }
};
