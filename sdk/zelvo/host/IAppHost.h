// The host object handed to Startup, and the tables it keeps for the app.
// Declaration order is the host's slot order; slots 2 to 4 are not used by the app.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include <zelvo/host/HostHandlers.h>
#include <zelvo/host/IZelvoRpcPacket.h>

// Event name -> its handlers in registration order; a name is present only while
// its list is not empty. The table owns the handlers.
using HostEventTable = std::map<std::u16string, std::list<std::unique_ptr<Event>>>;

// Call id -> the handler waiting for that call's result; owned by the table.
using HostCallbackTable = std::map<DWORD, std::unique_ptr<Callback>>;

class IAppHost {
 public:
  virtual ~IAppHost() = default;
  // A call object for `apiName` made by `callerAppId`, or null.
  virtual IHostCall* CreateCall(DWORD callerAppId, const WCHAR* apiName) = 0;
  virtual void ReservedSlot2() = 0;
  virtual void ReservedSlot3() = 0;
  virtual void ReservedSlot4() = 0;
  virtual void NotifyAppExit(DWORD appId) = 0;
  virtual HostEventTable* EventTable() = 0;
  virtual HostCallbackTable* CallbackTable() = 0;
  virtual HostCallbackTable* CallbackTable2() = 0;
};
