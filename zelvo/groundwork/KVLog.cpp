/*
 * Turns each log call into one line of text and appends it to a file beside the folder named by
 * ZelvoBinPath and, for low enough levels, to stderr. The line is built before gMutex is taken;
 * the lock then covers choosing the file and both writes, so lines from different threads do not
 * mix. The environment is read again for each entry, so a changed path moves the log to a new
 * file.
 */
#include <zelvo/groundwork/KVLog.h>

#include "Internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/UtilConvert.h>

namespace {

constexpr int kDefaultStderrLevel = 1;

std::mutex gMutex;
std::string gOpenPath;  // the log file open now, under gMutex
// Belongs to gOpenPath, and the two change together; -1 when there is no path or the open failed.
int gFd = -1;

// Entries up to this level go to stderr. A value that is not wholly a number, such as "2x", counts
// as unset.
int StderrLevel() {
  const char* v = std::getenv("GROUNDWORK_LOG_LEVEL");
  if (!v || !*v) return kDefaultStderrLevel;
  char* end = nullptr;
  long level = std::strtol(v, &end, 10);
  return (end && *end == 0) ? static_cast<int>(level) : kDefaultStderrLevel;
}

std::string Utf8(LPCWSTR s) {
  return s ? Util::Convert::Utf16ToUtf8(s) : std::string();
}

// The file descriptor of the log file for the current ZelvoBinPath, opened
// (and its Data folder made) on first use; -1 when there is none. gMutex held.
int LogFd() {
  std::string path = KVLog::GetLogFilePath();
  // This also returns a remembered -1, so a failed open is not tried again until the path changes.
  if (path == gOpenPath) return gFd;
  if (gFd >= 0) ::close(gFd);
  gFd = -1;
  gOpenPath = path;
  if (path.empty()) return -1;
  // Only the last folder of the path is made; its parent has to exist already.
  std::string folder = path.substr(0, path.rfind('/'));
  ::mkdir(folder.c_str(), 0755);
  gFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return gFd;
}

}  // namespace

namespace KVLog {
std::string GetLogFilePath() {
  const char* bin = std::getenv("ZelvoBinPath");
  if (!bin || !*bin) return std::string();
  // The parent is joined to "Data" below with no separator added, so it has to end in one.
  CKVStringW root = Util::FS::GetParentDir(CKVStringW::FromUtf8(bin));
  if (root.IsEmpty()) return std::string();
  std::string native;
  if (!FS::ResolvePath((u"OSRoot:" + root + u"Data\\Groundwork.log").c_str(), &native)) return std::string();
  return native;
}
}  // namespace KVLog

extern "C" void KVLog_DoKVLogVW(int level, LPCWSTR tag, LPCWSTR file, int line, LPCWSTR func,
                                LPCWSTR message) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  std::string text = Utf8(message);
  // One entry is one line: line breaks inside the message are shown escaped.
  std::string flat;
  for (char c : text) {
    if (c == '\n')
      flat += "\\n";
    else if (c == '\r')
      flat += "\\r";
    else
      flat += c;
  }
  // Tick: monotonic milliseconds; detailed levels add a nanosecond counter.
  auto steady = steady_clock::now().time_since_epoch();
  long long tick = duration_cast<milliseconds>(steady).count();
  char head[200];
  if (level >= 4)
    std::snprintf(head, sizeof head, "%s [%ld] tick=%lld hr=%lld L%d ", stamp,
                  static_cast<long>(::syscall(SYS_gettid)), tick,
                  static_cast<long long>(duration_cast<nanoseconds>(steady).count()), level);
  else
    std::snprintf(head, sizeof head, "%s [%ld] tick=%lld L%d ", stamp,
                  static_cast<long>(::syscall(SYS_gettid)), tick, level);
  std::string entry = head + Utf8(tag) + " " + Utf8(file) + ":" + std::to_string(line) + " " + Utf8(func) +
                      ": " + flat + "\n";
  std::lock_guard lock(gMutex);
  int fd = LogFd();
  if (fd >= 0) groundwork::WriteFully(fd, entry.data(), entry.size());
  // The threshold applies to stderr alone; the file gets entries of every level.
  if (level <= StderrLevel()) groundwork::WriteFully(2, entry.data(), entry.size());
}
