/*
 * Carries data across the host and app boundary in both directions. A HostPacket is filled once
 * when made and then only read, while a HostCallObject is a buffer the app grows with Reserve,
 * fills, and sends through AppHost with Invoke or Post.
 */
#include "apphost/HostPackets.h"

#include <algorithm>

#include "apphost/AppHost.h"

HostPacket::HostPacket(PacketKind kind, DWORD callId, std::u16string name, std::vector<BYTE> buffer,
                       bool releasedByApp)
    : kind_(kind), callId_(callId), name_(std::move(name)), buffer_(std::move(buffer)), releasedByApp_(releasedByApp) {}

void HostPacket::GetName(WCHAR* buffer, DWORD capacity) {
  if (!buffer || capacity == 0) return;
  // One place is kept for the terminator, so a longer name is cut: capacity 4 takes three units of
  // "Startup".
  const std::size_t count = std::min<std::size_t>(name_.size(), capacity - 1);
  std::copy_n(name_.begin(), count, buffer);
  buffer[count] = u'\0';
}

void HostPacket::Release() {
  if (releasedByApp_) delete this;
}

HostCallObject::HostCallObject(AppHost& host, DWORD caller, const std::u16string& api)
    : host_(host), caller_(caller), api_(&api) {}

HostCallObject::HostCallObject(AppHost& host, DWORD caller, std::u16string&& api)
    : host_(host), caller_(caller), ownApi_(std::move(api)), api_(&ownApi_) {}

bool HostCallObject::Reserve(DWORD n) {
  // Never shrinks. Past 64 bytes the data moves to more_, so GetBuffer's earlier pointer goes
  // stale.
  if (n <= size_) return true;
  // Growing keeps what the buffer held, as a vector's resize would.
  if (n > few_.size()) {
    if (size_ <= few_.size()) more_.assign(few_.begin(), few_.begin() + size_);
    more_.resize(n);
  } else {
    std::fill(few_.begin() + size_, few_.begin() + n, BYTE{0});
  }
  size_ = n;
  return true;
}

IHostPacket* HostCallObject::Invoke(DWORD timeoutMs) { return host_.InvokeCall(*this); }

std::int32_t HostCallObject::Post() { return host_.PostCall(*this, wantResult_); }
