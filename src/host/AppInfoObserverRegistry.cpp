/*
 * Passes platform events about apps on to the observers added for them. The first Add hooks the
 * data center's notices and, when there is a host, its install, uninstall and update events;
 * removing the last observer unhooks them and destroys the registry. Incoming events reach the
 * static handlers, which go through Notify to the matching observers. The observer map holds each
 * one's app id and the list holds the calling order, so both must change together.
 */
#include "host/AppInfoObserverRegistry.h"

#include <memory>
#include <vector>

#include <zelvo/host/HostApiNames.h>

#include "host/HostEvents.h"
#include "host/PlatformAccess.h"
#include "host/HostConnection.h"

namespace {

// Null until Get makes the registry, and null again once the last Remove discards it, so a
// reference from Get must not be kept across a Remove.
std::unique_ptr<AppInfoObserverRegistry>& Current() {
  static std::unique_ptr<AppInfoObserverRegistry> registry;
  return registry;
}

}  // namespace

// Calls `hook` on every observer of `appId` (of every app when `anyApp`), in
// the order they were added.
template <class Hook>
void AppInfoObserverRegistry::Notify(DWORD appId, bool anyApp, Hook hook) {
  ++walking_;
  list_.ForEach([&](AppInfoObserver* observer) {
    if (anyApp || observers_[observer] == appId) hook(observer);
  });
  // Only the outermost walk may discard. If a hook removes the last observer during a single walk,
  // Remove sees walking_ at 1 and only sets the flag; the count then drops to 0 here and the
  // registry goes, after ForEach has finished with list_.
  if (--walking_ == 0 && discardAfterWalk_ && observers_.empty()) Current().reset();  // `this` is gone
}

AppInfoObserverRegistry& AppInfoObserverRegistry::Get() {
  auto& registry = Current();
  if (!registry) registry.reset(new AppInfoObserverRegistry());
  return *registry;
}

AppInfoObserverRegistry* AppInfoObserverRegistry::IfMade() { return Current().get(); }

void AppInfoObserverRegistry::ClearIfMade() {
  if (AppInfoObserverRegistry* registry = IfMade()) registry->Clear();
}

void AppInfoObserverRegistry::Add(AppInfoObserver* observer, DWORD appId) {
  // Adding an observer again is ignored, so it keeps its first app id.
  if (!observer || observers_.count(observer)) return;
  if (observers_.empty()) RegisterHandlers();
  // A hook may remove the last observer and then add another; this cancels the pending discard.
  discardAfterWalk_ = false;
  observers_.emplace(observer, appId);
  list_.Add(observer);
}

void AppInfoObserverRegistry::Remove(AppInfoObserver* observer) {
  if (observers_.erase(observer) == 0) return;
  list_.Remove(observer);
  if (!observers_.empty()) return;
  UnregisterHandlers();
  if (walking_) {
    discardAfterWalk_ = true;
    return;
  }
  Current().reset();  // `this` is gone from here on
}

void AppInfoObserverRegistry::Clear() {
  // Unlike Remove, this keeps the registry object; the next Add finds the map empty and registers
  // the handlers again.
  UnregisterHandlers();
  observers_.clear();
  list_.Clear();
}

void AppInfoObserverRegistry::RegisterHandlers() {
  auto* dataCenter = zelvo_datacenter_wrapper::Instance();
  if (auto add = dataCenter->Entry<AddNoticeCallbackFunction>(DataCenterEntry::kAddNoticeCallback)) {
    add(OnDataCenterNotice, 0);
  }
  // Without a host, observers still get data center notices.
  if (!Connection().host) return;
  HostEvents::RegisterHandler(HostApiNames::kAppInstall, std::make_unique<AppInstallEvent>(OnAppInstall), nullptr,
                              kSelfCaller);
  HostEvents::RegisterHandler(HostApiNames::kAppUnInstall, std::make_unique<AppIdFlagEvent>(OnAppUnInstall), nullptr,
                              kSelfCaller);
  HostEvents::RegisterHandler(HostApiNames::kAppUpdate, std::make_unique<AppIdFlagEvent>(OnAppUpdate), nullptr,
                              kSelfCaller);
}

void AppInfoObserverRegistry::UnregisterHandlers() {
  auto* dataCenter = zelvo_datacenter_wrapper::Instance();
  if (auto remove = dataCenter->Entry<RemoveNoticeCallbackFunction>(DataCenterEntry::kRemoveNoticeCallback)) {
    remove(OnDataCenterNotice);
  }
  if (!Connection().host) return;
  for (const WCHAR* name : {HostApiNames::kAppInstall, HostApiNames::kAppUnInstall, HostApiNames::kAppUpdate}) {
    HostEvents::UnregisterHandler(name, nullptr, kSelfCaller);
  }
}

void AppInfoObserverRegistry::OnAppInstall(void*, unsigned long appId, unsigned long, bool flag) {
  if (AppInfoObserverRegistry* registry = IfMade())
    registry->Notify(static_cast<DWORD>(appId), false,
                     [&](AppInfoObserver* o) { o->OnInstallFinished(static_cast<DWORD>(appId), flag); });
}

void AppInfoObserverRegistry::OnAppUnInstall(void*, unsigned long appId, bool flag) {
  if (AppInfoObserverRegistry* registry = IfMade())
    registry->Notify(static_cast<DWORD>(appId), false,
                     [&](AppInfoObserver* o) { o->OnUninstalled(static_cast<DWORD>(appId), flag); });
}

void AppInfoObserverRegistry::OnAppUpdate(void*, unsigned long appId, bool flag) {
  if (AppInfoObserverRegistry* registry = IfMade())
    registry->Notify(static_cast<DWORD>(appId), false, [&](AppInfoObserver* o) { o->OnUpdated(static_cast<DWORD>(appId), flag); });
}

void AppInfoObserverRegistry::OnDataCenterNotice(DWORD first, DWORD second) {
  // The 0 is a placeholder: with anyApp true, no app id is compared.
  if (AppInfoObserverRegistry* registry = IfMade()) registry->Notify(0, true, [&](AppInfoObserver* o) { o->OnDataCenterNotice(first, second); });
}
