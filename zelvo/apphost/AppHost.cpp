/*
 * Stands in for the platform: it creates call objects for the app, journals what they send and
 * answers them from pluggable responders. A call made by CreateCall comes back through PostCall or
 * InvokeCall, and both take their reply from Answer. InvokeCall returns the packet at once, while
 * PostCall hands it to Later, which uses the poster if one is set and otherwise a queue that
 * RunPending empties. Events and results reach the app through the delivery function, so until
 * SetDelivery is called they go nowhere and the send methods return false.
 */
#include "apphost/AppHost.h"

#include <memory>

#include <zelvo/groundwork/UtilConvert.h>

AppHost::AppHost() = default;

// The tables go with the host; whatever handlers remain are destroyed with them.
AppHost::~AppHost() = default;

// The returned pointers stay valid as the set grows, because an unordered_set does not move its
// elements when it rehashes. Null comes back only for a new name once 256 are kept; names already
// known are still found.
const std::u16string* AppHost::ApiName(std::u16string_view api) {
  // The app calls a few names hundreds of times an open; each call holds the
  // host's copy instead of making its own. Past a bound the host keeps no more,
  // so that an app making up names cannot grow it.
  if (lastApiName_ && *lastApiName_ == api) return lastApiName_;
  auto known = apiNames_.find(api);
  if (known == apiNames_.end()) {
    if (apiNames_.size() >= kApiNamesKept) return nullptr;
    known = apiNames_.emplace(api).first;
  }
  lastApiName_ = &*known;
  return lastApiName_;
}

// A null name is treated as an empty one. The name is looked up before the failure check, so a
// name set to fail also takes one of the kept places.
IHostCall* AppHost::CreateCall(DWORD callerAppId, const WCHAR* apiName) {
  const std::u16string_view name = apiName ? std::u16string_view(apiName) : std::u16string_view();
  const std::u16string* kept = ApiName(name);
  if (!failCreateCall_.empty() && failCreateCall_.count(std::u16string(name))) {
    journal_.Add("fail-create " + Util::Convert::Utf16ToUtf8(name) + " caller=" + std::to_string(callerAppId));
    return nullptr;
  }
  if (!kept) return new HostCallObject(*this, callerAppId, std::u16string(name));
  return new HostCallObject(*this, callerAppId, *kept);
}

void AppHost::NotifyAppExit(DWORD appId) {
  journal_.Add("notify NotifyAppExit app=" + std::to_string(appId));
  // Set before the callback runs, so that the callback already sees the exit in ExitNotified.
  exitNotified_ = appId;
  if (onAppExit_) onAppExit_(appId);
}

int AppHost::RunPending() {
  int ran = 0;
  while (!pending_.empty()) {
    // Taken off the queue before it runs, because the work may queue more or call RunPending
    // itself and must not be run twice.
    std::function<void()> work = std::move(pending_.front());
    pending_.pop_front();
    work();
    ++ran;
  }
  return ran;
}

void AppHost::SetResponder(const std::u16string& api, HostResponder responder) {
  responders_[api] = std::move(responder);
}

void AppHost::SetAnswer(const std::u16string& api, HostAnswer answer) {
  // The responder returns a copy each time, so TakeBytes can empty one call's answer without
  // spoiling the next.
  responders_[api] = [answer](const HostCallInfo&) { return answer; };
}

void AppHost::FailCreateCall(const std::u16string& api, bool fail) {
  if (fail) {
    failCreateCall_.insert(api);
  } else {
    failCreateCall_.erase(api);
  }
}

void AppHost::FailPost(const std::u16string& api, bool fail) {
  if (fail) {
    failPost_.insert(api);
  } else {
    failPost_.erase(api);
  }
}

bool AppHost::SendEvent(const std::u16string& name, std::vector<PacketField> fields) {
  std::vector<BYTE> bytes = packet_layout::Encode(fields);
  journal_.AddDecoded("event " + Util::Convert::Utf16ToUtf8(name), name, bytes.data(), static_cast<DWORD>(bytes.size()));
  // The packet lives on the stack, so the receiver may use it only until deliver_ returns.
  HostPacket packet(PacketKind::Event, 0, name, std::move(bytes), false);
  return deliver_ && deliver_(&packet);
}

bool AppHost::SendResult(PacketKind kind, DWORD callId, std::vector<PacketField> fields) {
  return SendResultBytes(kind, callId, packet_layout::Encode(fields));
}

bool AppHost::SendResultBytes(PacketKind kind, DWORD callId, std::vector<BYTE> bytes) {
  HostPacket packet(kind, callId, u"", std::move(bytes), false);
  return deliver_ && deliver_(&packet);
}

// A post set to fail returns -1, uses up no call id and never reaches a responder.
std::int32_t AppHost::PostCall(const HostCallObject& call, bool wantResult) {
  if (!failPost_.empty() && failPost_.count(call.Api())) {
    journal_.Add("fail-post " + Util::Convert::Utf16ToUtf8(call.Api()) + " caller=" + std::to_string(call.Caller()));
    return -1;
  }
  Record(wantResult ? "post+result" : "post", call);
  // The id is taken before the responder runs, so a call posted from inside the responder gets a
  // later one.
  const std::int32_t id = nextCallId_++;
  // Posted calls are answered too (the answer may have effects); only a call
  // that wants its result gets a packet back, on a later turn.
  HostAnswer answer = Answer({call.Api(), call.Caller(), call.Buffer()});
  if (wantResult && answer.kind != HostAnswer::Kind::NoAnswer) {
    std::weak_ptr<bool> alive = alive_;
    // The answer's bytes are fixed now and only the delivery waits. The weak pointer expires with
    // the host, so work that outlives it does nothing.
    Later([this, alive, id, bytes = answer.TakeBytes()]() mutable {
      if (alive.lock()) SendResultBytes(PacketKind::Result, static_cast<DWORD>(id), std::move(bytes));
    });
  }
  return id;
}

// Answers within the call itself, so the packet needs no call id and carries 0. It is allocated
// with new, unlike the stack packets of the send methods.
IHostPacket* AppHost::InvokeCall(const HostCallObject& call) {
  Record("wait", call);
  HostAnswer answer = Answer({call.Api(), call.Caller(), call.Buffer()});
  if (answer.kind == HostAnswer::Kind::NoAnswer) return nullptr;
  return new HostPacket(PacketKind::Result, 0, u"", answer.TakeBytes(), true);
}

// A responder set for the API comes first; only without one is the default asked.
HostAnswer AppHost::Answer(const HostCallInfo& info) {
  auto it = responders_.find(info.api);
  if (it != responders_.end()) return it->second(info);
  return DefaultAnswer(info);
}

HostAnswer AppHost::DefaultAnswer(const HostCallInfo& info) {
  return defaultResponder_ ? defaultResponder_(info) : HostAnswer::Empty();
}

void AppHost::Record(const char* style, const HostCallObject& call) {
  journal_.AddCall(style, call.Api(), call.Caller(), call.Buffer().data(), static_cast<DWORD>(call.Buffer().size()));
}

void AppHost::Later(std::function<void()> work) {
  // Work given to the poster never enters pending_, so RunPending neither runs nor counts it.
  if (post_) {
    post_(std::move(work));
  } else {
    pending_.push_back(std::move(work));
  }
}
