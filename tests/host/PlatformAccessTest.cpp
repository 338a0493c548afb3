// The bin folder, starting apps through the platform core, and the libraries
// whose export fills a block of functions.
#include <gtest/gtest.h>

#include <filesystem>

#include "apphost/ChildProcess.h"
#include "support/FakeLibraries.h"
#include "host/PlatformAccess.h"
#include "support/TestRoot.h"

namespace {

TEST(BinPath, FollowsTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    const char16_t* expected;
  };
  // Forward slashes become backslashes, and a backslash is added at the end unless one is there,
  // so both spellings of D:/apps/bin give the same folder. With nothing set, a lone backslash
  // remains.
  const Case cases[] = {
      {"D:/apps/bin", u"D:\\apps\\bin\\"},
      {"D:\\apps\\bin\\", u"D:\\apps\\bin\\"},
      {"D:\\apps\\\\\\bin", u"D:\\apps\\\\bin\\"},  // a run of three leaves two
      {"/opt/zelvo/bin", u"\\opt\\zelvo\\bin\\"},
      {nullptr, u"\\"},
  };
  // Copied into a string because the pointer from getenv may not survive the setenv calls below.
  const std::string saved = std::getenv("ZelvoBinPath") ? std::getenv("ZelvoBinPath") : "";
  for (const Case& c : cases) {
    if (c.value) {
      setenv("ZelvoBinPath", c.value, 1);
    } else {
      unsetenv("ZelvoBinPath");
    }
    EXPECT_EQ(BinPath(), c.expected) << (c.value ? c.value : "unset");
  }
  setenv("ZelvoBinPath", std::string(300, 'x').c_str(), 1);
  EXPECT_EQ(BinPath(), u"\\") << "too long for the buffer reads as unset";
  setenv("ZelvoBinPath", saved.c_str(), 1);
}

TEST(RunAppWithSource, BuildsTheLaunchText) {
  struct Case {
    const char16_t* pushParameter;
    DWORD source;
    const char16_t* expected;
  };
  // The parts come in a fixed order: mode, then the push parameter if there is one, then the start
  // source if the number has a name. The parameter goes in unescaped, so a&b=c keeps its
  // ampersand, and 15 and 0xFFFFFFFF add no source.
  const Case cases[] = {
      {u"", 9, u"mode=app&startSource=msg_center_dynamic"},
      {u"p=1", 15, u"mode=app&pushParam=p=1"},
      {u"a&b=c", 12, u"mode=app&pushParam=a&b=c&startSource=msg_center_system"},
      {u"", 0, u"mode=app&startSource=app_screen"},
      {u"", 14, u"mode=app&startSource=weblink"},
      {u"", 0xFFFFFFFF, u"mode=app"},
  };
  for (const Case& c : cases) EXPECT_EQ(LaunchTextWithSource(c.pushParameter, c.source), c.expected);
}

TEST(RunAppWithSource, ReachesThePlatformCoreOnceItIsThere) {
  // Each failing step returns its own number, so the compared result names the step; 0 means that
  // the last check held.
  EXPECT_EQ(RunInChildProcess([] {
              UseBinFolder(FakesFolder("nothing"));
              if (ZCRunApp(42, u"mode=app") != 0) return 1;
              if (!RunAppWithSource(42, u"", 9)) return 2;  // true even when nothing starts

              UseBinFolder(FakesFolder("bin"));  // the next call tries again
              if (!RunAppWithSource(42, u"p=1", 10)) return 3;
              auto lastRun = FakeFunction<int (*)(DWORD*, char16_t*, int)>(FakesFolder("bin/zelvocore.so"),
                                                                          "FakeRunCount");
              if (!lastRun) return 4;
              DWORD app = 0;
              char16_t text[128];
              // A count of 1 shows that the calls made against the first folder did not reach this
              // library and that the last one did so once.
              if (lastRun(&app, text, 128) != 1 || app != 42) return 5;
              return std::u16string(text) == u"mode=app&pushParam=p=1&startSource=msg_center_share" ? 0 : 6;
            }),
            0);
}

TEST(PlatformBlockLoader, MissingExportIsTriedAgainEachTime) {
  TestRoot root;
  const std::filesystem::path library = root.Bin() / "datahub.so";
  // A library that lacks the export, under the name the loader looks for.
  std::filesystem::copy_file(FakesFolder("nothing/nothing.so"), library);
  PlatformBlockLoader<DataCenterBlock, ZelvoDataCenterFunction> loader(u"" + std::u16string(library.u16string()),
                                                                       "ZelvoDataCenter");
  EXPECT_EQ(loader.Get(), nullptr);
  EXPECT_EQ(loader.Get(), nullptr);

  // The path now holds a different library, so the loader has to open it afresh instead of keeping
  // what it found before.
  std::filesystem::copy_file(FakesFolder("bin/datahub.so"), library, std::filesystem::copy_options::overwrite_existing);
  DataCenterBlock* block = loader.Get();
  ASSERT_NE(block, nullptr);
  EXPECT_NE(block->entries[DataCenterEntry::kAddNoticeCallback], nullptr);
  EXPECT_EQ(block->entries[DataCenterEntry::kFriendDetails], nullptr) << "entries the library leaves empty stay null";
  EXPECT_EQ(loader.Get(), block);
}

TEST(SingletonRegistry, UninitialisesAllThenDestroysAllByPriority) {
  SingletonRegistry& registry = SingletonRegistry::Instance();
  std::vector<std::string> order;
  registry.Add(5, [&] { order.push_back("uninit 5"); }, [&] { order.push_back("destroy 5"); });
  registry.Add(0, [&] { order.push_back("uninit 0a"); }, [&] { order.push_back("destroy 0a"); });
  registry.Add(0, [&] { order.push_back("uninit 0b"); }, [&] { order.push_back("destroy 0b"); });
  // Shutdown makes two passes, lowest number first and in order of adding within a number. The
  // three uninit steps come before the first destroy, so an object can still reach the others
  // while it uninitialises.
  registry.Shutdown();
  EXPECT_EQ(order, (std::vector<std::string>{"uninit 0a", "uninit 0b", "uninit 5", "destroy 0a", "destroy 0b",
                                             "destroy 5"}));
}

}  // namespace
