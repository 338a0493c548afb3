/*
 * Follows one class through the platform core: creation fails until a factory is registered, works
 * while it is, and fails again once it is removed. The core is a single shared object, so the test
 * takes its factory out again at the end.
 */
#include <gtest/gtest.h>

#include <zelvo/groundwork/PlatformCore.h>

namespace {

struct IThing : IUnknown {
  static constexpr IID iid = MakeGuid("11111111-2222-3333-4444-555555555555");
  virtual int Value() = 0;
};

class Thing : public ComObject<Thing, IThing> {
 public:
  int Value() override { return 42; }
};

constexpr CLSID kThingClass = MakeGuid("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
constexpr CLSID kOtherClass = MakeGuid("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEF");

// QueryInterface gives the caller a reference of its own, so the object outlives the local
// pointer.
HRESULT MakeThing(REFCLSID clsid, REFIID iid, void** object) {
  if (clsid != kThingClass) return KV_E_CLASSNOTREG;
  auto thing = MakeComObject<Thing>();
  return thing->QueryInterface(iid, object);
}

TEST(GroundworkPlatformCore, CreatesThroughTheRegisteredFactory) {
  IKVPlatformCore* core = Util::Core::GetPlatformCore();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core, Util::Core::GetPlatformCore());
  ComPtr<IThing> thing;
  EXPECT_EQ(core->CreateObject(kThingClass, IThing::iid, thing.PutVoid()), KV_E_CLASSNOTREG);
  ASSERT_EQ(core->RegisterClassFactory(kThingClass, MakeThing), S_OK);
  ASSERT_EQ(core->CreateObject(kThingClass, IThing::iid, thing.PutVoid()), S_OK);
  EXPECT_EQ(thing->Value(), 42);
  ComPtr<IUnknown> unknown;
  // The factory does run here; the new object just lacks the requested interface.
  EXPECT_EQ(core->CreateObject(kThingClass, IKVPlatformCore::iid, unknown.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(core->CreateObject(kOtherClass, IThing::iid, thing.PutVoid()), KV_E_CLASSNOTREG);
  // It held an object from the earlier success, so after the failed call it must be empty.
  EXPECT_FALSE(thing);
  EXPECT_EQ(core->CreateObject(kThingClass, IThing::iid, nullptr), E_POINTER);
  EXPECT_EQ(core->UnregisterClassFactory(kThingClass), S_OK);
  EXPECT_EQ(core->UnregisterClassFactory(kThingClass), S_FALSE);
  EXPECT_EQ(core->RegisterClassFactory(kThingClass, nullptr), E_INVALIDARG);
  // Borrowed: a counting pair leaves it alive.
  core->AddRef();
  core->Release();
  EXPECT_EQ(core->CreateObject(kThingClass, IThing::iid, thing.PutVoid()), KV_E_CLASSNOTREG);
}

}  // namespace
