// Event handlers by name on the host's event table, and the delivery of incoming
// packets: events (kind 4) to their handlers, results (kinds 1 and 2) to the
// callback waiting for them.
#pragma once

#include <memory>

#include <zelvo/host/IAppHost.h>

#include "host/Event.h"
#include "host/HostCall.h"

namespace HostEvents {

// Event names are read into a buffer of this many characters, terminator included.
inline constexpr DWORD kEventNameCapacity = 64;

// Appends `handler` to the list of `name`, sending "RegisterEvent" for `appId`
// when the list was empty. A null handler changes nothing.
void AddEventHandler(HostEventTable& table, const WCHAR* name, DWORD appId, std::unique_ptr<Event> handler,
                     void* userData);

// Destroys the handlers of `name` whose user data is `userData` (all of them for
// null), sending "UnRegisterEvent" when the list empties. False when the name
// has no list.
bool RemoveEventHandler(HostEventTable& table, const WCHAR* name, DWORD appId, void* userData);

// The same on the table of the current host, for `appId` (kSelfCaller for the
// app's own id); E_FAIL and nothing done when no host is set.
HRESULT RegisterHandler(const WCHAR* name, std::unique_ptr<Event> handler, void* userData, DWORD appId);
HRESULT UnregisterHandler(const WCHAR* name, void* userData, DWORD appId);

// Calls every handler of the packet's event in registration order. A handler
// removed by an earlier one during the delivery is not called; one added during
// it waits for the next event. False when no handler has the name.
bool DispatchEvent(HostEventTable& table, IHostPacket* packet);

// Hands the packet to the callback stored under its call id, then destroys the
// callback; a second result for the same id finds nothing.
void DispatchResult(HostCallbackTable& table, IHostPacket* packet);

}  // namespace HostEvents
