// pushctl: the push store from the command line.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include <zelvo/libs/LinkedPlatformApi.h>

#include "common/PlatformRoot.h"
#include "PushRelayStore.h"
#include "PushctlCommand.h"
#include "ZelvoState.h"

namespace {

// The bin folder this program was started from, for a root without ZelvoBinPath.
std::filesystem::path ProgramFolder() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << Pushctl::Usage();
    return Pushctl::kOk;
  }
  auto parsed = Pushctl::Parse(args);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "pushctl: " << *error << " (pushctl --help)\n";
    return Pushctl::kBadArguments;
  }
  auto& command = std::get<Pushctl::Command>(parsed);
  std::optional<std::filesystem::path> root =
      command.root ? command.root : ZelvoCommon::PlatformRoot(ProgramFolder());
  if (!root) {
    std::cerr << "pushctl: no platform root: give --root DIR or set ZelvoBinPath\n";
    return Pushctl::kBadArguments;
  }
  // A mistyped root must not grow a new platform folder.
  if (std::error_code ec; !std::filesystem::is_directory(*root, ec)) {
    std::cerr << "pushctl: no platform root at " << root->string() << "\n";
    return Pushctl::kBadArguments;
  }
  PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(ZelvoCommon::DataDirOf(*root));
  if (!opened.store) {
    std::cerr << "pushctl: cannot open the push store in " << ZelvoCommon::DataDirOf(*root).string() << ": "
              << opened.error << "\n";
    return Pushctl::kNotDone;
  }
  const int status = Pushctl::Run(command.verb, *opened.store, std::cout, std::cerr);
  // The demo's apps and friends live in the platform's world: seeded with the
  // messages that speak of them.
  if (status == Pushctl::kOk && std::holds_alternative<Pushctl::SeedDemoCommand>(command.verb)) {
    std::unique_ptr<ZelvoState::World> world = ZelvoState::World::Open(*root);
    if (!world || !world->SeedDemoWorld()) {
      std::cerr << "pushctl: the demo world was not stored\n";
      return Pushctl::kNotDone;
    }
    std::cout << "seeded the world's apps and friends\n";
  }
  // The store's shield and the app's own roaming flag in the world are one fact.
  if (const auto* shield = std::get_if<Pushctl::ShieldCommand>(&command.verb); shield && status == Pushctl::kOk) {
    std::unique_ptr<ZelvoState::World> world = ZelvoState::World::Open(*root);
    if (!world || !world->SetRoamBoolean(shield->appId, kAppRoamFlagDynamicShield, shield->shield)) {
      std::cerr << "pushctl: the world's shield flag was not stored\n";
      return Pushctl::kNotDone;
    }
  }
  return status;
}
