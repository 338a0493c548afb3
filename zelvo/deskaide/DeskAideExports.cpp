// The desktop helper. Every call is headless: it is answered from the platform
// journal's answers (which tests and the host set) and the world, and recorded
// in the journal, so that a caller inside a notice or a click handler never
// meets a nested run loop. No window of its own is shown.
#include <cstdio>
#include <string>
#include <type_traits>

#include "ZelvoState.h"
#include "host/DeskAideApi.h"

namespace {

using ZelvoState::JournalQuote;
using ZelvoState::PlatformJournal;

std::string Text(const char* text) {
  return text ? std::string(text) : std::string();
}

std::string Owner(DeskAideApi::OwnerWindow owner) {
  return owner ? "window" : "none";
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

extern "C" {

// No button is chosen unless the host's responder chooses one: 0 lets no
// caller go on with something that needs a Yes.
__attribute__((visibility("default"))) int ZDMessageBox(DeskAideApi::OwnerWindow owner, const char* text,
                                                        const char* caption, DWORD style) {
  std::string line = "ZDMessageBox text=" + JournalQuote(Text(text)) +
                     " caption=" + JournalQuote(Text(caption)) + " style=" + Hex(style) +
                     " owner=" + Owner(owner);
  return static_cast<int>(PlatformJournal::Instance().Ask("ZDMessageBox", std::move(line)).value_or(0));
}

// Online unless the world says otherwise; a process without a world is taken
// as online, as a world that was never told is.
__attribute__((visibility("default"))) DWORD ZDOfflineLogic(DWORD action, DeskAideApi::OwnerWindow owner,
                                                            DWORD reserved1, DWORD reserved2) {
  const ZelvoState::World* world = ZelvoState::SharedWorld();
  const bool online = world ? world->Online() : true;
  std::string line = "ZDOfflineLogic action=" + std::to_string(action) + " owner=" + Owner(owner) +
                     " args=" + std::to_string(reserved1) + "," + std::to_string(reserved2);
  return PlatformJournal::Instance().Ask("ZDOfflineLogic", std::move(line)).value_or(online ? 1 : 0);
}

__attribute__((visibility("default"))) void ZDDoPreInstallAnimation(DWORD appId, const char* iconPath,
                                                                    LONG left, LONG top, LONG right,
                                                                    LONG bottom) {
  PlatformJournal::Instance().Record("ZDDoPreInstallAnimation app=" + std::to_string(appId) +
                                     " icon=" + JournalQuote(Text(iconPath)) +
                                     " rect=" + std::to_string(left) + "," + std::to_string(top) + "," +
                                     std::to_string(right) + "," + std::to_string(bottom));
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ZDMessageBox), DeskAideApi::ZDMessageBoxFn>);
static_assert(std::is_same_v<decltype(&ZDOfflineLogic), DeskAideApi::ZDOfflineLogicFn>);
static_assert(std::is_same_v<decltype(&ZDDoPreInstallAnimation), DeskAideApi::ZDDoPreInstallAnimationFn>);
