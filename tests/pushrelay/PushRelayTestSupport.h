// What the push store's tests share: a platform root of their own in a temporary
// folder, the bytes of a record, and a run loop the tests turn by hand.
#pragma once

#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RelayLoop.h"

namespace PushRelayTest {

// <tmp>/pushrelay-XXXXXX with bin/ and Data/; removed with the object.
class TempRoot {
 public:
  // In the temporary folder, or in `parent` (a memory file system, for tests
  // whose many syncs would only wait for a disk).
  explicit TempRoot(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::string pattern = (parent / "pushrelay-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directories(root_ / "Data");
  }
  ~TempRoot() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& Path() const { return root_; }
  std::filesystem::path Data() const { return root_ / "Data"; }

 private:
  std::filesystem::path root_;
};

// A 32-bit little-endian word at an offset of a record.
inline std::uint32_t WordAt(const void* record, size_t offset) {
  std::uint32_t word;
  std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof word);
  return word;
}

inline std::uint16_t HalfWordAt(const void* record, size_t offset) {
  std::uint16_t word;
  std::memcpy(&word, static_cast<const char*>(record) + offset, sizeof word);
  return word;
}

// The text of a fixed field: its bytes up to the first zero.
inline std::string TextAt(const void* record, size_t offset, size_t size) {
  const char* field = static_cast<const char*>(record) + offset;
  return std::string(field, strnlen(field, size));
}

// True when the field is zero from its text's end to its last byte.
inline bool ZeroFilledAfterText(const void* record, size_t offset, size_t size) {
  const char* field = static_cast<const char*>(record) + offset;
  for (size_t i = strnlen(field, size); i < size; ++i)
    if (field[i] != 0) return false;
  return strnlen(field, size) < size;
}

// A loop the test turns: posted tasks run on RunPosted, watched descriptors on
// PollOnce.
class ManualLoop final : public PushRelay::RelayLoop {
 public:
  void Post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  WatchId WatchReadable(int fd, std::function<void()> onReadable) override {
    watches_[++lastWatch_] = {fd, std::move(onReadable)};
    return lastWatch_;
  }
  void Unwatch(WatchId watch) override { watches_.erase(watch); }

  size_t PendingTasks() const { return tasks_.size(); }
  // Throws the posted tasks away unrun, as a loop being reset does.
  void DropPosted() { tasks_.clear(); }
  size_t WatchCount() const { return watches_.size(); }

  // Runs the tasks posted so far (not those they post).
  void RunPosted() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(tasks_);
    for (auto& task : tasks) task();
  }

  // Waits up to timeoutMs for a watched descriptor and calls back the ready ones;
  // true when one was ready.
  bool PollOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<WatchId> ids;
    for (auto& [id, watch] : watches_) {
      fds.push_back({watch.fd, POLLIN, 0});
      ids.push_back(id);
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
    for (size_t i = 0; i < fds.size(); ++i) {
      auto it = watches_.find(ids[i]);
      if ((fds[i].revents & POLLIN) && it != watches_.end()) it->second.callback();
    }
    return true;
  }

 private:
  struct Watch {
    int fd;
    std::function<void()> callback;
  };
  std::vector<std::function<void()>> tasks_;
  std::map<WatchId, Watch> watches_;
  WatchId lastWatch_ = 0;
};

}  // namespace PushRelayTest
