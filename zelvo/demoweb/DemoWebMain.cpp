// zelvo-demoweb: serves the demo's pictures and pages on this machine.
//
//   zelvo-demoweb [--root DIR] [--port N]
//
// The files are those under <root>/Data/DemoWeb/ (the root defaults to the
// parent of the folder this program is in); the port defaults to 47110, where
// the demo's links and pictures point. It prints the address it serves, then
// serves until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demoweb/DemoWebServer.h"

namespace {

int stopPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(stopPipe[1], &byte, 1);
}

std::string RootOfThisProgram() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(n));
  for (int up = 0; up < 2 && exe.rfind('/') != std::string::npos; ++up) exe.resize(exe.rfind('/'));
  return exe.empty() ? "/" : exe;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  long port = 47110;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--root" && i + 1 < argc) {
      root = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      errno = 0;
      port = std::strtol(argv[++i], &end, 10);
      if (errno || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "zelvo-demoweb: --port takes a number from 0 to 65535\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "usage: zelvo-demoweb [--root DIR] [--port N]\n");
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }
  if (root.empty()) root = RootOfThisProgram();
  if (pipe(stopPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  const std::string folder = root + "/Data/DemoWeb";
  DemoWebServer server(folder);
  if (!server.Listen(static_cast<std::uint16_t>(port))) {
    std::fprintf(stderr, "zelvo-demoweb: %s\n", server.Error().c_str());
    return 1;
  }
  std::printf("Serving %s at http://127.0.0.1:%u/\n", folder.c_str(), static_cast<unsigned>(server.Port()));
  std::fflush(stdout);
  server.Serve(stopPipe[0]);
  return 0;
}
