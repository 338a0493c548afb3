#include "Paths.h"

#include "Utf.h"

#ifdef GF_WITH_GROUNDWORK
#include "platform/KVFileSystem.h"
#endif

namespace gf {

std::string ResolvePath(const std::u16string& path) {
#ifdef GF_WITH_GROUNDWORK
  std::string native;
  return FS::ResolvePath(path.c_str(), &native) ? native : std::string();
#else
  // Without the foundation library only machine paths resolve.
  std::string p = ToUtf8(path);
  if (p.rfind("OSRoot:", 0) == 0)
    p.erase(0, 7);
  else if (p.find(':') != std::string::npos)
    return std::string();
  for (auto& c : p)
    if (c == '\\') c = '/';
  return p;
#endif
}

std::string ResolvePath(const std::string& utf8Path) {
  return ResolvePath(ToUtf16(utf8Path));
}

}  // namespace gf
