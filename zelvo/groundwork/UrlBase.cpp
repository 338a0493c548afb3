/*
 * Builds query URLs and opens web pages. CFormatUrl keeps a fragment apart while escaped
 * parameters are added, and joins it on again when the URL is asked for. Opening checks the scheme
 * first and then takes one of three ways: an installed hook, a log file named by an environment
 * variable, or xdg-open in a process of its own. The hook is shared state, guarded by a mutex.
 */
#include <zelvo/groundwork/UrlBase.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <zelvo/groundwork/UtilConvert.h>

#include "Internal.h"

extern char** environ;

namespace Util::UrlBase {
namespace {
std::mutex gHookMutex;
OpenUrlHook& Hook() {
  static auto* hook = new OpenUrlHook();
  return *hook;
}

bool HasAllowedScheme(const std::string& url) {
  return groundwork::IsWebUrl(url) || groundwork::StartsWithNoCase(url, "about:");
}
}  // namespace

// Escapes the UTF-8 bytes, not the UTF-16 units: é gives %C3%A9. A space gives %20, not a plus,
// and null text gives an empty result.
CKVStringW EscapeUrlComponent(LPCWSTR text) {
  std::string utf8 = text ? Util::Convert::Utf16ToUtf8(text) : std::string();
  std::u16string out;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char16_t>(c);
    } else {
      out += u'%';
      out += static_cast<char16_t>(hex[c >> 4]);
      out += static_cast<char16_t>(hex[c & 15]);
    }
  }
  return CKVStringW(std::move(out));
}

CFormatUrl::CFormatUrl(LPCWSTR baseUrl) : base_(baseUrl ? baseUrl : u"") {
  // The fragment is cut off first so that a ? inside it does not count as the start of a query.
  std::size_t hash = base_.find(u'#');
  if (hash != std::u16string::npos) {
    fragment_ = base_.substr(hash);
    base_.resize(hash);
  }
  hasQuery_ = base_.find(u'?') != std::u16string::npos;
}

CFormatUrl& CFormatUrl::AddParam(LPCWSTR name, LPCWSTR value) {
  // Once hasQuery_ is set, base_ holds at least a ?, so back() has a character to read. Adding b=2
  // to "page?a=1#top" ends as "page?a=1&b=2#top".
  if (!hasQuery_) {
    base_ += u'?';
    hasQuery_ = true;
  } else if (base_.back() != u'?' && base_.back() != u'&') {
    base_ += u'&';
  }
  base_ += EscapeUrlComponent(name).Str();
  base_ += u'=';
  base_ += EscapeUrlComponent(value).Str();
  return *this;
}

CKVStringW CFormatUrl::GetUrl() const {
  return CKVStringW(base_ + fragment_);
}

void SetOpenUrlHook(OpenUrlHook hook) {
  std::lock_guard lock(gHookMutex);
  Hook() = std::move(hook);
}

BOOL OpenUrlWithDefBrowser(LPCWSTR url) {
  std::string u = url ? Util::Convert::Utf16ToUtf8(url) : std::string();
  // The URL may come from a message: only web pages are handed to the opener,
  // so that it cannot be made to open a local file or another program.
  if (!HasAllowedScheme(u)) return 0;
  {
    std::lock_guard lock(gHookMutex);
    // The hook runs with the lock held, so it must not itself set a hook or open a URL through
    // this function. Its answer is final: neither the log nor the opener is tried after it.
    if (Hook()) return Hook()(u) ? 1 : 0;
  }
  if (const char* logPath = std::getenv("GROUNDWORK_OPEN_URL_LOG"); logPath && *logPath) {
    FILE* f = std::fopen(logPath, "a");
    if (!f) return 0;
    std::fprintf(f, "%s\n", RedactSignInKey(u).c_str());
    std::fclose(f);
    return 1;
  }
  return SpawnUrlOpener(u);
}

// Hides the value up to the next & or #, and only where KEY is the whole parameter name:
// "?MONKEY=1" is left alone.
std::string RedactSignInKey(const std::string& url) {
  std::string out = url;
  for (std::size_t at = 0; (at = out.find("KEY=", at)) != std::string::npos;) {
    const bool parameter = at > 0 && (out[at - 1] == '?' || out[at - 1] == '&');
    const std::size_t value = at + 4;
    if (!parameter) {
      at = value;
      continue;
    }
    const std::size_t end = out.find_first_of("&#", value);
    out.replace(value, (end == std::string::npos ? out.size() : end) - value, "<redacted>");
    at = value;
  }
  return out;
}

BOOL SpawnUrlOpener(const std::string& utf8Url) {
  std::string u = utf8Url;
  // Checked here too, since this function can be called directly. The URL goes to the program as
  // one argument with no shell between, and a result of 1 means only that the opener was started.
  if (!HasAllowedScheme(u)) return 0;
  char program[] = "xdg-open";
  char* argv[] = {program, u.data(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  // Reaped on the side so that the opener leaves no zombie behind.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 1;
}
}  // namespace Util::UrlBase
