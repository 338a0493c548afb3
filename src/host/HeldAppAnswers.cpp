#include "host/HeldAppAnswers.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <zelvo/groundwork/KVRunLoop.h>

namespace HeldAppAnswers {
namespace {

// One key asked of an app and its answer, both in the turn's texts.
struct Entry {
  std::uint32_t keyAt, keyLength;
  std::uint32_t answerAt, answerLength;
  std::uint32_t earlier;  // the app's entry before this one, or kNone
};
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The texts of a turn go one after another in one block, which keeps its
// room from turn to turn: a page's rows ask hundreds of details a turn, and
// each would otherwise hold two blocks of its own.
struct Held {
  std::uint64_t turn = 0;
  IAppHost* host = nullptr;
  DWORD caller = 0;
  std::u16string texts;
  std::vector<Entry> entries;
  std::unordered_map<DWORD, std::uint32_t> newest;  // by app: its newest entry

  std::u16string_view Text(std::uint32_t at, std::uint32_t length) const {
    return std::u16string_view(texts).substr(at, length);
  }
  Entry* Find(DWORD appId, std::u16string_view key) {
    auto app = newest.find(appId);
    for (std::uint32_t i = app == newest.end() ? kNone : app->second; i != kNone; i = entries[i].earlier)
      if (Text(entries[i].keyAt, entries[i].keyLength) == key) return &entries[i];
    return nullptr;
  }
  std::uint32_t Append(std::u16string_view text) {
    const auto at = static_cast<std::uint32_t>(texts.size());
    texts.append(text);
    return at;
  }
  void Clear() {
    texts.clear();
    entries.clear();
    newest.clear();
  }
};

// UI thread only, as every host call.
Held& Current(IAppHost* host, DWORD caller) {
  static Held held;
  const std::uint64_t turn = KVRunLoop::Instance().TurnNumber();
  if (held.turn != turn || held.host != host || held.caller != caller) {
    held.Clear();
    held.turn = turn;
    held.host = host;
    held.caller = caller;
  }
  return held;
}

}  // namespace

std::optional<std::u16string> Find(IAppHost* host, DWORD caller, DWORD appId, std::u16string_view key) {
  Held& held = Current(host, caller);
  const Entry* entry = held.Find(appId, key);
  if (!entry) return std::nullopt;
  return std::u16string(held.Text(entry->answerAt, entry->answerLength));
}

void Hold(IAppHost* host, DWORD caller, DWORD appId, std::u16string_view key, const std::u16string& answer) {
  Held& held = Current(host, caller);
  // A newer answer for the same key goes first, so it is the one found.
  const auto app = held.newest.try_emplace(appId, kNone).first;
  const std::uint32_t keyAt = held.Append(key);
  const std::uint32_t answerAt = held.Append(answer);
  held.entries.push_back({keyAt, static_cast<std::uint32_t>(key.size()), answerAt,
                          static_cast<std::uint32_t>(answer.size()), app->second});
  app->second = static_cast<std::uint32_t>(held.entries.size() - 1);
}

void Forget() {
  Current(nullptr, 0).Clear();
}

}  // namespace HeldAppAnswers
