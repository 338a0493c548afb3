// The packet interfaces shared with the platform host. Declaration order is the
// host's slot order; slot 0 is the virtual destructor. Every packet object the
// app touches is made and owned by the host.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

class IHostPacket;

class IZelvoRpcPacket {
 public:
  virtual ~IZelvoRpcPacket() = default;
  // Bytes available at GetBuffer().
  virtual DWORD GetBufferSize() = 0;
  virtual BYTE* GetBuffer() = 0;
};

class ZelvoHeapPacket : public IZelvoRpcPacket {
 public:
  // Leaves at least n bytes at GetBuffer(), growing the buffer, or returns false.
  virtual bool Reserve(DWORD n) = 0;
};

// An outgoing call, made by IAppHost::CreateCall.
class IHostCall : public ZelvoHeapPacket {
 public:
  // The result packet, or null on failure or time-out; the caller releases it.
  virtual IHostPacket* Invoke(DWORD timeoutMs) = 0;
  virtual void ReservedSlot5() = 0;
  // The call id, or -1 on failure; does not wait.
  virtual std::int32_t Post() = 0;
  // Set before Post when a result callback will be stored under the call id.
  virtual void SetWantResult(bool want) = 0;
  virtual void Release() = 0;
};

// An incoming packet: a result (kinds 1 and 2) or an event (kind 4).
class IHostPacket : public IZelvoRpcPacket {
 public:
  virtual DWORD GetCallId() = 0;
  // Writes the NUL-terminated event name, at most `capacity` characters with it.
  virtual void GetName(WCHAR* buffer, DWORD capacity) = 0;
  virtual DWORD GetKind() = 0;
  virtual void ReservedSlot6() = 0;
  // Only for packets returned by Invoke; packets given to OnResult stay the host's.
  virtual void Release() = 0;
};

enum class PacketKind : DWORD {
  Result = 1,
  Result2 = 2,
  Event = 4,
};
