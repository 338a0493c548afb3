// The platform core object: makes objects by class id through factories that
// libraries register (the UI framework registers its element classes when it
// loads). One per process, in libGroundwork.so.
#pragma once

#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/GroundworkExport.h>

// No factory is registered for the class id.
constexpr HRESULT KV_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

// Makes an object of class clsid and answers interface iid in *object.
using KVClassFactory = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);

struct IKVPlatformCore : IUnknown {
  static constexpr IID iid = MakeGuid("6E0F7B52-8A31-4C4B-9D7E-2F1A3C5B7D04");
  virtual HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** object) = 0;
  // Replaces a factory already registered for clsid. Thread-safe.
  virtual HRESULT RegisterClassFactory(REFCLSID clsid, KVClassFactory factory) = 0;
  // S_FALSE when none was registered.
  virtual HRESULT UnregisterClassFactory(REFCLSID clsid) = 0;
};

namespace Util::Core {
// The process's platform core. The pointer is borrowed: the object lives as
// long as the library, and AddRef/Release are harmless.
GW_API IKVPlatformCore* GetPlatformCore();
}  // namespace Util::Core
