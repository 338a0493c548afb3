#include "platform/KVStringBundle.h"

#include "platform/KVData.h"

namespace KVStringBundle {
CKVStringW LoadStringW(LPCWSTR) {
  return CKVStringW();
}
HRESULT ParseBundleText(const char*, std::size_t, int*, int*) {
  return E_NOTIMPL;
}
HRESULT LoadBundleTexts(LPCWSTR, const char*, std::size_t, const char*, std::size_t) {
  return E_NOTIMPL;
}
HRESULT LoadBundleFiles(LPCWSTR, LPCWSTR, LPCWSTR) {
  return E_NOTIMPL;
}
void UnloadBundle(LPCWSTR) {}
}  // namespace KVStringBundle
