// URLs: a builder that appends query parameters with percent-encoding, and
// opening a URL in the desktop's browser.
#pragma once

#include <functional>
#include <string>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

namespace Util::UrlBase {
// UTF-8 percent-encoding: A-Z a-z 0-9 - . _ ~ stay, every other byte is %XX.
GW_API CKVStringW EscapeUrlComponent(LPCWSTR text);

// Builds a URL from a base and query parameters: the first parameter follows
// '?' (or '&' when the base has a query already), and a fragment ("#...") of
// the base stays at the end.
class GW_API CFormatUrl {
 public:
  explicit CFormatUrl(LPCWSTR baseUrl);
  CFormatUrl& AddParam(LPCWSTR name, LPCWSTR value);
  CFormatUrl& AddParam(LPCWSTR name, const CKVStringW& value) { return AddParam(name, value.c_str()); }
  template <class... Args>
  CFormatUrl& AddParamFormat(LPCWSTR name, LPCWSTR fmt, const Args&... args) {
    return AddParam(name, KVFormatW(fmt, args...).c_str());
  }
  CKVStringW GetUrl() const;

 private:
  std::u16string base_;
  std::u16string fragment_;
  bool hasQuery_ = false;
};

// Opens url with the desktop's opener (xdg-open), spawned with an argument
// vector, never through a shell, and not waited for. Only http, https and
// about: URLs are opened. False when the URL is refused or the spawn fails.
//
// Redirection for tests: a hook set here gets the URL instead; or, with no
// hook, the environment variable GROUNDWORK_OPEN_URL_LOG names a file to which
// the URL is appended as a line instead of spawning, its sign-in key redacted.
GW_API BOOL OpenUrlWithDefBrowser(LPCWSTR url);
// The URL with the value of every "KEY" query parameter (the platform's web
// sign-in key) shown as "<redacted>", for anything that writes URLs down.
GW_API std::string RedactSignInKey(const std::string& url);
using OpenUrlHook = std::function<bool(const std::string& utf8Url)>;
GW_API void SetOpenUrlHook(OpenUrlHook hook);  // empty restores spawning
// The opener itself, for a hook that records a URL and then opens it: spawns
// xdg-open for an http, https or about: URL, bypassing the hook.
GW_API BOOL SpawnUrlOpener(const std::string& utf8Url);
}  // namespace Util::UrlBase
