#include "PushRelayService.h"

#include <dlfcn.h>

#include <mutex>

#include "RelayLog.h"
#include "common/PlatformRoot.h"

namespace PushRelay {

namespace {

// The folder this library was loaded from: the bin folder, when ZelvoBinPath is
// not set.
std::filesystem::path LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

struct ServiceHolder {
  // Made first, which makes the UI loop before the holder is complete: the loop is
  // still there when the holder goes at exit.
  std::unique_ptr<RelayLoop> loop = MakeUiRelayLoop();
  std::mutex mutex;
  std::unique_ptr<PushRelayService> service;
};

}  // namespace

PushRelayService::PushRelayService(std::unique_ptr<PushRelayStore> store, RelayLoop* loop)
    : store_(std::move(store)), relay_(std::make_unique<ChangeRelay>(*store_, loop)) {}

PushRelayService::~PushRelayService() = default;

PushRelayService* PushRelayService::Get() {
  static ServiceHolder holder;
  std::lock_guard lock(holder.mutex);
  if (holder.service) return holder.service.get();
  std::optional<std::filesystem::path> root = ZelvoCommon::PlatformRoot(LibraryFolder());
  if (!root) return nullptr;
  PushRelayStore::OpenResult opened = PushRelayStore::Open(ZelvoCommon::DataDirOf(*root));
  if (!opened.store) {
    RelayLog("push store: cannot open the store in " + ZelvoCommon::DataDirOf(*root).string() + ": " +
             opened.error);
    return nullptr;
  }
  if (!holder.loop) RelayLog("push store: built without a run loop; no push commands are sent");
  holder.service = std::make_unique<PushRelayService>(std::move(opened.store), holder.loop.get());
  return holder.service.get();
}

}  // namespace PushRelay
