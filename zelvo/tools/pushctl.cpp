// pushctl: the push store from the command line.
#include <unistd.h>

#include <algorithm>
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

// The store of the root. Only a verb that writes makes a missing store or moves
// a damaged one aside (and says where it put it); a reader reports either and
// changes nothing.
std::unique_ptr<PushRelay::PushRelayStore> OpenStore(const std::filesystem::path& root, bool writes) {
  const std::filesystem::path file = ZelvoCommon::DataDirOf(root) / PushRelay::PushRelayStore::kFileName;
  PushRelay::PushRelayStore::OpenResult opened = PushRelay::PushRelayStore::Open(ZelvoCommon::DataDirOf(root), writes);
  if (opened.setAside) {
    std::cerr << "pushctl: the push store " << file.string() << " was damaged (" << opened.damage << "); it is kept as "
              << opened.setAside->string() << " and an empty store took its place\n";
  }
  if (!opened.store) {
    std::cerr << "pushctl: cannot " << (writes ? "open" : "read") << " the push store " << file.string() << ": "
              << opened.error << "\n";
  }
  return std::move(opened.store);
}

// `pushctl --help` and `pushctl [--root DIR] VERB ... --help`: the help asked
// for, printed; false when no help was asked.
bool PrintHelp(const std::vector<std::string>& args) {
  const bool asked = std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
  if (!asked) return false;
  const std::size_t verb = !args.empty() && args[0] == "--root" ? 2 : 0;
  std::optional<std::string> help = verb < args.size() ? Pushctl::VerbUsage(args[verb]) : std::nullopt;
  std::cout << help.value_or(Pushctl::Usage());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (PrintHelp(args)) return Pushctl::kOk;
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
  std::unique_ptr<PushRelay::PushRelayStore> store = OpenStore(*root, Pushctl::Writes(command.verb));
  if (!store) return Pushctl::kNotDone;
  const int status = Pushctl::Run(command.verb, *store, std::cout, std::cerr);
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
