// The six entry points the host calls, and the process-wide values behind them.
#include <cstring>
#include <new>
#include <string_view>

#include <zelvo/host/AppExports.h>
#include <zelvo/host/IAppHost.h>

#include "host/HeldAppAnswers.h"
#include "host/HostApi.h"
#include "host/HostEvents.h"
#include "hosting/AppGlobals.h"
#include "hosting/AppModule.h"
#include "lists/ComposedAvatars.h"
#include "pushstore/MsgCenterHub.h"

#define ZELVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The app's own roaming flag that says it was started by the user, not by autorun.
constexpr DWORD kStartedByUserFlag = 7;
}  // namespace

AppGlobals& Globals() {
  static AppGlobals globals;
  return globals;
}

bool AppModuleBase::Exit() {
  if (IAppHost* host = Connection().host) host->NotifyAppExit(Connection().appId);
  return false;
}

ZELVO_EXPORT bool Startup(IAppHost* host, DWORD appId) {
  HostConnection& connection = Connection();
  if (!host || connection.host) return false;
  connection.host = host;
  // A new host may sit where the last one was; nothing it answered holds.
  HeldAppAnswers::Forget();
  Globals().module = new (std::nothrow) AppModule();
  connection.appId = appId;
  // The hub outlives hosts: a new host gets its roaming-setting handler too.
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->OnHostStarted();
  return true;
}

ZELVO_EXPORT bool Run(DWORD appId, DWORD reserved, const WCHAR* args) {
  if (args && std::u16string_view(args).find(u"autorun=true") == std::u16string_view::npos) {
    HostApi::SetAppRoamBoolean(appId, kStartedByUserFlag, true, kSelfCaller);
  }
  AppModule* module = Globals().module;
  return module ? module->Run(appId, reserved, args) : false;
}

ZELVO_EXPORT bool Exit() {
  AppModule* module = Globals().module;
  return module ? module->Exit() : false;
}

ZELVO_EXPORT bool Cleanup() {
  AppGlobals& g = Globals();
  // The host keeps no handler of a library it may unload.
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->OnHostStopping();
  if (g.module) g.module->OnHostStopping();
  Connection().host = nullptr;  // so that anything the teardown calls finds the app stopped
  delete g.module;
  g.module = nullptr;
  // Kept pictures go with the app, before the framework they belong to.
  ComposedAvatars::ForgetKept();
  return true;
}

ZELVO_EXPORT int OnCallAPI(IZelvoRpcPacket* packet) {
  AppModule* module = Globals().module;
  if (!packet || !module) return 0;
  return module->OnCallAPI(packet);
}

ZELVO_EXPORT bool OnResult(IHostPacket* packet) {
  IAppHost* host = Connection().host;
  if (!packet || !host) return false;
  switch (static_cast<PacketKind>(packet->GetKind())) {
    case PacketKind::Result:
      if (HostCallbackTable* table = host->CallbackTable()) HostEvents::DispatchResult(*table, packet);
      break;
    case PacketKind::Result2:
      if (HostCallbackTable* table = host->CallbackTable2()) HostEvents::DispatchResult(*table, packet);
      break;
    case PacketKind::Event:
      if (HostEventTable* table = host->EventTable()) HostEvents::DispatchEvent(*table, packet);
      break;
  }
  return true;
}
