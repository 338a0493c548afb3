#include "platform/KVI18N.h"

namespace KVI18N {
DWORD GetLCID() {
  return 1033;
}
DWORD LCIDFromLocaleName(const char*) {
  return 0;
}
BOOL SetConfigByKVData(LPCWSTR, LPCWSTR, IKVData*) {
  return 0;
}
}  // namespace KVI18N
