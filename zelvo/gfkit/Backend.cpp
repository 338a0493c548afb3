#include "Backend.h"

#include <cstdio>
#include <cstdlib>

#include "Window.h"

namespace gf {
namespace {

// Never destroyed at exit: the SDL2 backend is the run loop's waiter, and the
// loop may outlive this library's statics. ResetBackend drops it on purpose.
std::unique_ptr<Backend>& Current() {
  static auto* backend = new std::unique_ptr<Backend>;
  return *backend;
}

std::string& Wanted() {
  static std::string name;
  return name;
}

struct DisplayResizeListener {
  GFDisplayResizeHandler handler = nullptr;
  void* context = nullptr;
};

DisplayResizeListener& ResizeListener() {
  static DisplayResizeListener listener;
  return listener;
}

}  // namespace

bool ChooseBackend(const std::string& name) {
  if (name != "headless" && name != "sdl") return false;
  if (Current() && name != Current()->Name()) return false;
  Wanted() = name;
  return true;
}

bool ResetBackend() {
  if (!WindowState::All().empty()) return false;
  Current().reset();
  Wanted().clear();
  return true;
}

void SetDisplayResizeHandler(GFDisplayResizeHandler handler, void* context) {
  ResizeListener() = {handler, handler ? context : nullptr};
}

void DisplayResized(LONG width, LONG height) {
  // A copy: the handler may set another.
  const DisplayResizeListener listener = ResizeListener();
  if (listener.handler) listener.handler(listener.context, width, height);
}

Backend& CurrentBackend() {
  auto& backend = Current();
  if (backend) return *backend;
  std::string name = Wanted();
  if (name.empty()) {
    const char* env = std::getenv("GFKIT_BACKEND");
    const char* display = std::getenv("DISPLAY");
    name = env && *env ? env : (display && *display ? "sdl" : "headless");
  }
  if (name == "sdl") {
    backend = MakeSdlBackend();
    if (!backend) std::fprintf(stderr, "gfkit: SDL2 could not start; windows stay headless\n");
  }
  if (!backend) backend = MakeHeadlessBackend();
  return *backend;
}

}  // namespace gf
