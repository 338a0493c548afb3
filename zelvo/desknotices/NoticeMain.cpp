// zelvo-notifyd: the platform's server of desktop notices. It owns
// org.freedesktop.Notifications on the session bus (never taking it from
// another owner unless asked with --replace, and giving it up when another
// program replaces it), keeps every notice as a dynamic message of its program
// in the push store, and shows bubbles while a display is there.
//
//   zelvo-notifyd [--root DIR] [--replace] [--no-bubbles] [--shots DIR]
//
// Exit codes: 0 after SIGINT/SIGTERM or when replaced, 1 when it cannot run
// (no bus, no store), 2 for bad arguments, 3 when the name has another owner.
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVRunLoop.h>

#include "BubbleStack.h"
#include "GLibPump.h"
#include "NoticeServer.h"
#include "common/PlatformRoot.h"
#include "PushRelayStore.h"
#include "ZelvoState.h"

namespace {

// Read end and write end. Global because a signal handler gets no context of its own; main fills
// it before it installs the handler.
int signalPipe[2] = {-1, -1};

// Does nothing but write a byte, since write may be called from a signal handler while the run
// loop's functions may not be assumed to be. The watch on the read end then quits the loop in
// normal context.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

// Opens a display connection just for this question and closes it again. Without a reachable
// display the width is 1280.
LONG ScreenWidth() {
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    if (Display* x = XOpenDisplay(nullptr)) {
      const LONG width = DisplayWidth(x, DefaultScreen(x));
      XCloseDisplay(x);
      return width;
    }
  }
  return 1280;
}

struct Options {
  std::optional<std::filesystem::path> root;
  bool replace = false;
  bool bubbles = true;
  std::filesystem::path shots;
};

// Nothing means a bad argument, already reported. An option that lacks its value, such as a
// trailing --root, falls through to the unknown argument branch. A value is taken as it stands,
// even when it begins with dashes.
std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--replace") {
      options.replace = true;
    } else if (arg == "--no-bubbles") {
      options.bubbles = false;
    } else if (arg == "--root" && i + 1 < argc) {
      options.root = std::filesystem::path(argv[++i]);
    } else if (arg == "--shots" && i + 1 < argc) {
      options.shots = std::filesystem::path(argv[++i]);
    } else {
      std::cerr << "zelvo-notifyd: unknown argument '" << arg
                << "'\nusage: zelvo-notifyd [--root DIR] [--replace] [--no-bubbles] [--shots DIR]\n";
      return std::nullopt;
    }
  }
  return options;
}

enum class NameAnswer { Owner, Taken, Failed };

// org.freedesktop.DBus.RequestName: always replaceable by a later --replace,
// never queued behind another owner.
NameAnswer RequestName(GDBusConnection* bus, bool replace) {
  constexpr guint32 kAllowReplacement = 1, kReplaceExisting = 2, kDoNotQueue = 4;
  GError* error = nullptr;
  // The expected type "(u)" turns a reply of another shape into an error, so the unpacking below
  // can rely on it. The call takes over the floating argument tuple.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", DeskNotices::kBusName, kAllowReplacement | kDoNotQueue | (replace ? kReplaceExisting : 0)),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    std::cerr << "zelvo-notifyd: the bus refused the name: " << error->message << "\n";
    g_clear_error(&error);
    return NameAnswer::Failed;
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // In the D-Bus protocol 1 means that the caller became the owner and 4 that it already was; both
  // are success.
  return answer == 1 || answer == 4 ? NameAnswer::Owner : NameAnswer::Taken;
}

void OnNameLost(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer) {
  const gchar* name = nullptr;
  // "&s" borrows the string from the parameters, so it must not be freed or kept. The name is
  // compared because a connection can lose other names too.
  g_variant_get(parameters, "(&s)", &name);
  if (std::string_view(name) != DeskNotices::kBusName) return;
  std::cerr << "zelvo-notifyd: another program took " << DeskNotices::kBusName << "; stopping\n";
  KVRunLoop::Instance().Quit();
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options = Parse(argc, argv);
  if (!options) return 2;
  // --root wins; the program's own folder is the starting point only without it.
  std::optional<std::filesystem::path> root = options->root ? options->root : ZelvoCommon::PlatformRoot(ProgramFolder());
  if (std::error_code ec; !root || !std::filesystem::is_directory(*root, ec)) {
    std::cerr << "zelvo-notifyd: no platform root: give --root DIR\n";
    return 2;
  }

  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::cerr << "zelvo-notifyd: no session bus: " << error->message << "\n";
    g_clear_error(&error);
    return 1;
  }
  // GIO by default ends the process when a connection from g_bus_get_sync closes. Switched off, a
  // lost bus does not cut the process off before main's own cleanup.
  g_dbus_connection_set_exit_on_close(bus, FALSE);

  PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(ZelvoCommon::DataDirOf(*root));
  std::unique_ptr<ZelvoState::World> world = ZelvoState::World::Open(*root);
  if (!opened.store || !world) {
    std::cerr << "zelvo-notifyd: cannot open the push store or the world in " << root->string() << "\n";
    return 1;
  }

  KVRunLoop& loop = KVRunLoop::Instance();
  // Declared before the bubbles and the server, so it is destroyed after them and GLib's context
  // stays held while they go.
  DeskNotices::GLibPump pump;
  std::unique_ptr<DeskNotices::BubbleStack> bubbles;
  // The bubbles need a listener before the server exists, and the server needs the bubbles. The
  // listener therefore captures this pointer by reference and ignores ends until it is set below.
  DeskNotices::NoticeServer* serverForBubbles = nullptr;
  if (options->bubbles) {
    // The backend has to be chosen before the first bubble window can be made.
    if (!options->shots.empty()) GFSetBackend("headless");
    bubbles = std::make_unique<DeskNotices::BubbleStack>(
        ScreenWidth(),
        [&serverForBubbles](std::uint32_t id, DeskNotices::BubbleStack::End end) {
          if (serverForBubbles) serverForBubbles->OnBubbleEnd(id, end);
        },
        options->shots);
  }
  DeskNotices::NoticeServer server(*opened.store, *world, bubbles.get());
  serverForBubbles = &server;
  std::string problem;
  // The object is registered before the name is asked for, so a program that calls as soon as the
  // name appears finds it served.
  if (!server.Register(bus, &problem)) {
    std::cerr << "zelvo-notifyd: " << problem << "\n";
    return 1;
  }
  // Subscribed before the name is requested, so that a loss right after gaining it is still heard.
  // The signal arrives through GLib's context, which the pump runs.
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameLost",
                                     "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &OnNameLost,
                                     nullptr, nullptr);
  switch (RequestName(bus, options->replace)) {
    case NameAnswer::Owner:
      break;
    case NameAnswer::Taken:
      std::cerr << "zelvo-notifyd: another program owns " << DeskNotices::kBusName
                << "; left alone (zelvo-notifyd --replace takes it)\n";
      return 3;
    case NameAnswer::Failed:
      return 1;
  }
  std::cout << "zelvo-notifyd: serving " << DeskNotices::kBusName << " for " << root->string() << std::endl;

  // The pipe must exist before the handlers do, or an early signal would write to descriptor -1
  // and be lost.
  if (pipe(signalPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  loop.AddWatch(signalPipe[0], POLLIN, [&loop](int, short) { loop.Quit(); });
  loop.Run();
  // The server is destroyed before the bubbles. Clearing the pointer keeps a bubble that ends
  // during teardown from calling into it.
  serverForBubbles = nullptr;
  g_object_unref(bus);
  return 0;
}
