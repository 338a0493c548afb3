// The smallest platform root for the world's tests: an empty temporary folder
// with bin/ and Data/, removed with the object. The process's world, journal,
// answers and clock are put back when it goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ZelvoState.h"
#include "platform/KVRunLoop.h"

class WorldTestRoot {
 public:
  WorldTestRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-world-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::filesystem::create_directories(Bin());
    std::filesystem::create_directories(Data());
  }
  ~WorldTestRoot() {
    ZelvoState::CloseSharedWorld();
    ZelvoState::PlatformJournal::Instance().SetSink(nullptr);
    ZelvoState::PlatformJournal::Instance().ClearAnswers();
    ZelvoState::PlatformJournal::Instance().Clear();
    ZelvoState::SetLaunchHook(nullptr);
    ZelvoState::ClearClockEpoch();
    KVRunLoop::Instance().ResetForTests();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WorldTestRoot(const WorldTestRoot&) = delete;
  WorldTestRoot& operator=(const WorldTestRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Bin() const { return path_ / "bin"; }
  std::filesystem::path Data() const { return path_ / "Data"; }
  std::filesystem::path Database() const { return Data() / "world.db"; }

  static std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};
