// The COM class list of the library: its order, ids and registration texts.
#include <gtest/gtest.h>

#include "hosting/MsgManagerAppModule.h"

namespace {

// Entries are compared by index, so moving a class within the list fails just as a changed id
// does.
TEST(ComClassList, ListsTheFiveClassesInOrder) {
  struct Expected {
    const char* name;
    CLSID clsid;
  };
  const Expected expected[] = {
      {"DynamicMsgItemCtrl", MakeGuid("45bc3597-d5d1-49a8-bc40-1ced5bc4fc6d")},
      {"ShareMsgItemCtrl", MakeGuid("53a62bdd-201c-4876-aaf2-3d89818c856a")},
      {"SystemMsgItemCtrl", MakeGuid("1d0473f4-5371-47ae-8583-670567b7f08d")},
      {"WidgetCtrl", MakeGuid("be17c56f-4326-4beb-b75f-0a80c2ac0a03")},
      {"MyShareMsgItemCtrl", MakeGuid("04262b16-266b-4b74-9981-ee7af9440d26")},
  };
  const auto& list = CMsgManagerAppModule::ClassList();
  // Has to be fatal: the loop runs to the size of the list but also indexes expected, which has
  // five entries.
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_STREQ(list[i].className, expected[i].name);
    EXPECT_EQ(list[i].clsid, expected[i].clsid) << expected[i].name;
    EXPECT_EQ(list[i].FriendlyName(), std::string(expected[i].name) + " Object");
  }
  EXPECT_EQ(CMsgManagerAppModule::ClassList()[3].FriendlyName(), "WidgetCtrl Object");
}

TEST(ComClassList, ModuleCountsLocksAndSharesOneInterfaceTable) {
  CMsgManagerAppModule& module = CMsgManagerAppModule::Instance();
  EXPECT_TRUE(module.CriticalSectionReady());
  // The module is one shared instance, so the test compares with the count it finds instead of
  // assuming zero, and pairs its Lock with an Unlock to leave that count unchanged.
  const long before = module.GetLockCount();
  EXPECT_EQ(module.Lock(), before + 1);
  EXPECT_EQ(module.Unlock(), before);
  IUnknown* table = module.GetGlobalInterfaceTable();
  ASSERT_NE(table, nullptr);
  // Asking twice must give the same pointer, so the table is not created anew for each caller.
  EXPECT_EQ(module.GetGlobalInterfaceTable(), table);
  EXPECT_EQ(module.RegistrarReplacements(), (std::vector<std::pair<std::string, std::string>>{{"APPID", ""}}));
}

// The checks are static_asserts on a constexpr value, so a parsing error stops the build instead
// of failing at run time. Braces and letter case make no difference to the result.
TEST(ComBase, ParsesGuidTextAtCompileTime) {
  constexpr GUID id = MakeGuid("{6C1F3073-19C0-47F5-AAC8-8F30381D1B73}");
  static_assert(id.Data1 == 0x6C1F3073 && id.Data2 == 0x19C0 && id.Data3 == 0x47F5);
  // The last two groups of the text fill Data4 in reading order: AAC8 gives bytes 0 and 1, and the
  // final 73 is byte 7.
  static_assert(id.Data4[0] == 0xAA && id.Data4[1] == 0xC8 && id.Data4[7] == 0x73);
  static_assert(id == MakeGuid("6c1f3073-19c0-47f5-aac8-8f30381d1b73"));
}

}  // namespace
