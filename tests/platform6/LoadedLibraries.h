// Platform libraries copied into a test's temporary root and loaded from its
// bin folder with dlopen, as the app finds them.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

class LoadedLibraries {
 public:
  // The platform's shared libraries (lib*.so) are linked into bin, so that a
  // copied library finds what it needs beside it, as in a real root.
  explicit LoadedLibraries(std::filesystem::path bin) : bin_(std::move(bin)) {
    for (const auto& entry : std::filesystem::directory_iterator(ZELVO_TEST_BIN)) {
      const std::string name = entry.path().filename().string();
      std::error_code exists;
      if (name.rfind("lib", 0) == 0 && entry.path().extension() == ".so")
        std::filesystem::create_symlink(entry.path(), bin_ / name, exists);
    }
    // The UI framework stays for the whole process, as it does in the platform:
    // unloading it with a library that needed it would leave the caches of the
    // text libraries it brought in reachable from nothing.
    dlopen((std::filesystem::path(ZELVO_TEST_BIN) / "libGFKit.so").c_str(), RTLD_NOW | RTLD_NODELETE);
  }
  ~LoadedLibraries() { UnloadAll(); }
  void UnloadAll() {
    for (auto& [name, handle] : handles_) {
      if (handle) dlclose(handle);
    }
    handles_.clear();
  }
  LoadedLibraries(const LoadedLibraries&) = delete;
  LoadedLibraries& operator=(const LoadedLibraries&) = delete;

  // The export `name` of the build's `library`, loaded from the root's bin.
  // A library is copied and loaded once: a copy over a loaded file would
  // change the pages the process runs.
  template <class Function>
  Function Export(const char* library, const char* name) {
    void*& handle = handles_[library];
    if (!handle) {
      const std::filesystem::path copy = bin_ / library;
      std::filesystem::copy_file(std::filesystem::path(ZELVO_TEST_BIN) / library, copy,
                                 std::filesystem::copy_options::overwrite_existing);
      handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
      EXPECT_TRUE(handle) << dlerror();
      if (!handle) return nullptr;
    }
    auto function = reinterpret_cast<Function>(dlsym(handle, name));
    EXPECT_TRUE(function) << name;
    return function;
  }

 private:
  std::filesystem::path bin_;
  std::map<std::string, void*> handles_;
};
