// Feeds arbitrary bytes to the parsers of outside input: the markup language
// (as a definition named "F"), the UI configuration, and the picture decoders
// (the GIF walk among them).
#include <cstddef>
#include <cstdint>
#include <string>

#include <zelvo/gf/GFApi.h>

#include "Element.h"
#include "Image.h"
#include "UiConfig.h"
#include "Xtml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    GFSetBackend("headless");
    GFSetFixedMetrics(6, 12);
    return true;
  }();
  (void)once;
  std::string text(reinterpret_cast<const char*>(data), size);
  ComPtr<gf::Element> root;
  if (SUCCEEDED(gf::CreateFromXtmlText(text.c_str(), "F", nullptr, &root))) root->Destroy();
  gf::UiConfig::Get().LoadXmlText("/nonexistent", text.c_str());
  gf::UiConfig::Get().Clear();
  gf::Image::LoadBytes(data, size, true);
  return 0;
}
