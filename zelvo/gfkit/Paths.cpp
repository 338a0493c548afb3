/*
 * Passes paths to the foundation library's resolver, which takes UTF-16, and turns its refusal
 * into an empty string.
 */
#include "Paths.h"

#include <zelvo/groundwork/KVFileSystem.h>

#include "Utf.h"

namespace gf {

std::string ResolvePath(const std::u16string& path) {
  std::string native;
  return FS::ResolvePath(path.c_str(), &native) ? native : std::string();
}

std::string ResolvePath(const std::string& utf8Path) {
  return ResolvePath(ToUtf16(utf8Path));
}

}  // namespace gf
