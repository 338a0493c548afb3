// The app's diagnostic log, written through the foundation library's log. Each
// line is stamped with the thread id, the tick count and the time, and with a
// high-resolution counter from level 4 (debug) on.
#pragma once

#include <string>

#include <zelvo/groundwork/CKVStringW.h>

void AppLogLine(int level, const char16_t* tag, const char16_t* file, int line, const char16_t* func,
                const std::u16string& message);

template <class... Args>
void AppLog(int level, const char16_t* tag, const char16_t* file, int line, const char16_t* func,
            const char16_t* format, const Args&... args) {
  AppLogLine(level, tag, file, line, func, KVFormatW(format, args...));
}
