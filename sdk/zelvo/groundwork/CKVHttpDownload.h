// HTTP(S) download over libcurl, which the first transfer opens. A transfer
// runs on a worker thread; its end is told to the sink on the UI run loop.
// Create, use and destroy a transfer on the UI thread.
//
// Bounded: connect and total time-outs, a size cap, a redirect limit, and only
// the http and https schemes (also for redirects). With no target file the
// body goes to a temporary file of the transfer's own, which MoveDownloadFile
// moves and the transfer's destruction deletes when it was not moved.
// After CancelDownload, or destruction in flight, no callback for that
// transfer ever comes.
#pragma once

#include <cstdint>
#include <memory>

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

class CKVHttpDownload;

// Result codes of a finished transfer; each failure has its own.
enum KVHttpResult : int {
  KV_HTTP_OK = 0,
  KV_HTTP_E_STATUS = 1,     // a status outside 200-299, or nothing newer than the asked time
  KV_HTTP_E_NETWORK = 2,    // connect, resolve, protocol or time-out error
  KV_HTTP_E_TOO_LARGE = 3,  // the body passed the size cap
  KV_HTTP_E_CANCELLED = 4,  // CancelDownload; never delivered to a sink
  KV_HTTP_E_FILE = 5,       // the target or temporary file could not be written
  KV_HTTP_E_REDIRECTS = 6,  // more redirects than allowed, or to another scheme
  KV_HTTP_E_NO_HTTP = 7,    // libcurl, opened at the first transfer, is not there (or not usable)
};

// Slot order is fixed: destructor, four hooks not called by this library,
// the end of a transfer, two more hooks not called.
class CKVHttpDownloadSink {
 public:
  virtual ~CKVHttpDownloadSink() = default;
  virtual void OnDownloadBegin(CKVHttpDownload*) {}
  virtual void OnDownloadHeader(CKVHttpDownload*) {}
  virtual void OnDownloadProgress(CKVHttpDownload*, std::uint64_t /*received*/, std::uint64_t /*total*/) {}
  virtual void OnDownloadData(CKVHttpDownload*, const void* /*data*/, std::uint64_t /*length*/) {}
  // On the UI loop; result is a KVHttpResult. The sink may destroy the
  // transfer from here.
  virtual void OnDownloadFinished(CKVHttpDownload* transfer, int result) = 0;
  virtual void OnDownloadRedirect(CKVHttpDownload*) {}
  virtual void OnDownloadReserved(CKVHttpDownload*) {}
};

struct KVHttpLimits {
  DWORD connectTimeoutMs = 15000;
  DWORD totalTimeoutMs = 120000;
  std::uint64_t maxBytes = 32u * 1024 * 1024;
  DWORD maxRedirects = 5;
};

class GW_API CKVHttpDownload {
 public:
  CKVHttpDownload();
  explicit CKVHttpDownload(CKVHttpDownloadSink* sink);
  // Safe in flight: the transfer is abandoned silently.
  ~CKVHttpDownload();
  CKVHttpDownload(const CKVHttpDownload&) = delete;
  CKVHttpDownload& operator=(const CKVHttpDownload&) = delete;

  void SetUIInterface(CKVHttpDownloadSink* sink);
  void SetLimits(const KVHttpLimits& limits);

  // Form fields, sent as an urlencoded POST body when any are set.
  void ResetFormData();
  void AddFormData(LPCWSTR name, LPCWSTR value);
  void ClearRequestHeader();
  void AddRequestHeader(LPCWSTR name, LPCWSTR value);
  // Nonzero: use the process's cookie store (kept in memory for the process).
  void SetWithCookie(BOOL withCookie);

  // Starts a transfer. time: when nonzero, only a version newer than these
  // seconds since 1970 is wanted (If-Modified-Since). targetFile: a
  // file-system path, or null/empty for a temporary file. flag: reserved, 0.
  // Nonzero when started; 0 for a URL that is not http(s), a transfer already
  // in flight, or a target that does not resolve.
  BOOL Download(LPCWSTR url, DWORD time, LPCWSTR targetFile, DWORD flag);

  // After success: moves the downloaded file to path (a file-system path);
  // replace allows overwriting. False when there is no file or it cannot move.
  BOOL MoveDownloadFile(LPCWSTR path, BOOL replace);

  // Stops the transfer in flight; no callback comes for it.
  void CancelDownload();

  bool IsRunning() const;
  CKVStringW GetUrl() const;
  // The HTTP status of the last finished transfer (0 when none came).
  long GetHttpStatus() const;
  // Native path of the downloaded file (empty before success or after a move).
  std::string GetDownloadFilePath() const;

  // Worker threads of all transfers still running (abandoned ones included).
  static int ActiveWorkerCount();

 private:
  friend struct KVHttpDelivery;
  void DeliverFinished(void* transfer);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
