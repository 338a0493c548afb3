#include "host/PlatformLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/KVFileSystem.h"
#include "platform/UtilConvert.h"

namespace {

// Environment values are read through a buffer of this many wide characters.
constexpr std::size_t kEnvironmentBufferChars = 260;

bool EndsWithDll(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".dll";
}

}  // namespace

void* LoadPlatformLibrary(const std::u16string& path) {
  // The foundation library maps the product's paths to native ones, for
  // libraries as for every other file.
  std::string native;
  if (!FS::ResolvePath(path.c_str(), &native)) return nullptr;
  if (EndsWithDll(native)) native.replace(native.size() - 4, 4, ".so");
  return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindPlatformExport(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void UnloadPlatformLibrary(void* library) {
  if (library) dlclose(library);
}

std::u16string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return {};
  std::u16string wide = Util::Convert::Utf8ToUtf16(value);
  return wide.size() < kEnvironmentBufferChars ? wide : std::u16string();
}
