// Placeholder entry points; the module behind them follows.
#include <cstdint>
extern "C" {
__attribute__((visibility("default"))) bool Startup(void*, std::uint32_t) { return false; }
__attribute__((visibility("default"))) bool Run(std::uint32_t, std::uint32_t, const char16_t*) { return false; }
__attribute__((visibility("default"))) bool Exit() { return false; }
__attribute__((visibility("default"))) bool Cleanup() { return true; }
__attribute__((visibility("default"))) int OnCallAPI(void*) { return 0; }
__attribute__((visibility("default"))) bool OnResult(void*) { return false; }
}
