// A platform root for the world's tests (the shared temporary root), which also
// puts the process's world, journal, answers, launch hook, clock and run loop
// back when it goes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <zelvo/groundwork/KVRunLoop.h>

#include "ZelvoState.h"
#include "support/TestRoot.h"

class WorldTestRoot : public TestRoot {
 public:
  ~WorldTestRoot() {
    ZelvoState::CloseSharedWorld();
    ZelvoState::PlatformJournal& journal = ZelvoState::PlatformJournal::Instance();
    journal.SetSink(nullptr);
    journal.ClearAnswers();
    journal.Clear();
    ZelvoState::SetLaunchHook(nullptr);
    ZelvoState::ClearClockEpoch();
    KVRunLoop::Instance().ResetForTests();
  }

  std::filesystem::path Data() const { return Path() / "Data"; }
  std::filesystem::path Database() const { return Data() / "world.db"; }

  static std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};
