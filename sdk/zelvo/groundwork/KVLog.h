// The diagnostic log. Each line goes to <platform root>/Data/Groundwork.log
// (the root is the parent of the folder that ZelvoBinPath names; no
// ZelvoBinPath, no file) and, when its level is at most the value of the
// environment variable GROUNDWORK_LOG_LEVEL (default 1), to stderr.
// Levels: 0 fatal, 1 error, 2 warning, 3 info, 4 debug, 5 trace. Any thread.
#pragma once

#include <zelvo/groundwork/CKVStringW.h>
#include <zelvo/groundwork/GroundworkExport.h>
#include <zelvo/groundwork/KVTypes.h>

extern "C" {
// Writes one line: local time, thread id, monotonic tick (ms; plus a
// nanosecond counter at levels 4 and up), level, tag, file:line, function,
// message. The message
// is already formatted (use KVLogW below to format type-safely); null texts
// are written empty.
GW_API void KVLog_DoKVLogVW(int level, LPCWSTR tag, LPCWSTR file, int line, LPCWSTR func, LPCWSTR message);
}

template <class... Args>
void KVLogW(int level, LPCWSTR tag, LPCWSTR file, int line, LPCWSTR func, LPCWSTR fmt, const Args&... args) {
  std::u16string message = KVFormatW(fmt ? std::u16string_view(fmt) : std::u16string_view(), args...);
  KVLog_DoKVLogVW(level, tag, file, line, func, message.c_str());
}

namespace KVLog {
// The log file's native path now; empty when there is none.
GW_API std::string GetLogFilePath();
}  // namespace KVLog
