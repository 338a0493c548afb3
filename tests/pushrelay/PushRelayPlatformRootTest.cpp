// The platform root a bin path names.
#include "common/PlatformRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(PushRelayPlatformRootTest, TheRootIsTheParentOfTheBinFolder) {
  struct Case {
    const char* binPath;
    std::optional<std::filesystem::path> root;
  };
  const Case cases[] = {
      {"/opt/zelvo/bin", "/opt/zelvo"},
      {"/opt/zelvo/bin/", "/opt/zelvo"},
      {"\\opt\\zelvo\\bin\\", "/opt/zelvo"},
      {"/opt//zelvo\\\\\\bin", "/opt/zelvo"},  // runs of separators count as one
      {"bin", "."},
      {"/", "/"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ZelvoCommon::RootFromBinPath(c.binPath), c.root) << c.binPath;
}

}  // namespace
