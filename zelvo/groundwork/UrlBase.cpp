#include "platform/UrlBase.h"

namespace Util::UrlBase {
CKVStringW EscapeUrlComponent(LPCWSTR text) {
  return CKVStringW(text);
}
CFormatUrl::CFormatUrl(LPCWSTR baseUrl) : base_(baseUrl ? baseUrl : u"") {}
CFormatUrl& CFormatUrl::AddParam(LPCWSTR, LPCWSTR) {
  return *this;
}
CKVStringW CFormatUrl::GetUrl() const {
  return CKVStringW(base_);
}
BOOL OpenUrlWithDefBrowser(LPCWSTR) {
  return 0;
}
void SetOpenUrlHook(OpenUrlHook) {}
}  // namespace Util::UrlBase
