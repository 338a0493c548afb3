// "GetZelvoEngine": fills the entries the app calls; every other entry stays null.
#include <cstring>

#include "ZelvoState.h"
#include "host/PlatformBlocks.h"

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

static_assert(std::is_same_v<decltype(&AccountNumber), AccountNumberFunction>);
static_assert(std::is_same_v<decltype(&WebSignInKey), WebSignInKeyFunction>);
static_assert(std::is_same_v<decltype(&CurrentTime), CurrentTimeFunction>);

}  // namespace

extern "C" __attribute__((visibility("default"))) void GetZelvoEngine(EngineBlock* block) {
  if (!block) return;
  std::memset(block, 0, sizeof *block);
  block->entries[EngineEntry::kAccountNumber] = reinterpret_cast<void*>(&AccountNumber);
  block->entries[EngineEntry::kWebSignInKey] = reinterpret_cast<void*>(&WebSignInKey);
  block->entries[EngineEntry::kCurrentTime] = reinterpret_cast<void*>(&CurrentTime);
}

static_assert(std::is_same_v<decltype(&GetZelvoEngine), GetZelvoEngineFunction>);
