// Reaching the platform stand-ins from a test: their folders, and their Fake*
// exports (the same loaded copy the app uses, since a library is loaded once).
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

inline std::string FakesFolder(const std::string& sub) { return std::string(ZELVO_TEST_FAKES) + "/" + sub; }

template <class F>
F FakeFunction(const std::string& library, const char* name) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

// Points the platform's bin folder at one of the fake folders.
inline void UseBinFolder(const std::string& folder) { setenv("ZelvoBinPath", folder.c_str(), 1); }

#include <gtest/gtest.h>

#include "apphost/ChildProcess.h"

// Runs `body` in a child process (the libraries it loads stay loaded there
// only); its EXPECT failures print there and fail the test here.
template <class Body>
void ExpectInChild(Body body) {
  const int status = RunInChildProcess([&] {
    body();
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "the child process found failures (see above)";
}
