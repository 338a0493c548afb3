// For tests that read the app package without the UI framework loaded: a
// stand-in for the UI configuration object, registered only when no real one
// answers its class id.
#pragma once

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/PlatformCore.h>

class UiConfigStandIn : public ComObject<UiConfigStandIn, IGFConfig> {
 public:
  HRESULT SetConfig(LPCWSTR, IUnknown*) override { return S_OK; }
  HRESULT SetConfigXml(LPCWSTR, const char*) override { return S_OK; }

  static HRESULT Make(REFCLSID, REFIID iid, void** object) {
    ComPtr<UiConfigStandIn> config = MakeComObject<UiConfigStandIn>();
    return config->QueryInterface(iid, object);
  }
};

inline void EnsureUiConfigAnswers() {
  IKVPlatformCore* core = Util::Core::GetPlatformCore();
  ComPtr<IGFConfig> probe;
  if (FAILED(core->CreateObject(CLSID_GFConfig, IIDOf<IGFConfig>(), probe.PutVoid())) || !probe) {
    core->RegisterClassFactory(CLSID_GFConfig, UiConfigStandIn::Make);
  }
}
