// The library's one COM-module object: the lock count, a lazily made global
// interface table and the list of the app's COM classes. The classes are made
// by the app itself: nothing is registered anywhere, and no class object is
// ever handed out.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <zelvo/groundwork/ComBase.h>

struct ComClassEntry {
  CLSID clsid;
  const char* className;
  // Class-level set-up (true at load) and tear-down (false at unload).
  void (*objectMain)(bool starting);

  // The one replacement a class's registration adds of its own.
  std::string FriendlyName() const { return std::string(className) + " Object"; }
};

namespace com_classes {
inline constexpr CLSID kDynamicMsgItemCtrl = MakeGuid("45bc3597-d5d1-49a8-bc40-1ced5bc4fc6d");
inline constexpr CLSID kShareMsgItemCtrl = MakeGuid("53a62bdd-201c-4876-aaf2-3d89818c856a");
inline constexpr CLSID kSystemMsgItemCtrl = MakeGuid("1d0473f4-5371-47ae-8583-670567b7f08d");
inline constexpr CLSID kWidgetCtrl = MakeGuid("be17c56f-4326-4beb-b75f-0a80c2ac0a03");
inline constexpr CLSID kMyShareMsgItemCtrl = MakeGuid("04262b16-266b-4b74-9981-ee7af9440d26");
}  // namespace com_classes

class CMsgManagerAppModule {
 public:
  CMsgManagerAppModule();
  virtual ~CMsgManagerAppModule();

  virtual long Lock();
  virtual long Unlock();
  virtual long GetLockCount();
  // Made on the first request, then shared.
  virtual IUnknown* GetGlobalInterfaceTable();
  // The replacements every class's registration shares.
  virtual std::vector<std::pair<std::string, std::string>> RegistrarReplacements();

  static const std::array<ComClassEntry, 5>& ClassList();
  static CMsgManagerAppModule& Instance();

  // The critical section the COM plumbing of the classes shares.
  std::mutex& CriticalSection() { return criticalSection_; }
  bool CriticalSectionReady() const { return criticalSectionReady_; }

 private:
  std::atomic<long> lockCount_{0};
  std::mutex criticalSection_;
  bool criticalSectionReady_ = false;
  IUnknown* globalInterfaceTable_ = nullptr;
};
