#include <zelvo/groundwork/CKVHttpDownload.h>

#include "Internal.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVLog.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/UrlBase.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace {

std::atomic<int> gActiveWorkers{0};

// libcurl, with its TLS and name-service stack, is opened at the first
// transfer rather than with this library: most processes of the platform never
// download. The headers give the functions' types; curl_easy_init is called
// as easy_init.
// clang-format off
#define GW_CURL_FUNCTIONS(F)                                                                                    \
  F(global_init) F(share_init) F(share_setopt) F(easy_init) F(easy_setopt) F(easy_perform) F(easy_getinfo)   \
  F(easy_cleanup) F(slist_append) F(slist_free_all)
// clang-format on

struct CurlFunctions {
#define GW_CURL_MEMBER(name) decltype(&curl_##name) name = nullptr;
  GW_CURL_FUNCTIONS(GW_CURL_MEMBER)
#undef GW_CURL_MEMBER
};

// The library's file; GROUNDWORK_CURL_LIBRARY names another (a machine
// without libcurl is shown by naming one that is not there).
std::string CurlFile() {
  const char* file = std::getenv("GROUNDWORK_CURL_LIBRARY");
  return file && *file ? file : "libcurl.so.4";
}

std::mutex gCurlMutex;
CurlFunctions gCurl;  // once loaded, kept (and the library open) for the process
bool gCurlLoaded = false;

// Said on the first failure only: every picture of a page may try.
void SayUnavailable(const std::string& reason) {
  static bool said = false;
  if (said) return;
  said = true;
  KVLogW(1, u"HTTP", u"CKVHttpDownload.cpp", __LINE__, u"Curl", u"HTTP is not available: %s", reason);
}

// libcurl's functions, opened and initialised by the first transfer that
// needs them (on its worker); null when the library or one of its functions is
// missing, and the next transfer tries again.
const CurlFunctions* Curl() {
  std::lock_guard<std::mutex> lock(gCurlMutex);
  if (gCurlLoaded) return &gCurl;
  const std::string file = CurlFile();
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    SayUnavailable(dlerror());
    return nullptr;
  }
  CurlFunctions found;
  const char* missing = nullptr;
#define GW_CURL_FIND(name)                                                              \
  if (!missing) {                                                                       \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, "curl_" #name)); \
    if (!found.name) missing = "curl_" #name;                                           \
  }
  GW_CURL_FUNCTIONS(GW_CURL_FIND)
#undef GW_CURL_FIND
  if (missing) {
    SayUnavailable(file + " has no " + missing);
    dlclose(library);
    return nullptr;
  }
  if (found.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    SayUnavailable(file + " did not initialise");
    return nullptr;  // left open: a library that ran its set-up is not unloaded
  }
  gCurl = found;
  gCurlLoaded = true;
  return &gCurl;
}

// The process's cookie store, shared by the transfers that ask for cookies.
std::mutex gCookieMutex;
void LockCookies(CURL*, curl_lock_data, curl_lock_access, void*) {
  gCookieMutex.lock();
}
void UnlockCookies(CURL*, curl_lock_data, void*) {
  gCookieMutex.unlock();
}
CURLSH* CookieShare(const CurlFunctions& curl) {
  static CURLSH* share = [&curl] {
    CURLSH* s = curl.share_init();
    curl.share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl.share_setopt(s, CURLSHOPT_LOCKFUNC, LockCookies);
    curl.share_setopt(s, CURLSHOPT_UNLOCKFUNC, UnlockCookies);
    return s;
  }();
  return share;
}

// One transfer's state, shared by the UI side and its worker.
struct Transfer {
  // Set on the UI thread before the worker starts; read-only afterwards.
  std::string url;
  std::vector<std::string> headers;
  std::string form;
  bool withCookie = false;
  DWORD time = 0;
  KVHttpLimits limits;
  int fd = -1;             // the worker writes here and closes it
  std::string partPath;    // where the body is written
  std::string targetPath;  // where it goes on success; empty: stays at partPath

  // The UI thread's view; touched only there.
  CKVHttpDownload* owner = nullptr;

  std::atomic<bool> cancelled{false};

  // Written by the worker, read after it posted.
  int result = KV_HTTP_OK;
  long status = 0;
  std::uint64_t received = 0;
  bool tooLarge = false;
  bool writeFailed = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (t->received + n > t->limits.maxBytes) {
    t->tooLarge = true;
    return 0;  // ends the transfer
  }
  if (!groundwork::WriteFully(t->fd, data, n)) {
    t->writeFailed = true;
    return 0;
  }
  t->received += n;
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancelled.load() ? 1 : 0;
}

int MapResult(CURLcode code, const Transfer& t) {
  if (t.cancelled.load() || code == CURLE_ABORTED_BY_CALLBACK) return KV_HTTP_E_CANCELLED;
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return KV_HTTP_E_TOO_LARGE;
  if (t.writeFailed) return KV_HTTP_E_FILE;
  switch (code) {
    case CURLE_OK:
      return (t.status >= 200 && t.status <= 299) ? KV_HTTP_OK : KV_HTTP_E_STATUS;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return KV_HTTP_E_REDIRECTS;
    case CURLE_WRITE_ERROR:
      return KV_HTTP_E_FILE;
    default:
      return KV_HTTP_E_NETWORK;
  }
}

void Perform(Transfer& t) {
  const CurlFunctions* api = Curl();
  if (!api) {
    t.result = KV_HTTP_E_NO_HTTP;
    return;
  }
  const CurlFunctions& c = *api;
  CURL* curl = c.easy_init();
  if (!curl) {
    t.result = KV_HTTP_E_NETWORK;
    return;
  }
  c.easy_setopt(curl, CURLOPT_URL, t.url.c_str());
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(t.limits.maxRedirects));
  c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.limits.connectTimeoutMs));
  c.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(t.limits.totalTimeoutMs));
  c.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limits.maxBytes));
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  c.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  c.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  c.easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  c.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_slist* headers = nullptr;
  for (const auto& h : t.headers) headers = c.slist_append(headers, h.c_str());
  if (headers) c.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (!t.form.empty()) c.easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, t.form.c_str());
  if (t.withCookie) {
    c.easy_setopt(curl, CURLOPT_SHARE, CookieShare(c));
    c.easy_setopt(curl, CURLOPT_COOKIEFILE, "");
  }
  if (t.time) {
    c.easy_setopt(curl, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
    c.easy_setopt(curl, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(t.time));
  }
  CURLcode code = c.easy_perform(curl);
  c.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  long unmet = 0;
  c.easy_getinfo(curl, CURLINFO_CONDITION_UNMET, &unmet);
  t.result = MapResult(code, t);
  if (t.result == KV_HTTP_OK && unmet) t.result = KV_HTTP_E_STATUS;  // not modified: no new file
  c.slist_free_all(headers);
  c.easy_cleanup(curl);
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? std::string(tmp) : std::string("/tmp");
}

bool MoveFile(const std::string& from, const std::string& to, bool replace) {
  struct stat st;
  if (!replace && ::stat(to.c_str(), &st) == 0) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Another file system: copy, then drop the original.
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = out >= 0;
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 || !groundwork::WriteFully(out, buf, static_cast<std::size_t>(n))) ok = false;
  }
  ::close(in);
  if (out >= 0) ::close(out);
  if (!ok) {
    ::unlink(to.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

struct CKVHttpDownload::Impl {
  CKVHttpDownloadSink* sink = nullptr;
  KVHttpLimits limits;
  std::vector<std::pair<std::string, std::string>> form;
  std::vector<std::string> headers;
  bool withCookie = false;

  std::shared_ptr<Transfer> current;
  CKVStringW url;
  long status = 0;
  std::string file;       // the finished download, not moved yet
  bool ownsFile = false;  // a temporary file of ours: deleted with the transfer

  void DropFile() {
    if (ownsFile && !file.empty()) ::unlink(file.c_str());
    file.clear();
    ownsFile = false;
  }

  // Abandons the transfer in flight: the worker stops at its next progress
  // call, and its delivery only cleans up.
  void Abandon() {
    if (!current) return;
    current->cancelled.store(true);
    current->owner = nullptr;
    current.reset();
  }
};

// On the UI loop, once per transfer.
struct KVHttpDelivery {
  static void Run(const std::shared_ptr<Transfer>& t) {
    CKVHttpDownload* owner = t->owner;
    if (!owner || t->cancelled.load()) {
      ::unlink(t->partPath.c_str());
      return;
    }
    owner->DeliverFinished(t.get());
  }
};

CKVHttpDownload::CKVHttpDownload() : impl_(std::make_unique<Impl>()) {}
CKVHttpDownload::CKVHttpDownload(CKVHttpDownloadSink* sink) : CKVHttpDownload() {
  impl_->sink = sink;
}

CKVHttpDownload::~CKVHttpDownload() {
  impl_->Abandon();
  impl_->DropFile();
}

void CKVHttpDownload::SetUIInterface(CKVHttpDownloadSink* sink) {
  impl_->sink = sink;
}
void CKVHttpDownload::SetLimits(const KVHttpLimits& limits) {
  impl_->limits = limits;
}
void CKVHttpDownload::ResetFormData() {
  impl_->form.clear();
}

void CKVHttpDownload::AddFormData(LPCWSTR name, LPCWSTR value) {
  impl_->form.emplace_back(Util::UrlBase::EscapeUrlComponent(name).ToUtf8(),
                           Util::UrlBase::EscapeUrlComponent(value).ToUtf8());
}

void CKVHttpDownload::ClearRequestHeader() {
  impl_->headers.clear();
}

void CKVHttpDownload::AddRequestHeader(LPCWSTR name, LPCWSTR value) {
  std::string n = name ? Util::Convert::Utf16ToUtf8(name) : std::string();
  std::string v = value ? Util::Convert::Utf16ToUtf8(value) : std::string();
  // A line break would start another header (or the body).
  if (n.empty() || n.find_first_of("\r\n:") != std::string::npos ||
      v.find_first_of("\r\n") != std::string::npos)
    return;
  impl_->headers.push_back(n + ": " + v);
}

void CKVHttpDownload::SetWithCookie(BOOL withCookie) {
  impl_->withCookie = withCookie != 0;
}

BOOL CKVHttpDownload::Download(LPCWSTR url, DWORD time, LPCWSTR targetFile, DWORD flag) {
  if (!url || impl_->current) return 0;
  std::string u = Util::Convert::Utf16ToUtf8(url);
  if (!groundwork::IsWebUrl(u)) return 0;
  auto t = std::make_shared<Transfer>();
  t->url = u;
  t->headers = impl_->headers;
  for (const auto& [n, v] : impl_->form) t->form += (t->form.empty() ? "" : "&") + n + "=" + v;
  t->withCookie = impl_->withCookie;
  t->time = time;
  t->limits = impl_->limits;
  std::string pattern;
  if (targetFile && *targetFile) {
    if (!FS::ResolvePath(targetFile, &t->targetPath)) return 0;
    pattern =
        t->targetPath + ".part-XXXXXX";  // beside the target, so that the final rename stays on one disk
  } else {
    pattern = TempFolder() + "/groundwork-download-XXXXXX";
  }
  t->fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (t->fd < 0) return 0;
  t->partPath = pattern;
  t->owner = this;

  impl_->DropFile();
  impl_->url = CKVStringW(url);
  impl_->status = 0;
  impl_->current = t;
  ++gActiveWorkers;
  std::thread([t] {
    Perform(*t);
    ::close(t->fd);
    KVRunLoop::Instance().Post([t] { KVHttpDelivery::Run(t); });
    --gActiveWorkers;
  }).detach();
  return 1;
}

void CKVHttpDownload::DeliverFinished(void* transfer) {
  auto* t = static_cast<Transfer*>(transfer);
  std::shared_ptr<Transfer> hold = impl_->current;  // keeps t alive through the sink's call
  impl_->current.reset();
  impl_->status = t->status;
  int result = t->result;
  if (result == KV_HTTP_OK) {
    if (t->targetPath.empty()) {
      impl_->file = t->partPath;
      impl_->ownsFile = true;
    } else if (MoveFile(t->partPath, t->targetPath, true)) {
      impl_->file = t->targetPath;
      impl_->ownsFile = false;
    } else {
      result = KV_HTTP_E_FILE;
    }
  }
  if (result != KV_HTTP_OK) ::unlink(t->partPath.c_str());
  if (impl_->sink) impl_->sink->OnDownloadFinished(this, result);  // may destroy this
}

BOOL CKVHttpDownload::MoveDownloadFile(LPCWSTR path, BOOL replace) {
  if (impl_->file.empty() || !path) return 0;
  std::string to;
  if (!FS::ResolvePath(path, &to)) return 0;
  if (to == impl_->file) return 1;
  if (!MoveFile(impl_->file, to, replace != 0)) return 0;
  impl_->file.clear();
  impl_->ownsFile = false;
  return 1;
}

void CKVHttpDownload::CancelDownload() {
  impl_->Abandon();
}

bool CKVHttpDownload::IsRunning() const {
  return impl_->current != nullptr;
}
CKVStringW CKVHttpDownload::GetUrl() const {
  return impl_->url;
}
long CKVHttpDownload::GetHttpStatus() const {
  return impl_->status;
}
std::string CKVHttpDownload::GetDownloadFilePath() const {
  return impl_->file;
}
int CKVHttpDownload::ActiveWorkerCount() {
  return gActiveWorkers.load();
}
