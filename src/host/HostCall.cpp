/*
 * Builds a host call by name, sends it and releases it. MakeCall does the shared first part; a
 * null from it, for want of a host or a call object, becomes E_FAIL in the function that sends.
 * From there on the sender owns the call and has to release it on every path, failures included.
 */
#include "host/HostCall.h"

#include <memory>

#include <zelvo/host/IAppHost.h>

#include "host/PacketWriter.h"
#include "host/HostConnection.h"

namespace HostCall {
namespace {

// Steps every style shares: a started app, the caller resolved, a call object
// with its arguments written. The write's outcome is not looked at: a call whose
// buffer could not grow goes out with the buffer as it was.
IHostCall* MakeCall(const WCHAR* api, DWORD caller, const std::initializer_list<PacketField>* args) {
  IAppHost* host = Connection().host;
  if (!host) return nullptr;
  IHostCall* call = host->CreateCall(ResolveCaller(caller), api);
  if (!call) return nullptr;
  if (args) PacketWriter(call).Write(*args);
  return call;
}

HRESULT WaitOn(IHostCall* call, const std::function<void(PacketReader&)>& readResult) {
  if (!call) return E_FAIL;
  IHostPacket* result = call->Invoke(kCallTimeoutMs);
  if (!result) {
    call->Release();
    return E_FAIL;
  }
  if (readResult) {
    // The reader walks the packet's own buffer, so the result may be released only after
    // `readResult` has returned.
    PacketReader reader(result);
    readResult(reader);
  }
  result->Release();
  call->Release();
  return S_OK;
}

}  // namespace

DWORD ResolveCaller(DWORD caller) { return caller == kSelfCaller ? Connection().appId : caller; }

HRESULT Post(const WCHAR* api, DWORD caller, std::initializer_list<PacketField> args) {
  IHostCall* call = MakeCall(api, caller, &args);
  if (!call) return E_FAIL;
  const std::int32_t id = call->Post();
  call->Release();
  // An id of -1 is the sign that the post failed.
  return id != -1 ? S_OK : E_FAIL;
}

HRESULT Wait(const WCHAR* api, DWORD caller, std::initializer_list<PacketField> args,
             const std::function<void(PacketReader&)>& readResult) {
  return WaitOn(MakeCall(api, caller, &args), readResult);
}

HRESULT WaitWithoutArguments(const WCHAR* api, DWORD caller, const std::function<void(PacketReader&)>& readResult) {
  return WaitOn(MakeCall(api, caller, nullptr), readResult);
}

HRESULT PostWithCallback(const WCHAR* api, DWORD caller, std::initializer_list<PacketField> args,
                         ResultFunction handler, void* userData) {
  IHostCall* call = MakeCall(api, caller, &args);
  if (!call) return E_FAIL;
  // Asked for before Post, while the call is still here to be changed.
  call->SetWantResult(true);
  const std::int32_t id = call->Post();
  if (id == -1) {
    call->Release();
    return E_FAIL;
  }
  // The entry can only be made after Post, which supplies the id it is stored under.
  // DispatchResult later finds it by the packet's call id; an older entry with the same id is
  // replaced.
  if (handler) {
    IAppHost* host = Connection().host;
    if (HostCallbackTable* table = host ? host->CallbackTable() : nullptr) {
      (*table)[static_cast<DWORD>(id)] = std::make_unique<Callback2<ResultFunction>>(handler, userData);
    }
  }
  call->Release();
  return S_OK;
}

}  // namespace HostCall
