#include "host/AppInfoObserverRegistry.h"

#include <memory>
#include <vector>

#include <zelvo/host/HostApiNames.h>

#include "host/HostEvents.h"
#include "host/PlatformAccess.h"
#include "hosting/AppGlobals.h"

namespace {

std::unique_ptr<AppInfoObserverRegistry>& Current() {
  static std::unique_ptr<AppInfoObserverRegistry> registry;
  return registry;
}

// Calls `hook` on every observer of `appId` (of every app when `anyApp`), in
// the map's order. The observers are taken first, and each is called only while
// it is still registered: a call may end with rows, or the registry, gone.
template <class Hook>
void Notify(DWORD appId, bool anyApp, Hook hook) {
  AppInfoObserverRegistry* registry = AppInfoObserverRegistry::IfMade();
  if (!registry) return;
  std::vector<AppInfoObserver*> targets;
  for (const auto& [observer, watched] : registry->Observers()) {
    if (anyApp || watched == appId) targets.push_back(observer);
  }
  for (AppInfoObserver* observer : targets) {
    AppInfoObserverRegistry* now = AppInfoObserverRegistry::IfMade();
    if (now && now->Observers().count(observer)) hook(observer);
  }
}

}  // namespace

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
  if (!observer || observers_.count(observer)) return;
  if (observers_.empty()) RegisterHandlers();
  observers_.emplace(observer, appId);
}

void AppInfoObserverRegistry::Remove(AppInfoObserver* observer) {
  if (observers_.erase(observer) == 0 || !observers_.empty()) return;
  UnregisterHandlers();
  Current().reset();  // `this` is gone from here on
}

void AppInfoObserverRegistry::Clear() {
  UnregisterHandlers();
  observers_.clear();
}

void AppInfoObserverRegistry::RegisterHandlers() {
  auto* dataCenter = zelvo_datacenter_wrapper::Instance();
  if (auto add = dataCenter->Entry<AddNoticeCallbackFunction>(DataCenterEntry::kAddNoticeCallback)) {
    add(OnDataCenterNotice, 0);
  }
  if (!Globals().host) return;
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
  if (!Globals().host) return;
  for (const WCHAR* name : {HostApiNames::kAppInstall, HostApiNames::kAppUnInstall, HostApiNames::kAppUpdate}) {
    HostEvents::UnregisterHandler(name, nullptr, kSelfCaller);
  }
}

void AppInfoObserverRegistry::OnAppInstall(void*, unsigned long appId, unsigned long, bool flag) {
  Notify(static_cast<DWORD>(appId), false,
         [&](AppInfoObserver* o) { o->OnInstallFinished(static_cast<DWORD>(appId), flag); });
}

void AppInfoObserverRegistry::OnAppUnInstall(void*, unsigned long appId, bool flag) {
  Notify(static_cast<DWORD>(appId), false,
         [&](AppInfoObserver* o) { o->OnUninstalled(static_cast<DWORD>(appId), flag); });
}

void AppInfoObserverRegistry::OnAppUpdate(void*, unsigned long appId, bool flag) {
  Notify(static_cast<DWORD>(appId), false, [&](AppInfoObserver* o) { o->OnUpdated(static_cast<DWORD>(appId), flag); });
}

void AppInfoObserverRegistry::OnDataCenterNotice(DWORD first, DWORD second) {
  Notify(0, true, [&](AppInfoObserver* o) { o->OnDataCenterNotice(first, second); });
}
