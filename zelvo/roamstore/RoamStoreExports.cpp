// DLW_stGetRoamNumber: the world's roaming number, or the journal's answer.
#include <string>

#include <zelvo/libs/LinkedPlatformApi.h>

#include "ZelvoState.h"

namespace {

// A user who never chose how dynamic messages are shielded has none shielded;
// 0 there would hide every app's messages.
DWORD DefaultRoamNumber(DWORD key) {
  return key == kRoamNumberDynamicShield ? 1 : 0;
}

}  // namespace

DWORD DLW_stGetRoamNumber(DWORD key) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  const std::optional<std::uint32_t> stored = world ? world->RoamNumber(key) : std::nullopt;
  return ZelvoState::PlatformJournal::Instance()
      .Ask("DLW_stGetRoamNumber", "DLW_stGetRoamNumber key=" + std::to_string(key))
      .value_or(stored.value_or(DefaultRoamNumber(key)));
}
