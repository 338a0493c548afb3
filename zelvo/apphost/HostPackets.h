// The host's packet objects: incoming packets for the app (results and events)
// and the call objects the app fills and sends.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <functional>
#include <string>
#include <vector>

#include <zelvo/host/IZelvoRpcPacket.h>
#include <zelvo/host/PacketLayout.h>

class AppHost;

// A result or event packet. Packets handed to OnResult stay the host's; a
// packet returned by Invoke belongs to the app until it calls Release.
class HostPacket final : public IHostPacket {
 public:
  HostPacket(PacketKind kind, DWORD callId, std::u16string name, std::vector<BYTE> buffer, bool releasedByApp);

  DWORD GetBufferSize() override { return static_cast<DWORD>(buffer_.size()); }
  BYTE* GetBuffer() override { return buffer_.data(); }
  DWORD GetCallId() override { return callId_; }
  void GetName(WCHAR* buffer, DWORD capacity) override;
  DWORD GetKind() override { return static_cast<DWORD>(kind_); }
  void ReservedSlot6() override {}
  void Release() override;

 private:
  PacketKind kind_;
  DWORD callId_;
  std::u16string name_;
  std::vector<BYTE> buffer_;
  bool releasedByApp_;
};

class HostCallObject final : public IHostCall {
 public:
  // `api` is the host's own copy of the name, kept as long as the host.
  HostCallObject(AppHost& host, DWORD caller, const std::u16string& api);
  // With a name of its own.
  HostCallObject(AppHost& host, DWORD caller, std::u16string&& api);
  HostCallObject(const HostCallObject&) = delete;
  HostCallObject& operator=(const HostCallObject&) = delete;

  DWORD GetBufferSize() override { return size_; }
  BYTE* GetBuffer() override { return size_ <= few_.size() ? few_.data() : more_.data(); }
  bool Reserve(DWORD n) override;
  IHostPacket* Invoke(DWORD timeoutMs) override;
  void ReservedSlot5() override {}
  std::int32_t Post() override;
  void SetWantResult(bool want) override { wantResult_ = want; }
  void Release() override { delete this; }

  DWORD Caller() const { return caller_; }
  const std::u16string& Api() const { return *api_; }
  std::span<const BYTE> Buffer() const { return {size_ <= few_.size() ? few_.data() : more_.data(), size_}; }

 private:
  AppHost& host_;
  DWORD caller_;
  std::u16string ownApi_;
  const std::u16string* api_;  // the host's copy, or ownApi_
  // The arguments: most calls' fit in the object itself.
  DWORD size_ = 0;
  std::array<BYTE, 64> few_{};
  std::vector<BYTE> more_;
  bool wantResult_ = false;
};
