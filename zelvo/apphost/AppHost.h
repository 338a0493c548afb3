// The platform host's side of a hosted app: the IAppHost the app is given, its
// event and callback tables, the call journal, and pluggable answers for every
// named call. Results of posted calls reach the app on a later turn of the
// host's loop, never inside Post.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <zelvo/host/IAppHost.h>
#include <zelvo/host/PacketLayout.h>

#include "apphost/CallJournal.h"
#include "apphost/HostPackets.h"

// One call as the host received it, for as long as it is being answered.
struct HostCallInfo {
  const std::u16string& api;
  DWORD caller = 0;
  std::span<const BYTE> buffer;
};

// What the host answers a call with.
struct HostAnswer {
  enum class Kind {
    Fields,       // a result packet holding `fields`
    NoAnswer,     // Invoke returns null; a posted call gets no result
    EmptyPacket,  // a result packet without fields
    RawBytes,     // a result packet of exactly `raw`, however it is laid out
  };
  Kind kind = Kind::EmptyPacket;
  std::vector<PacketField> fields;
  std::vector<BYTE> raw;

  static HostAnswer With(std::vector<PacketField> fields) { return {Kind::Fields, std::move(fields), {}}; }
  static HostAnswer None() { return {Kind::NoAnswer, {}, {}}; }
  static HostAnswer Empty() { return {Kind::EmptyPacket, {}, {}}; }
  static HostAnswer Raw(std::vector<BYTE> bytes) { return {Kind::RawBytes, {}, std::move(bytes)}; }

  // The packet's buffer.
  std::vector<BYTE> Bytes() const { return kind == Kind::RawBytes ? raw : packet_layout::Encode(fields); }
  // The same, taking `raw` rather than copying it.
  std::vector<BYTE> TakeBytes() { return kind == Kind::RawBytes ? std::move(raw) : packet_layout::Encode(fields); }
};

using HostResponder = std::function<HostAnswer(const HostCallInfo&)>;

class AppHost final : public IAppHost {
 public:
  AppHost();
  ~AppHost() override;

  // IAppHost
  IHostCall* CreateCall(DWORD callerAppId, const WCHAR* apiName) override;
  void ReservedSlot2() override {}
  void ReservedSlot3() override {}
  void ReservedSlot4() override {}
  void NotifyAppExit(DWORD appId) override;
  HostEventTable* EventTable() override { return &eventTable_; }
  HostCallbackTable* CallbackTable() override { return &callbackTable_; }
  HostCallbackTable* CallbackTable2() override { return &callbackTable2_; }

  // Where incoming packets go: the app's OnResult.
  void SetDelivery(std::function<bool(IHostPacket*)> deliver) { deliver_ = std::move(deliver); }
  // How work is put on a later turn of the host's loop. Without one, the host
  // queues it until RunPending.
  void SetPoster(std::function<void(std::function<void()>)> post) { post_ = std::move(post); }
  // Runs what is queued, including what the queued work queues; returns how many ran.
  int RunPending();

  // Answers: per API name, else the default (an empty result packet).
  void SetResponder(const std::u16string& api, HostResponder responder);
  void SetAnswer(const std::u16string& api, HostAnswer answer);
  // Back to the default responder for that API.
  void ClearResponder(const std::u16string& api) { responders_.erase(api); }
  void SetDefaultResponder(HostResponder responder) { defaultResponder_ = std::move(responder); }
  // What the default responder answers (for a responder that handles some
  // calls of an API and leaves the others as they were).
  HostAnswer DefaultAnswer(const HostCallInfo& info);
  void FailCreateCall(const std::u16string& api, bool fail = true);
  void FailPost(const std::u16string& api, bool fail = true);

  // Sends an event packet (kind 4) to the app now.
  bool SendEvent(const std::u16string& name, std::vector<PacketField> fields);
  // Sends a result packet of `kind` for `callId` to the app now.
  bool SendResult(PacketKind kind, DWORD callId, std::vector<PacketField> fields);
  // The same with a buffer of exactly these bytes.
  bool SendResultBytes(PacketKind kind, DWORD callId, std::vector<BYTE> bytes);

  // How many call names the host keeps one copy of; calls of further names hold their own.
  static constexpr std::size_t kApiNamesKept = 256;

  CallJournal& Journal() { return journal_; }
  std::optional<DWORD> ExitNotified() const { return exitNotified_; }
  void SetOnAppExit(std::function<void(DWORD)> onExit) { onAppExit_ = std::move(onExit); }

  // Called by the call objects.
  std::int32_t PostCall(const HostCallObject& call, bool wantResult);
  IHostPacket* InvokeCall(const HostCallObject& call);

 private:
  HostAnswer Answer(const HostCallInfo& info);
  void Record(const char* style, const HostCallObject& call);
  void Later(std::function<void()> work);
  // The host's one copy of a call's name, kept as long as the host; null when
  // it keeps as many names as it may.
  const std::u16string* ApiName(std::u16string_view api);

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
  };

  HostEventTable eventTable_;
  HostCallbackTable callbackTable_;
  HostCallbackTable callbackTable2_;
  CallJournal journal_;
  // The names of the calls made: every call of the same name holds the same one.
  std::unordered_set<std::u16string, NameHash, std::equal_to<>> apiNames_;
  const std::u16string* lastApiName_ = nullptr;  // calls of one name come in runs
  std::map<std::u16string, HostResponder> responders_;
  HostResponder defaultResponder_;
  std::set<std::u16string> failCreateCall_;
  std::set<std::u16string> failPost_;
  std::function<bool(IHostPacket*)> deliver_;
  std::function<void(std::function<void()>)> post_;
  std::deque<std::function<void()>> pending_;
  std::optional<DWORD> exitNotified_;
  std::function<void(DWORD)> onAppExit_;
  std::int32_t nextCallId_ = 1;
  // Work put on the loop checks this before it touches the host.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
