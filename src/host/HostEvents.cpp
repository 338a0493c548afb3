/*
 * Keeps the event handlers in lists by name and delivers packets to them. Registering and
 * unregistering go through the current host's table, and the host hears of a name only when its
 * list gains a first handler or loses its last. Delivery walks a snapshot, so a handler may add or
 * remove handlers, itself included, while it runs. Serials and the postponed destruction make that
 * possible; both are plain shared state without locks, so these calls belong on one thread.
 */
#include "host/HostEvents.h"

#include <algorithm>
#include <vector>

#include "host/HeldAppAnswers.h"
#include "host/HostApi.h"
#include "host/HostCall.h"
#include "host/HostConnection.h"

namespace HostEvents {
namespace {

// Serials start at 1 and grow, so a new handler placed at a destroyed one's address is still told
// apart from it.
std::uint64_t NextSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

// Looks the name up afresh each time, since the handler called before may have erased the whole
// list. `handler` is only compared, not followed, as it may be gone.
bool StillListed(HostEventTable& table, const std::u16string& name, const Event* handler, std::uint64_t serial) {
  auto it = table.find(name);
  if (it == table.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const std::unique_ptr<Event>& listed) {
    return listed.get() == handler && listed->serial == serial;
  });
}

// Handlers removed while an event is being delivered are destroyed when the
// delivery ends: the handler doing the removing may be one of them.
int deliveryDepth = 0;
std::vector<std::unique_ptr<Event>>& RemovedDuringDelivery() {
  static std::vector<std::unique_ptr<Event>> removed;
  return removed;
}

}  // namespace

void AddEventHandler(HostEventTable& table, const WCHAR* name, DWORD appId, std::unique_ptr<Event> handler,
                     void* userData) {
  // Checked before table[name], which would otherwise leave an empty list behind.
  if (!handler || !name) return;
  auto& list = table[name];
  if (list.empty()) HostApi::RegisterEvent(name, appId);
  handler->userData = userData;
  handler->serial = NextSerial();
  list.push_back(std::move(handler));
}

bool RemoveEventHandler(HostEventTable& table, const WCHAR* name, DWORD appId, void* userData) {
  if (!name) return false;
  auto it = table.find(name);
  if (it == table.end()) return false;
  auto& list = it->second;
  for (auto handler = list.begin(); handler != list.end();) {
    if (userData && (*handler)->userData != userData) {
      ++handler;
      continue;
    }
    // Moving the handler out leaves a null pointer for the erase below, so the object lives on.
    // Outside a delivery the erase itself destroys it.
    if (deliveryDepth > 0) RemovedDuringDelivery().push_back(std::move(*handler));
    handler = list.erase(handler);
  }
  if (list.empty()) {
    // `list` and `it` are invalid from here on.
    table.erase(it);
    HostApi::UnRegisterEvent(name, appId);
  }
  // True even when no handler had this user data: it tells only that the name had a list.
  return true;
}

HRESULT RegisterHandler(const WCHAR* name, std::unique_ptr<Event> handler, void* userData, DWORD appId) {
  IAppHost* host = Connection().host;
  HostEventTable* table = host ? host->EventTable() : nullptr;
  if (!table) return E_FAIL;
  AddEventHandler(*table, name, appId, std::move(handler), userData);
  return S_OK;
}

HRESULT UnregisterHandler(const WCHAR* name, void* userData, DWORD appId) {
  IAppHost* host = Connection().host;
  HostEventTable* table = host ? host->EventTable() : nullptr;
  if (!table) return E_FAIL;
  RemoveEventHandler(*table, name, appId, userData);
  return S_OK;
}

bool DispatchEvent(HostEventTable& table, IHostPacket* packet) {
  if (!packet) return false;
  WCHAR buffer[kEventNameCapacity] = {};
  packet->GetName(buffer, kEventNameCapacity);
  buffer[kEventNameCapacity - 1] = u'\0';  // whatever the host wrote, the name ends here
  const std::u16string name(buffer);

  // Whatever the event says, the details of apps may have changed with it.
  HeldAppAnswers::Forget();
  auto it = table.find(name);
  if (it == table.end()) return false;

  struct Listed {
    Event* handler;
    std::uint64_t serial;
  };
  std::vector<Listed> snapshot;
  for (const auto& handler : it->second) snapshot.push_back({handler.get(), handler->serial});

  ++deliveryDepth;
  for (const Listed& listed : snapshot) {
    if (StillListed(table, name, listed.handler, listed.serial)) listed.handler->Invoke(packet);
  }
  // Only the outermost delivery destroys the removed handlers. With one event delivered inside
  // another, the inner one brings the depth from 2 to 1 and keeps them, as the outer handler is
  // still running.
  if (--deliveryDepth == 0) RemovedDuringDelivery().clear();
  return true;
}

void DispatchResult(HostCallbackTable& table, IHostPacket* packet) {
  if (!packet) return;
  auto it = table.find(packet->GetCallId());
  if (it == table.end()) return;
  // Taken out before it runs, so that a result arriving again from inside the
  // handler finds no entry.
  std::unique_ptr<Callback> callback = std::move(it->second);
  table.erase(it);
  callback->Invoke(packet);
}

}  // namespace HostEvents
