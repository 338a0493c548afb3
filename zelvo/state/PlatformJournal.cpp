/*
 * Keeps the journal of platform calls with its preset answers, and beside it the process's launch
 * hook and a clock that can be set. Ask records a line and then lets the responder registered for
 * that call answer; Record stores the line and passes it to the sink. The journal, the hook and
 * the clock each have their own mutex. Sinks, responders and hooks are copied under the lock and
 * called after its release, so they may call back in here.
 */
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include <zelvo/groundwork/KVRunLoop.h>

#include "ZelvoState.h"

namespace ZelvoState {

struct PlatformJournal::Impl {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
  JournalSink sink;
  // std::less<> lets find take a string_view without building a string.
  std::map<std::string, PlatformResponder, std::less<>> responders;
};

PlatformJournal& PlatformJournal::Instance() {
  static PlatformJournal journal;
  return journal;
}

PlatformJournal::PlatformJournal() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as deleting it requires.
PlatformJournal::~PlatformJournal() = default;

std::optional<std::uint32_t> PlatformJournal::Ask(std::string_view call, std::string line) {
  PlatformResponder responder;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->responders.find(call);
    if (it != impl_->responders.end()) responder = it->second;
  }
  // Recorded before the responder runs, so the line is there even when nothing answers. It is
  // passed as a copy because the responder still needs it.
  Record(line);
  if (!responder) return std::nullopt;
  return responder(line);
}

void PlatformJournal::Record(std::string line) {
  // With the lock released, two threads may reach the sink in another order than their lines were
  // stored, and a sink just replaced may get one more line. A sink that records on every line
  // would call itself without end.
  JournalSink sink;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.push_back(line);
    sink = impl_->sink;
  }
  // Outside the lock: the sink may read the journal.
  if (sink) sink(line);
}

std::vector<std::string> PlatformJournal::Lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

void PlatformJournal::Clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->lines.clear();
}

void PlatformJournal::SetSink(JournalSink sink) {
  std::lock_guard lock(impl_->mutex);
  impl_->sink = std::move(sink);
}

void PlatformJournal::SetAnswer(std::string_view call, std::uint32_t answer) {
  SetResponder(call, [answer](const std::string&) { return std::optional<std::uint32_t>(answer); });
}

void PlatformJournal::SetResponder(std::string_view call, PlatformResponder responder) {
  std::lock_guard lock(impl_->mutex);
  // An empty responder removes the entry, so Ask gives nothing for that call again.
  if (responder) {
    impl_->responders.insert_or_assign(std::string(call), std::move(responder));
  } else if (auto it = impl_->responders.find(call); it != impl_->responders.end()) {
    impl_->responders.erase(it);
  }
}

void PlatformJournal::ClearAnswers() {
  std::lock_guard lock(impl_->mutex);
  impl_->responders.clear();
}

std::string JournalQuote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up pass through unchanged and UTF-8 text stays whole. A
    // newline becomes \x0a, which keeps the entry on one line.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

// ---- the launch hook ----

namespace {
std::mutex launchMutex;
LaunchHook launchHook;
}  // namespace

void SetLaunchHook(LaunchHook hook) {
  std::lock_guard lock(launchMutex);
  launchHook = std::move(hook);
}

void NotifyLaunch(std::uint32_t appId, const std::u16string& launchText) {
  LaunchHook hook;
  {
    std::lock_guard lock(launchMutex);
    hook = launchHook;
  }
  if (hook) hook(appId, launchText);
}

// ---- the platform clock ----

namespace {
struct Epoch {
  std::uint32_t seconds;
  std::int64_t loopMs;  // the run loop's time when it was set
};
std::mutex clockMutex;
std::optional<Epoch> epoch;
}  // namespace

std::uint32_t NowSeconds() {
  std::optional<Epoch> from;
  {
    std::lock_guard lock(clockMutex);
    from = epoch;
  }
  // With no epoch set this is the system's time.
  if (!from) return static_cast<std::uint32_t>(std::time(nullptr));
  // Whole seconds of loop time are added: set to 1000 at loop time 5000 ms, the clock reads 1002
  // at 7999 ms. A loop time before the start adds nothing.
  const std::int64_t elapsedMs = KVRunLoop::Instance().NowMs() - from->loopMs;
  return static_cast<std::uint32_t>(from->seconds + (elapsedMs > 0 ? elapsedMs / 1000 : 0));
}

void SetClockEpoch(std::uint32_t secondsSince1970) {
  const std::int64_t nowMs = KVRunLoop::Instance().NowMs();
  std::lock_guard lock(clockMutex);
  epoch = Epoch{secondsSince1970, nowMs};
}

void ClearClockEpoch() {
  std::lock_guard lock(clockMutex);
  epoch.reset();
}

}  // namespace ZelvoState
