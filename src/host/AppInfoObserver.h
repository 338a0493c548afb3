// An object that wants to hear about one app: installs, uninstalls, updates,
// finished picture downloads, and the data center's notices. Every hook does
// nothing unless overridden. Declaration order is the documented slot order.
#pragma once

#include <string>

#include <zelvo/groundwork/KVObserverList.h>
#include <zelvo/groundwork/KVTypes.h>

// It leaves the registry and the download object before it is destroyed
// (checked in debug builds).
class AppInfoObserver : public KVCheckedObserver {
 public:
  virtual ~AppInfoObserver() = default;
  virtual void OnDownloadFinished(const std::u16string& url, const std::u16string& localFile, bool succeeded) {}
  virtual void OnInstallFinished(DWORD appId, bool flag) {}
  virtual void OnUninstalled(DWORD appId, bool flag) {}
  virtual void OnUpdated(DWORD appId, bool flag) {}
  virtual void OnDataCenterNotice(DWORD first, DWORD second) {}
};
