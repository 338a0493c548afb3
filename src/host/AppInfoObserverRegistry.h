// Turns the host's "AppInstall", "AppUnInstall" and "AppUpdate" events, and the
// data center's notices, into calls on the observers that asked for them. Its
// handlers are registered with the first observer and unregistered with the
// last; observers are not owned.
#pragma once

#include <map>

#include <zelvo/groundwork/KVObserverList.h>

#include "host/AppInfoObserver.h"

class AppInfoObserverRegistry {
 public:
  // Made on first use, and again after it was discarded.
  static AppInfoObserverRegistry& Get();
  // The registry if one exists, else null.
  static AppInfoObserverRegistry* IfMade();

  // An observer already present keeps the app id it was added with.
  void Add(AppInfoObserver* observer, DWORD appId);
  // Removing the last observer unregisters the handlers and discards the registry.
  void Remove(AppInfoObserver* observer);
  // Unregisters the handlers and forgets every observer.
  void Clear();

  // Clears the registry if there is one.
  static void ClearIfMade();

  const std::map<AppInfoObserver*, DWORD>& Observers() const { return observers_; }

  static void OnAppInstall(void* data, unsigned long appId, unsigned long second, bool flag);
  static void OnAppUnInstall(void* data, unsigned long appId, bool flag);
  static void OnAppUpdate(void* data, unsigned long appId, bool flag);
  static void OnDataCenterNotice(DWORD first, DWORD second);

 private:
  AppInfoObserverRegistry() = default;
  void RegisterHandlers();
  void UnregisterHandlers();

  template <class Hook>
  void Notify(DWORD appId, bool anyApp, Hook hook);

  // Rows, which the calls may destroy (a failed install's box, an uninstall)
  // or create: the walk calls only observers still registered. The registry
  // outlives a walk over it, and is discarded after the walk when the walk
  // removed the last observer.
  KVObserverList<AppInfoObserver> list_;
  std::map<AppInfoObserver*, DWORD> observers_;  // the app each observer watches
  int walking_ = 0;
  bool discardAfterWalk_ = false;
};
