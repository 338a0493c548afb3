// A platform root for the world's tests (the shared temporary root), which also
// puts the process's world, journal, answers, launch hook, clock and run loop
// back when it goes.
#pragma once

#include <sqlite3.h>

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

  // Runs `sql` on the world's file through a connection outside every World of
  // this process, as another process (pushctl, a second host) would.
  bool CommitElsewhere(const char* sql) const {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open(Database().c_str(), &db) == SQLITE_OK && sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
  }

  static std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};
