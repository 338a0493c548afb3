/*
 * Wraps the foundation library's loader and turns UTF-8 environment values into UTF-16, with an
 * empty string standing for any value that cannot be used.
 */
#include "host/PlatformLibrary.h"

#include <cstdlib>

#include <zelvo/groundwork/KVLibrary.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace {

// Environment values are read through a buffer of this many wide characters.
constexpr std::size_t kEnvironmentBufferChars = 260;

}  // namespace

void* LoadPlatformLibrary(const std::u16string& path) { return FS::LoadLibrary(path.c_str()); }

void* FindPlatformExport(void* library, const char* name) { return FS::FindExport(library, name); }

void UnloadPlatformLibrary(void* library) { FS::UnloadLibrary(library); }

std::u16string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return {};
  std::u16string wide = Util::Convert::Utf8ToUtf16(value);
  // One place is left for the terminator: 259 characters pass, 260 read as empty.
  return wide.size() < kEnvironmentBufferChars ? wide : std::u16string();
}
