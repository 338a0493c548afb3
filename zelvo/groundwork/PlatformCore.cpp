#include <zelvo/groundwork/PlatformCore.h>

#include <map>
#include <mutex>

namespace {
class PlatformCore : public ComObject<PlatformCore, IKVPlatformCore> {
 public:
  HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    KVClassFactory factory = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = factories_.find(clsid);
      if (it != factories_.end()) factory = it->second;
    }
    if (!factory) return KV_E_CLASSNOTREG;
    // Called outside the lock: a factory may register or create further classes.
    return factory(clsid, iid, object);
  }
  HRESULT RegisterClassFactory(REFCLSID clsid, KVClassFactory factory) override {
    if (!factory) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    factories_[clsid] = factory;
    return S_OK;
  }
  HRESULT UnregisterClassFactory(REFCLSID clsid) override {
    std::lock_guard lock(mutex_);
    return factories_.erase(clsid) ? S_OK : S_FALSE;
  }

 private:
  std::mutex mutex_;
  std::map<CLSID, KVClassFactory> factories_;
};
}  // namespace

namespace Util::Core {
IKVPlatformCore* GetPlatformCore() {
  // The creation reference is never released, so borrowers' AddRef/Release
  // pairs cannot delete it.
  static IKVPlatformCore* core = new PlatformCore();
  return core;
}
}  // namespace Util::Core
