// What a file is now, as far as a cache of what was read from it cares: a
// file replaced or rewritten differs in its inode, size or times.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace gf {

struct FileStamp {
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified {}, changed {};

  // Empty when the file cannot be looked at.
  static std::optional<FileStamp> Of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return From(st);
  }
  static FileStamp From(const struct stat& st) { return FileStamp{st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

  bool operator==(const FileStamp& o) const {
    return inode == o.inode && size == o.size && Same(modified, o.modified) && Same(changed, o.changed);
  }

 private:
  static bool Same(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

}  // namespace gf
