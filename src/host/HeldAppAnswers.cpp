#include "host/HeldAppAnswers.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>

namespace HeldAppAnswers {
namespace {

// By app: each key asked of it and the answer (a row asks a handful of keys).
using Answers = std::vector<std::pair<std::u16string, std::u16string>>;

struct Held {
  std::uint64_t turn = 0;
  IAppHost* host = nullptr;
  DWORD caller = 0;
  std::unordered_map<DWORD, Answers> apps;
};

// UI thread only, as every host call.
Held& Current(IAppHost* host, DWORD caller) {
  static Held held;
  const std::uint64_t turn = KVRunLoop::Instance().TurnNumber();
  if (held.turn != turn || held.host != host || held.caller != caller) {
    held.apps.clear();
    held.turn = turn;
    held.host = host;
    held.caller = caller;
  }
  return held;
}

}  // namespace

std::optional<std::u16string> Find(IAppHost* host, DWORD caller, DWORD appId, std::u16string_view key) {
  Held& held = Current(host, caller);
  auto app = held.apps.find(appId);
  if (app == held.apps.end()) return std::nullopt;
  for (const auto& [asked, answer] : app->second)
    if (asked == key) return answer;
  return std::nullopt;
}

void Hold(IAppHost* host, DWORD caller, DWORD appId, std::u16string_view key, const std::u16string& answer) {
  Answers& answers = Current(host, caller).apps[appId];
  for (auto& [asked, held] : answers) {
    if (asked == key) {
      held = answer;
      return;
    }
  }
  answers.emplace_back(key, answer);
}

void Forget() {
  Current(nullptr, 0).apps.clear();
}

}  // namespace HeldAppAnswers
