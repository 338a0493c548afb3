// Bundle files: the parser over arbitrary bytes, and a load of them as a
// bundle's main and fallback texts followed by a look-up.
#include <cstdint>
#include <cstdlib>

#include <zelvo/groundwork/KVStringBundle.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  int entries = -1, errorLine = -1;
  const HRESULT parsed = KVStringBundle::ParseBundleText(text, size, &entries, &errorLine);
  if (SUCCEEDED(parsed) && entries < 0) std::abort();
  const std::size_t half = size / 2;
  if (SUCCEEDED(KVStringBundle::LoadBundleTexts(u"fuzz", text, half, text + half, size - half))) {
    (void)KVStringBundle::LoadStringW(u"fuzz:KEY");
    KVStringBundle::UnloadBundle(u"fuzz");
  }
  return 0;
}
