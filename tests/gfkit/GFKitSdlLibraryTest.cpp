// The SDL2 backend opens SDL2 and Xlib when it first starts. Where either is
// missing, or is not the library it should be, the process says which and why,
// and its windows stay headless.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Backend.h"
#include "SdlLibrary.h"

namespace {

struct MissingLibraryCase {
  const char* name;
  std::string sdl;
  std::string xlib;
  std::string reason;  // in what the process says
};

void PrintTo(const MissingLibraryCase& c, std::ostream* out) {
  *out << c.name;
}

class GFKitSdlLibrary : public ::testing::TestWithParam<MissingLibraryCase> {
 protected:
  void TearDown() override {
    gf::SdlLibrary::UseFiles("libSDL2-2.0.so.0", "libX11.so.6");
    gf::ResetBackend();
  }
};

TEST_P(GFKitSdlLibrary, WindowsStayHeadlessAndTheReasonIsSaid) {
  const MissingLibraryCase& c = GetParam();
  gf::SdlLibrary::UseFiles(c.sdl, c.xlib);
  ASSERT_TRUE(gf::ResetBackend());
  std::string error;
  EXPECT_EQ(gf::SdlLibrary::Load(&error), nullptr);
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;

  ASSERT_TRUE(gf::ChooseBackend("sdl"));
  testing::internal::CaptureStderr();
  const std::string backend = gf::CurrentBackend().Name();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(backend, "headless");
  EXPECT_NE(said.find("SDL2 is not available: "), std::string::npos) << said;
  EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  EXPECT_NE(said.find("windows stay headless"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    , GFKitSdlLibrary,
    ::testing::Values(
        MissingLibraryCase{"NoSdl", "libSDL2-not-here.so.0", "libX11.so.6", "libSDL2-not-here.so.0"},
        MissingLibraryCase{"NoXlib", "libSDL2-2.0.so.0", "libX11-not-here.so.6", "libX11-not-here.so.6"},
        // A library that is there but is not SDL2.
        MissingLibraryCase{"NotSdl", "libX11.so.6", "libX11.so.6", "libX11.so.6 has no SDL_SetHint"}),
    [](const testing::TestParamInfo<MissingLibraryCase>& info) { return std::string(info.param.name); });

}  // namespace
