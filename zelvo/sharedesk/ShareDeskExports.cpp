// ZDShowWBlogShareWindowEx: returns at once. What would be shared goes to the
// platform journal, decoded, on one line; the window of the window mode hangs
// on the share hook.
#include <algorithm>
#include <cstring>
#include <string>

#include "ZelvoState.h"
#include "lists/ShareWindowRequest.h"

namespace {

// A zero-terminated field, never read past its end.
std::string FieldText(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZDShowWBlogShareWindowEx(ShareWindowRequest request,
                                                                              void* owner, DWORD, DWORD) {
  const std::size_t parameterLength =
      std::min<std::size_t>(request.parameterLength, sizeof request.parameter);
  const std::string parameter(reinterpret_cast<const char*>(request.parameter), parameterLength);
  std::string line = "ZDShowWBlogShareWindowEx app=" + std::to_string(request.appId) +
                     " kind=" + std::to_string(request.shareKind) +
                     " words=" + ZelvoState::JournalQuote(FieldText(request.words, sizeof request.words)) +
                     " parameter=" + ZelvoState::JournalQuote(parameter);
  if (request.shareKind == 2) {
    line += " picture=" + ZelvoState::JournalQuote(FieldText(request.pictureUrl, sizeof request.pictureUrl)) +
            " name=" + ZelvoState::JournalQuote(FieldText(request.appName, sizeof request.appName)) +
            " desc=" + ZelvoState::JournalQuote(FieldText(request.description, sizeof request.description));
  }
  line += owner ? " owner=window" : " owner=none";
  ZelvoState::PlatformJournal::Instance().Record(std::move(line));
}

static_assert(std::is_same_v<decltype(&ZDShowWBlogShareWindowEx), ZDShowWBlogShareWindowExFunction>);
