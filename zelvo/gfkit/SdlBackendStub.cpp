// Built when SDL2 is not there: windows stay headless.
#include "Backend.h"

namespace gf {
std::unique_ptr<Backend> MakeSdlBackend() {
  return nullptr;
}
}  // namespace gf
