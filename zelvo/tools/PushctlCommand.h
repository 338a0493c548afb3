// pushctl's command line: parsed in full before anything is opened, so that a bad
// argument writes nothing; then run against a store.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <zelvo/pushrelay/MsgKind.h>

#include "DemoWorld.h"
#include "PushRelayStore.h"
#include "PushctlWatch.h"

namespace Pushctl {

struct PostCommand {
  MsgKind kind = MsgKind::System;
  PushRelay::SystemPost system;
  PushRelay::DynamicPost dynamic;
  PushRelay::SharePost share;
};

struct ListCommand {
  MsgKind kind = MsgKind::System;
  bool unreadOnly = false;
  DWORD limit = 0;
  DWORD itemLimit = 0;
};

struct CountsCommand {
  bool json = false;
};

// Without a target the whole kind.
struct ReadCommand {
  MsgKind kind = MsgKind::System;
  bool read = true;
  std::optional<DWORD> id;
  std::optional<DWORD> appId;
  std::optional<DWORD> shareKind;
  DWORD time = 0;
};

struct DeleteCommand {
  MsgKind kind = MsgKind::System;
  DWORD id = 0;
  DWORD appId = 0;
  DWORD time = 0;
};

struct ClearCommand {
  MsgKind kind = MsgKind::System;
};

struct ShieldCommand {
  DWORD appId = 0;
  bool shield = true;
};

struct SeedDemoCommand {
  DWORD now = 0;  // 0: the current time
  unsigned webPort = DemoWorld::kWebPort;  // where the messages' pictures and links are
};

// A notice without a change: one push command to every listener, as written.
struct NotifyCommand {
  PushCommand command{};
};

// A backup of every message: to standard output; read back from a file (standard
// input without one) into an empty store.
struct ExportCommand {
  bool json = false;
};
struct ImportCommand {
  std::optional<std::filesystem::path> file;
};
// The file rebuilt without its free pages, the WAL emptied.
struct VacuumCommand {};

using Verb = std::variant<PostCommand, ListCommand, CountsCommand, ReadCommand, DeleteCommand, ClearCommand,
                          ShieldCommand, SeedDemoCommand, NotifyCommand, WatchCommand, ExportCommand,
                          ImportCommand, VacuumCommand>;

struct Command {
  std::optional<std::filesystem::path> root;
  Verb verb;
};

// The command, or a one-line reason why the arguments are wrong.
std::variant<Command, std::string> Parse(const std::vector<std::string>& args);

// Whether the verb changes the store (list, counts and watch only read it).
bool Writes(const Verb& verb);

// The text of `pushctl --help`, and of `pushctl VERB --help` (none for an
// unknown verb).
std::string Usage();
std::optional<std::string> VerbUsage(const std::string& verb);

enum ExitCode : int { kOk = 0, kNotDone = 1, kBadArguments = 2 };

// The counts as `counts` prints them.
bool PrintCounts(PushRelay::PushRelayStore& store, bool json, std::ostream& out);

// Runs a parsed verb; output to out, a failure's one line to err.
int Run(const Verb& verb, PushRelay::PushRelayStore& store, std::ostream& out, std::ostream& err);

}  // namespace Pushctl
