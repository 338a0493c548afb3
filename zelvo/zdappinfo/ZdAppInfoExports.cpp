// ZVCheckAppInstalled: the world's installed flag, or the journal's answer.
#include <string>

#include <zelvo/libs/LinkedPlatformApi.h>

#include "ZelvoState.h"

bool ZVCheckAppInstalled(DWORD appId) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  const bool installed = world && world->IsInstalled(appId);
  const std::optional<std::uint32_t> answer = ZelvoState::PlatformJournal::Instance().Ask(
      "ZVCheckAppInstalled", "ZVCheckAppInstalled app=" + std::to_string(appId));
  // An answer wins over the world's flag: 0 gives false, 5 gives true. Without an answer the flag
  // stands, and it is false when there is no world.
  return answer ? *answer != 0 : installed;
}
