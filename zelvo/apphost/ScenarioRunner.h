// Runs a hosted app from a scenario: one command a line, headless, on the run
// loop's manual clock. It prints a transcript (each command, then what it
// showed) and stops at the first failed expectation or bad line with a clear
// message. The line format is in docs/apphost/scenarios.md.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "apphost/AppHost.h"
#include "apphost/HostedApp.h"
#include "apphost/ScenarioWords.h"

namespace ZelvoState {
class World;
}

class ScenarioRunner;
struct IGFElement;

// One command of the scenario language: its word, the docs' group, its forms
// (usage and what it does; the error message and the docs' tables are made from
// them) and the function that runs a line of it.
struct ScenarioVerb {
  struct Form {
    const char* usage;
    const char* does;
  };
  std::string_view name;
  std::string_view group;
  bool (ScenarioRunner::*handler)(const std::vector<std::string>& words);
  std::vector<Form> forms;
};

class ScenarioRunner {
 public:
  // `world` may be null (the world verbs then fail); `root` is the platform
  // root, where `store` finds pushctl.
  ScenarioRunner(HostedApp& app, AppHost& host, DWORD appId, std::FILE* out, ZelvoState::World* world = nullptr,
                 std::string root = {});

  // 0 when every line ran and every expectation held; otherwise the number of
  // the line that stopped the run.
  int Run(std::istream& script);
  // Asked before every line; true ends the run there as a failed line (a
  // signal asked the host to stop).
  void StopWhen(std::function<bool()> stop) { stop_ = std::move(stop); }

  // One line; false (with Error() set) when it failed.
  bool RunLine(const std::string& line);
  const std::string& Error() const { return error_; }

  // Every command, in the docs' order.
  static const std::vector<ScenarioVerb>& Verbs();
  // The docs' tables of the commands, one per group, as Markdown.
  static std::string VerbTables();

 private:
  bool Fail(std::string message);
  // Fails with the running command's forms.
  bool Usage();
  bool AppIdAt(const std::vector<std::string>& words, std::size_t index, DWORD* id);

  // The commands; each runs one line whose first word is its name.
  bool Startup(const std::vector<std::string>& words);
  bool RunApp(const std::vector<std::string>& words);
  bool ExitApp(const std::vector<std::string>& words);
  bool CleanupApp(const std::vector<std::string>& words);
  bool SendEvent(const std::vector<std::string>& words);
  bool SendResult(const std::vector<std::string>& words);
  bool CloseWindow(const std::vector<std::string>& words);
  bool Advance(const std::vector<std::string>& words);
  bool Settle(const std::vector<std::string>& words);
  bool Clock(const std::vector<std::string>& words);
  bool ShowJournal(const std::vector<std::string>& words);
  bool Expect(const std::vector<std::string>& words);
  bool ExpectElement(const std::vector<std::string>& words);
  bool ExpectLook(const std::vector<std::string>& words, IGFElement* element);
  bool Answer(const std::vector<std::string>& words);
  static bool IsAppInfoKey(const std::string& word);
  bool AnswerAppInfoKey(const std::vector<std::string>& words);
  // The answer written from words[at] on.
  bool AnswerFrom(const std::vector<std::string>& words, std::size_t at, HostAnswer* answer);
  bool Pointer(const std::vector<std::string>& words);
  bool Shot(const std::vector<std::string>& words);
  bool Resize(const std::vector<std::string>& words);
  bool Tree(const std::vector<std::string>& words);
  bool World(const std::vector<std::string>& words);
  bool Store(const std::vector<std::string>& words);
  bool Push(const std::vector<std::string>& words);
  bool Key(const std::vector<std::string>& words);
  bool Drag(const std::vector<std::string>& words);
  bool RunPushctl(std::vector<std::string> arguments);

  HostedApp& app_;
  AppHost& host_;
  DWORD appId_;
  std::FILE* out_;
  ZelvoState::World* world_;
  std::string root_;
  std::map<std::u16string, HostAnswer> appInfoAnswers_;  // per key, from answer QueryAppInfo KEY
  std::size_t journalShown_ = 0;
  std::function<bool()> stop_;
  const ScenarioVerb* verb_ = nullptr;  // the command running now
  std::string error_;
};
