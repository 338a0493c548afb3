// A VFS of the tests' own over SQLite's default one: every file SQLite opens
// goes through it, and it can fail the Nth read, write, sync or lock from the
// moment it is armed, or every one of a kind (a disk that stays full), with the
// result code a real file system would give.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace StoreFaults {

enum class FaultKind { Read, Write, Sync, Lock };

class FaultVfs {
 public:
  // Registers the shim as the default VFS, once per process.
  static FaultVfs& Install();

  // Fails the nth call (1 for the next) of that kind with code; every call from
  // the nth on when lasting.
  void Arm(FaultKind kind, int nth, int code, bool lasting = false);
  void Disarm();
  // Calls of the armed kind since Arm, and whether the fault was given.
  int Calls() const { return calls_; }
  bool Fired() const { return fired_; }

  // Called by the shim's file methods: the code to fail with, or SQLITE_OK.
  int Next(FaultKind kind);

 private:
  FaultVfs() = default;

  std::atomic<bool> armed_{false};
  std::atomic<int> kind_{0};
  std::atomic<int> nth_{0};
  std::atomic<int> code_{SQLITE_OK};
  std::atomic<bool> lasting_{false};
  std::atomic<int> calls_{0};
  std::atomic<bool> fired_{false};
};

const char* FaultKindName(FaultKind kind);

}  // namespace StoreFaults
