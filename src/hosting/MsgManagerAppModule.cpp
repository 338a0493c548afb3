#include "hosting/MsgManagerAppModule.h"

namespace {

void NoClassSetUp(bool) {}

// The process's global interface table: an object to hand out; the app never
// marshals an interface across threads.
class GlobalInterfaceTable : public ComObject<GlobalInterfaceTable, IUnknown> {};

}  // namespace

const std::array<ComClassEntry, 5>& CMsgManagerAppModule::ClassList() {
  static const std::array<ComClassEntry, 5> classes = {{
      {com_classes::kDynamicMsgItemCtrl, "DynamicMsgItemCtrl", NoClassSetUp},
      {com_classes::kShareMsgItemCtrl, "ShareMsgItemCtrl", NoClassSetUp},
      {com_classes::kSystemMsgItemCtrl, "SystemMsgItemCtrl", NoClassSetUp},
      {com_classes::kWidgetCtrl, "WidgetCtrl", NoClassSetUp},
      {com_classes::kMyShareMsgItemCtrl, "MyShareMsgItemCtrl", NoClassSetUp},
  }};
  return classes;
}

CMsgManagerAppModule::CMsgManagerAppModule() {
  criticalSectionReady_ = true;  // a standard mutex cannot fail to initialise
  for (const ComClassEntry& entry : ClassList()) entry.objectMain(true);
}

CMsgManagerAppModule::~CMsgManagerAppModule() {
  for (const ComClassEntry& entry : ClassList()) entry.objectMain(false);
  if (globalInterfaceTable_) globalInterfaceTable_->Release();
  criticalSectionReady_ = false;
}

long CMsgManagerAppModule::Lock() { return ++lockCount_; }
long CMsgManagerAppModule::Unlock() { return --lockCount_; }
long CMsgManagerAppModule::GetLockCount() { return lockCount_; }

IUnknown* CMsgManagerAppModule::GetGlobalInterfaceTable() {
  std::lock_guard<std::mutex> lock(criticalSection_);
  if (!globalInterfaceTable_) globalInterfaceTable_ = MakeComObject<GlobalInterfaceTable>().Detach();
  return globalInterfaceTable_;
}

std::vector<std::pair<std::string, std::string>> CMsgManagerAppModule::RegistrarReplacements() {
  return {{"APPID", ""}};
}

// Built when the library is loaded, destroyed when it is unloaded.
CMsgManagerAppModule gMsgManagerAppModule;

CMsgManagerAppModule& CMsgManagerAppModule::Instance() { return gMsgManagerAppModule; }
