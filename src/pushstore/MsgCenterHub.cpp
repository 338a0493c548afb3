#include "pushstore/MsgCenterHub.h"

#include <algorithm>
#include <memory>

#include <zelvo/host/HostApiNames.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "host/HostEvents.h"
#include "host/HostConnection.h"
#include "pushstore/PushStore.h"

namespace {

MsgCenterHub* gHub = nullptr;

}  // namespace

MsgCenterHub& MsgCenterHub::Instance() {
  static MsgCenterHub hub;
  return hub;
}

MsgCenterHub* MsgCenterHub::IfMade() { return gHub; }

MsgCenterHub::MsgCenterHub() {
  gHub = this;
  PushStore::AddPushCommandCallback(OnStoreCommand, 0, 0, kAllPushKinds, kAllPushEvents);
  OnHostStarted();
}

MsgCenterHub::~MsgCenterHub() {
  OnHostStopping();
  PushStore::RemovePushCommandCallback(OnStoreCommand);
  gHub = nullptr;
}

void MsgCenterHub::AddObserver(MsgObserver* observer) { observers_.Add(observer); }

void MsgCenterHub::RemoveObserver(MsgObserver* observer) { observers_.Remove(observer); }

void MsgCenterHub::SetCurrentKind(long long number) {
  if (auto kind = MsgKindFromNumber(number)) currentKind_ = *kind;
}

void MsgCenterHub::Broadcast(const PushCommand& command) {
  observers_.ForEach([&](MsgObserver* observer) { observer->OnPushCommand(&command); });
}

void MsgCenterHub::OnHostStarted() {
  if (roamHandlerRegistered_ || !Connection().host) return;
  roamHandlerRegistered_ =
      HostEvents::RegisterHandler(HostApiNames::kAppRoamSetting, std::make_unique<RoamSettingEvent>(OnRoamSetting),
                                  this, kSelfCaller) == S_OK;
}

void MsgCenterHub::OnHostStopping() {
  if (!roamHandlerRegistered_) return;
  HostEvents::UnregisterHandler(HostApiNames::kAppRoamSetting, this, kSelfCaller);
  roamHandlerRegistered_ = false;
}

void MsgCenterHub::OnStoreCommand(const PushCommand* command) {
  if (!command || !gHub) return;
  const PushCommand copy = *command;
  gHub->Broadcast(copy);
}

void MsgCenterHub::OnRoamSetting(void* hub, unsigned long appId, unsigned int setting) {
  if (setting != kAppRoamFlagDynamicShield || !hub) return;
  PushCommand command{};
  command.kind = ToNumber(PushKindBit::Dynamic);
  command.events = ToNumber(PushEventBit::ShieldChanged);
  command.appId = static_cast<DWORD>(appId);
  static_cast<MsgCenterHub*>(hub)->Broadcast(command);
}
