/*
 * Builds a bracketed stamp, puts the message after it and hands the line to the foundation
 * library's log with the level and source position unchanged.
 */
#include "hosting/DiagnosticLog.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include <zelvo/groundwork/KVLog.h>

void AppLogLine(int level, const char16_t* tag, const char16_t* file, int line, const char16_t* func,
                const std::u16string& message) {
  using namespace std::chrono;
  // Milliseconds of the steady clock, cut to 32 bits when printed, so the number wraps about every
  // 49.7 days.
  const auto tick = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills a local struct, so threads logging at once share no buffer.
  localtime_r(&now, &local);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);

  std::u16string stamped = KVFormatW(u"[%u %u %s", static_cast<DWORD>(syscall(SYS_gettid)),
                                     static_cast<DWORD>(tick), time);
  // The bracket is still open here, so the counter lands inside the stamp.
  if (level >= 4) {
    const auto counter = duration_cast<nanoseconds>(high_resolution_clock::now().time_since_epoch()).count();
    stamped += KVFormatW(u" %llu", static_cast<unsigned long long>(counter));
  }
  stamped += u"] " + message;
  KVLog_DoKVLogVW(level, tag, file, line, func, stamped.c_str());
}
