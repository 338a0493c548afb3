/*
 * Loads shared libraries with dlopen after resolving the platform path to a native one, and finds
 * exports in them and closes them by the handle it returned.
 */
#include <zelvo/groundwork/KVLibrary.h>

#include <dlfcn.h>

#include <string>

#include <zelvo/groundwork/KVFileSystem.h>

namespace {

bool EndsWithDll(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return end == ".dll";
}

}  // namespace

namespace FS {

void* LoadLibrary(LPCWSTR path) {
  std::string native;
  if (!path || !ResolvePath(path, &native)) return nullptr;
  // "Foo.DLL" becomes "Foo.so"; a path with another ending is passed on unchanged.
  if (EndsWithDll(native)) native.replace(native.size() - 4, 4, ".so");
  return dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(void* library, const char* name) { return library && name ? dlsym(library, name) : nullptr; }

void UnloadLibrary(void* library) {
  if (library) dlclose(library);
}

}  // namespace FS
