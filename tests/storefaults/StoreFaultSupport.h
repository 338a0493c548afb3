// What the store's fault tests share: the seed (printed, and taken from
// ZELVO_SEED to repeat a run), the longer counts of a ZELVO_STRESS=1 run, the
// text every test message carries (so a half-written one shows), spawning and
// killing the writers, and the checks every test ends with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "PushRelayProcess.h"
#include "PushRelayStore.h"
#include "StoreBackup.h"

namespace StoreFaults {

inline bool Stress() {
  const char* stress = std::getenv("ZELVO_STRESS");
  return stress && std::string(stress) == "1";
}

// A normal run's count, or the stress run's.
inline int Count(int normal, int stress) {
  return Stress() ? stress : normal;
}

inline std::uint64_t Seed(const char* test) {
  std::uint64_t seed = 0;
  if (const char* given = std::getenv("ZELVO_SEED")) {
    seed = std::strtoull(given, nullptr, 10);
  } else {
    seed = (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  }
  std::printf("[%s] seed %llu (ZELVO_SEED=%llu repeats this run)%s\n", test,
              static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed),
              Stress() ? ", stress counts" : "");
  std::fflush(stdout);
  return seed;
}

// Where a test that syncs often keeps its stores: memory when the machine has
// it, so that it measures the store and not the disk.
inline std::filesystem::path FastFolder() {
  std::error_code ec;
  if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// The body a message keyed `key` carries: long enough to span pages, so that a
// message cut short by a kill or a fault would differ from it.
inline std::string BodyOf(const std::string& key) {
  std::string body;
  while (body.size() < 1500) body += key + "|" + std::to_string(body.size()) + ";";
  return body;
}

inline std::string ReadAll(const std::filesystem::path& file) {
  return PushRelayTest::ReadFile(file);
}

// A program of the build started with an argument vector, its standard output
// in a file.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& outFile) {
  return PushRelayTest::SpawnProgram(args, outFile);
}

// The exit code, or -1 for a process ended by a signal.
inline int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#ifdef STOREFAULTS_WRITER
inline std::string Pushctl() {
  return std::string(ZELVO_TEST_BIN) + "/pushctl";
}
inline std::string Writer() {
  return std::string(STOREFAULTS_WRITER);
}
#endif

// PRAGMA integrity_check on a connection of its own: "ok" for a sound file.
inline std::string IntegrityCheck(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string answer = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
      answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return answer;
}

// Every record and every journal row (without the time it was made): two stores
// with the same dump hold the same messages and heard the same changes.
inline std::string Dump(PushRelay::PushRelayStore& store) {
  std::ostringstream out;
  std::string error;
  if (!PushRelay::StoreBackup::Export(store, PushRelay::StoreBackup::Format::Text, out, &error))
    return "export failed: " + error;
  for (const PushRelay::JournalEntry& entry : store.JournalAfter(0, 1 << 30)) {
    const PushCommand& c = entry.command;
    out << "journal " << entry.id << " " << c.kind << " " << c.events << " " << c.appId << " " << c.shareKind << " "
        << c.thirdKey << " " << c.msgId << " " << entry.description << "\n";
  }
  return out.str();
}

// The journal's "new" rows: one per stored post, no more, no fewer. Returns what
// is wrong, "" when all agrees. Only for stores that were posted to alone.
inline std::string JournalMatchesPosts(PushRelay::PushRelayStore& store) {
  std::map<DWORD, int> systemNews;
  std::map<DWORD, int> newsByKind;
  for (const PushRelay::JournalEntry& entry : store.JournalAfter(0, 1 << 30)) {
    if (!(entry.command.events & ToNumber(PushEventBit::New))) continue;
    ++newsByKind[entry.command.kind];
    if (entry.command.kind == ToNumber(PushKindBit::System)) ++systemNews[entry.command.msgId];
  }
  std::ostringstream wrong;
  SystemMsgRecord* list = nullptr;
  DWORD count = store.SystemList(0, false, &list);
  for (DWORD i = 0; i < count; ++i) {
    if (systemNews[list[i].msgId] != 1)
      wrong << "system message " << list[i].msgId << " has " << systemNews[list[i].msgId] << " journal rows; ";
    systemNews.erase(list[i].msgId);
  }
  store.FreeSystemList(list);
  for (auto& [id, rows] : systemNews)
    if (rows) wrong << "journal row for system message " << id << ", which is not stored; ";
  const std::pair<MsgKind, PushKindBit> kinds[] = {{MsgKind::Dynamic, PushKindBit::Dynamic},
                                                   {MsgKind::Share, PushKindBit::Share},
                                                   {MsgKind::MyShare, PushKindBit::MyShare}};
  for (auto [kind, bit] : kinds) {
    int stored = static_cast<int>(store.MessageCount(kind));
    if (newsByKind[ToNumber(bit)] != stored)
      wrong << "kind " << ToNumber(bit) << ": " << stored << " messages, " << newsByKind[ToNumber(bit)]
            << " journal rows; ";
  }
  return wrong.str();
}

// Files a damaged store was moved aside as.
inline int SetAsideFiles(const std::filesystem::path& dataDir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
  return n;
}

}  // namespace StoreFaults
