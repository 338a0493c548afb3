// The desktop helper. Every call is recorded in the platform journal and
// answered from the journal's answers (which tests and the host set) and the
// world. In window mode a message box that has no set answer is shown by the
// program zelvo-msgbox beside this library; the caller waits for that program
// to end, so no run loop of the caller's process turns while the box is open:
// the box may be asked for from inside a notice or a click handler.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>

#include <zelvo/libs/DeskAideApi.h>

#include "ZelvoState.h"

#if DESKAIDE_WINDOWS
#include "FlyInAnimation.h"
#endif
#if DESKAIDE_X11
#include <X11/Xlib.h>
#endif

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

// Set by a host that shows windows; tests and headless hosts leave it unset.
bool WindowMode() {
  const char* mode = std::getenv("ZELVO_DESKAIDE_WINDOWS");
  return mode && std::string(mode) == "1";
}

std::filesystem::path OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&WindowMode), &info) || !info.dli_fname) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

// Runs zelvo-msgbox with the texts and the owner as separate arguments (no shell sees them)
// and answers the number it prints; 0 when it cannot run or prints none.
int ShowMessageBox(const std::string& text, const std::string& caption, DWORD style,
                   DeskAideApi::OwnerWindow owner) {
  const std::string program = (OwnFolder() / "zelvo-msgbox").string();
  int out[2];
  if (pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  const std::string styleText = std::to_string(style);
  const std::string ownerText = std::to_string(owner);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(styleText.c_str()),
                  const_cast<char*>(caption.c_str()), const_cast<char*>(text.c_str()),
                  const_cast<char*>(ownerText.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string printed;
  if (spawned == 0) {
    char buffer[64];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        if (printed.size() < 64) printed.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(out[0]);
  char* end = nullptr;
  const long answer = std::strtol(printed.c_str(), &end, 10);
  return end != printed.c_str() ? static_cast<int>(answer) : 0;
}

// The y of the screen's bottom edge, where the fly-in heads.
LONG ScreenBottom() {
#if DESKAIDE_X11
  if (Display* display = XOpenDisplay(nullptr)) {
    const LONG bottom = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    return bottom;
  }
#endif
  return 1080;
}

}  // namespace

extern "C" {

// A set answer wins; then the window, in window mode; else no button is
// chosen: 0 lets no caller go on with something that needs a Yes.
__attribute__((visibility("default"))) int ZDMessageBox(DeskAideApi::OwnerWindow owner, const char* text,
                                                        const char* caption, DWORD style) {
  std::string line = "ZDMessageBox text=" + JournalQuote(Text(text)) +
                     " caption=" + JournalQuote(Text(caption)) + " style=" + Hex(style) +
                     " owner=" + Owner(owner);
  const std::optional<std::uint32_t> answer =
      PlatformJournal::Instance().Ask("ZDMessageBox", std::move(line));
  if (answer) return static_cast<int>(*answer);
  return WindowMode() ? ShowMessageBox(Text(text), Text(caption), style, owner) : 0;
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

// Always recorded; in window mode the icon flies too, on the caller's loop.
__attribute__((visibility("default"))) void ZDDoPreInstallAnimation(DWORD appId, const char* iconPath,
                                                                    LONG left, LONG top, LONG right,
                                                                    LONG bottom) {
  PlatformJournal::Instance().Record("ZDDoPreInstallAnimation app=" + std::to_string(appId) +
                                     " icon=" + JournalQuote(Text(iconPath)) +
                                     " rect=" + std::to_string(left) + "," + std::to_string(top) + "," +
                                     std::to_string(right) + "," + std::to_string(bottom));
#if DESKAIDE_WINDOWS
  if (WindowMode()) DeskAide::StartFlyIn(Text(iconPath), RECT{left, top, right, bottom}, ScreenBottom());
#endif
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&ZDMessageBox), DeskAideApi::ZDMessageBoxFn>);
static_assert(std::is_same_v<decltype(&ZDOfflineLogic), DeskAideApi::ZDOfflineLogicFn>);
static_assert(std::is_same_v<decltype(&ZDDoPreInstallAnimation), DeskAideApi::ZDDoPreInstallAnimationFn>);
