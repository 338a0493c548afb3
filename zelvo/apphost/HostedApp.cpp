#include "apphost/HostedApp.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {
template <class F>
bool Resolve(void* library, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) error = std::string("the app does not export ") + name;
  return function != nullptr;
}
}  // namespace

bool HostedApp::Load(const std::string& libraryPath, const std::string& platformRoot) {
  if (!platformRoot.empty()) setenv("ZelvoBinPath", (platformRoot + "/bin").c_str(), 1);
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error_ = why ? why : "the app library cannot be loaded";
    return false;
  }
  AppStartupFunction startup = nullptr;
  bool ok = Resolve(library, "Startup", startup, error_) && Resolve(library, "Run", run_, error_) &&
            Resolve(library, "Exit", exit_, error_) && Resolve(library, "Cleanup", cleanup_, error_) &&
            Resolve(library, "OnCallAPI", onCallApi_, error_) && Resolve(library, "OnResult", onResult_, error_);
  if (ok) startup_ = startup;
  return ok;
}

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0x80) {
      extra = -1;
    }
    bool valid = extra >= 0 && i + extra < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (valid && extra > 0 && (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return out;
}
