#include "host/HeldAppAnswers.h"

#include <cstdint>
#include <map>
#include <tuple>

#include <zelvo/groundwork/KVRunLoop.h>

namespace HeldAppAnswers {
namespace {

using Key = std::tuple<DWORD, std::u16string>;

struct Held {
  std::uint64_t turn = 0;
  IAppHost* host = nullptr;
  DWORD caller = 0;
  std::map<Key, std::u16string> answers;
};

// UI thread only, as every host call.
Held& Current(IAppHost* host, DWORD caller) {
  static Held held;
  const std::uint64_t turn = KVRunLoop::Instance().TurnNumber();
  if (held.turn != turn || held.host != host || held.caller != caller) {
    held.answers.clear();
    held.turn = turn;
    held.host = host;
    held.caller = caller;
  }
  return held;
}

}  // namespace

std::optional<std::u16string> Find(IAppHost* host, DWORD caller, DWORD appId, const std::u16string& key) {
  Held& held = Current(host, caller);
  auto found = held.answers.find(Key{appId, key});
  if (found == held.answers.end()) return std::nullopt;
  return found->second;
}

void Hold(IAppHost* host, DWORD caller, DWORD appId, const std::u16string& key, const std::u16string& answer) {
  Current(host, caller).answers.insert_or_assign(Key{appId, key}, answer);
}

void Forget() {
  Current(nullptr, 0).answers.clear();
}

}  // namespace HeldAppAnswers
