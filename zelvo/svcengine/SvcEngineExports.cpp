// "GetZelvoEngine": fills the entries the app calls; every other entry stays null.
#include <cstring>
#include <string>

#include <zelvo/libs/PlatformBlocks.h>

#include "ZelvoState.h"

namespace {

using ZelvoState::PlatformJournal;

DWORD AccountNumber() {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  const DWORD number = world ? world->AccountNumber() : 0;
  return PlatformJournal::Instance().Ask("AccountNumber", "AccountNumber").value_or(number);
}

// The key's size, always; the key itself only into a buffer that holds it all,
// so a caller that got the size wrong gets nothing half-written.
DWORD WebSignInKey(BYTE* buffer, DWORD size) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  const std::vector<std::uint8_t> key = world ? world->WebSignInKey() : std::vector<std::uint8_t>();
  PlatformJournal::Instance().Record("WebSignInKey size=" + std::to_string(size));
  const auto keySize = static_cast<DWORD>(key.size());
  if (buffer && size >= keySize && keySize > 0) std::memcpy(buffer, key.data(), keySize);
  return keySize;
}

DWORD CurrentTime() {
  return PlatformJournal::Instance().Ask("CurrentTime", "CurrentTime").value_or(ZelvoState::NowSeconds());
}

// The list's size, always; the list itself only into a buffer that holds it all.
DWORD WebHosts(char* buffer, DWORD size) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  std::string list;
  if (world) {
    for (const std::string& host : world->WebHosts()) list += host + "\n";
  }
  const auto needed = static_cast<DWORD>(list.size() + 1);
  if (buffer && size >= needed) std::memcpy(buffer, list.c_str(), needed);
  return needed;
}

static_assert(std::is_same_v<decltype(&AccountNumber), AccountNumberFunction>);
static_assert(std::is_same_v<decltype(&WebHosts), WebHostsFunction>);
static_assert(std::is_same_v<decltype(&WebSignInKey), WebSignInKeyFunction>);
static_assert(std::is_same_v<decltype(&CurrentTime), CurrentTimeFunction>);

}  // namespace

extern "C" __attribute__((visibility("default"))) void GetZelvoEngine(EngineBlock* block) {
  if (!block) return;
  std::memset(block, 0, sizeof *block);
  block->entries[EngineEntry::kAccountNumber] = reinterpret_cast<void*>(&AccountNumber);
  block->entries[EngineEntry::kWebSignInKey] = reinterpret_cast<void*>(&WebSignInKey);
  block->entries[EngineEntry::kCurrentTime] = reinterpret_cast<void*>(&CurrentTime);
  block->entries[EngineEntry::kWebHosts] = reinterpret_cast<void*>(&WebHosts);
}

static_assert(std::is_same_v<decltype(&GetZelvoEngine), GetZelvoEngineFunction>);
