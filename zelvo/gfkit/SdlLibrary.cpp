/*
 * Opens two shared libraries with dlopen, finds each listed function with dlsym and hands out one
 * table of the pointers for the whole process. Load fills a local table and copies it over the
 * shared one only when nothing is missing. The table and its flag are shared without a lock, so
 * calls to Load and UseFiles must not overlap.
 */
#include "SdlLibrary.h"

#include <dlfcn.h>

namespace gf {
namespace {

struct Files {
  std::string sdl = "libSDL2-2.0.so.0";
  std::string xlib = "libX11.so.6";
};

Files& WantedFiles() {
  static Files files;
  return files;
}

// The functions of the last complete load. Its libraries are never closed:
// SDL2 keeps threads and handlers of its own once started.
SdlLibrary& Table() {
  static SdlLibrary table;
  return table;
}
bool& Loaded() {
  static bool loaded = false;
  return loaded;
}

void* Open(const std::string& file, std::string* error) {
  // RTLD_NOW makes a library with unresolved functions fail here rather than at some later call.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) *error = dlerror();
  return handle;
}

template <class Function>
bool Find(void* handle, const std::string& file, const char* name, Function& function, std::string* error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) *error = file + " has no " + name;
  return function != nullptr;
}

}  // namespace

const SdlLibrary* SdlLibrary::Load(std::string* error) {
  if (Loaded()) return &Table();
  const Files& files = WantedFiles();
  void* sdlHandle = Open(files.sdl, error);
  if (!sdlHandle) return nullptr;
  void* xlibHandle = Open(files.xlib, error);
  if (!xlibHandle) {
    dlclose(sdlHandle);
    return nullptr;
  }
  SdlLibrary found;
  // After the first failed lookup && skips the rest, so *error keeps the first missing name.
  bool complete = true;
#define GF_FIND_SDL(name) \
  complete = complete && Find(sdlHandle, files.sdl, "SDL_" #name, found.sdl.name, error);
  GF_SDL_FUNCTIONS(GF_FIND_SDL)
#undef GF_FIND_SDL
#define GF_FIND_XLIB(name) \
  complete = complete && Find(xlibHandle, files.xlib, "X" #name, found.xlib.name, error);
  GF_XLIB_FUNCTIONS(GF_FIND_XLIB)
#undef GF_FIND_XLIB
  if (!complete) {
    dlclose(xlibHandle);
    dlclose(sdlHandle);
    return nullptr;
  }
  // The table is overwritten in place, so pointers from earlier loads stay valid and see the new
  // functions.
  Table() = found;
  Loaded() = true;
  return &Table();
}

void SdlLibrary::UseFiles(const std::string& sdl, const std::string& xlib) {
  WantedFiles() = Files{sdl, xlib};
  Loaded() = false;
}

}  // namespace gf
