#include "platform/CKVHttpDownload.h"

struct CKVHttpDownload::Impl {
  CKVHttpDownloadSink* sink = nullptr;
};

CKVHttpDownload::CKVHttpDownload() : impl_(std::make_unique<Impl>()) {}
CKVHttpDownload::CKVHttpDownload(CKVHttpDownloadSink* sink) : CKVHttpDownload() {
  impl_->sink = sink;
}
CKVHttpDownload::~CKVHttpDownload() = default;
void CKVHttpDownload::SetUIInterface(CKVHttpDownloadSink* sink) {
  impl_->sink = sink;
}
void CKVHttpDownload::SetLimits(const KVHttpLimits&) {}
void CKVHttpDownload::ResetFormData() {}
void CKVHttpDownload::AddFormData(LPCWSTR, LPCWSTR) {}
void CKVHttpDownload::ClearRequestHeader() {}
void CKVHttpDownload::AddRequestHeader(LPCWSTR, LPCWSTR) {}
void CKVHttpDownload::SetWithCookie(BOOL) {}
BOOL CKVHttpDownload::Download(LPCWSTR, DWORD, LPCWSTR, DWORD) {
  return 0;
}
BOOL CKVHttpDownload::MoveDownloadFile(LPCWSTR, BOOL) {
  return 0;
}
void CKVHttpDownload::CancelDownload() {}
bool CKVHttpDownload::IsRunning() const {
  return false;
}
CKVStringW CKVHttpDownload::GetUrl() const {
  return CKVStringW();
}
long CKVHttpDownload::GetHttpStatus() const {
  return 0;
}
std::string CKVHttpDownload::GetDownloadFilePath() const {
  return std::string();
}
