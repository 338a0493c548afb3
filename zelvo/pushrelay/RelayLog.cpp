/*
 * Sends one line of text to KVLog_DoKVLogVW as UTF-16 when PUSHRELAY_WITH_GROUNDWORK is defined,
 * and to stderr with a newline otherwise.
 */
#include "RelayLog.h"

#include <cstdio>
#include <string>

#ifdef PUSHRELAY_WITH_GROUNDWORK
#include <zelvo/groundwork/KVLog.h>
#include <zelvo/groundwork/UtilConvert.h>
#endif

namespace PushRelay {

void RelayLog(std::string_view line) {
#ifdef PUSHRELAY_WITH_GROUNDWORK
  std::u16string message = Util::Convert::Utf8ToUtf16(line);
  KVLog_DoKVLogVW(1, u"pushrelay", u"RelayLog.cpp", __LINE__, u"RelayLog", message.c_str());
#else
  // The precision bounds the read, since a string_view need not end in a zero.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
#endif
}

}  // namespace PushRelay
