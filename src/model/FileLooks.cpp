#include "model/FileLooks.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVRunLoop.h>

bool FileThereThisTurn(const std::u16string& path) {
  static std::mutex lock;
  static std::uint64_t turn = 0;
  static std::unordered_map<std::u16string, bool> seen;
  std::lock_guard hold(lock);
  if (const std::uint64_t now = KVRunLoop::Instance().TurnNumber(); now != turn) {
    seen.clear();
    turn = now;
  }
  auto [it, added] = seen.try_emplace(path, false);
  if (added) it->second = FS::IsFileExist(path.c_str());
  return it->second;
}
