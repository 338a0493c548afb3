// In window mode the platform shows what it was asked to do that a person would
// see (an app started by the message center) as a small notice in the corner of
// the screen, which goes away by itself.
#pragma once

#include <string>

namespace ZelvoState {
class World;
}

// Shows app starts as notices from now on; `world` names the apps (may be null).
void ShowLaunchesAsNotices(ZelvoState::World* world);

// One notice now, for a few seconds.
void ShowPlatformNotice(const std::u16string& title, const std::u16string& text);
