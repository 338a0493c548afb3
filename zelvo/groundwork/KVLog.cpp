#include "platform/KVLog.h"

extern "C" void KVLog_DoKVLogVW(int, LPCWSTR, LPCWSTR, int, LPCWSTR, LPCWSTR) {}

namespace KVLog {
std::string GetLogFilePath() {
  return std::string();
}
}  // namespace KVLog
