// ZDShowWBlogShareWindowEx: returns at once. What would be shared goes to the
// platform journal, decoded, on one line; with ZELVO_PLATFORM_WINDOWS=1 (a
// session on a display) the share window shows it too.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zelvo/libs/ShareDeskApi.h>

#include "ShareWindow.h"
#include "ZelvoState.h"

namespace {

// A zero-terminated field, never read past its end.
std::string FieldText(const char* field, std::size_t size) {
  // strnlen stops at `size` when no zero is found, so a completely filled field is taken whole.
  return std::string(field, strnlen(field, size));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ZDShowWBlogShareWindowEx(ShareWindowRequest request,
                                                                              void* owner, DWORD, DWORD) {
  // The length comes from the caller and is capped at the array's size, so a larger claim cannot
  // read beyond the parameter.
  const std::size_t parameterLength =
      std::min<std::size_t>(request.parameterLength, sizeof request.parameter);
  // Built from a length, not up to a zero: zero bytes inside the parameter survive, and
  // JournalQuote later writes them as \x00.
  const std::string parameter(reinterpret_cast<const char*>(request.parameter), parameterLength);
  std::string line = "ZDShowWBlogShareWindowEx app=" + std::to_string(request.appId) +
                     " kind=" + std::to_string(request.shareKind) +
                     " words=" + ZelvoState::JournalQuote(FieldText(request.words, sizeof request.words)) +
                     " parameter=" + ZelvoState::JournalQuote(parameter);
  // The journal names picture, name and description for kind 2 only, while the window content
  // below carries them for every kind.
  if (request.shareKind == 2) {
    line += " picture=" + ZelvoState::JournalQuote(FieldText(request.pictureUrl, sizeof request.pictureUrl)) +
            " name=" + ZelvoState::JournalQuote(FieldText(request.appName, sizeof request.appName)) +
            " desc=" + ZelvoState::JournalQuote(FieldText(request.description, sizeof request.description));
  }
  // Only the owner's presence is noted; the pointer is never followed.
  line += owner ? " owner=window" : " owner=none";
  ZelvoState::PlatformJournal::Instance().Record(std::move(line));

  // Read anew on each call, and only the exact value 1 opens the window, after the line has been
  // recorded.
  const char* windows = std::getenv("ZELVO_PLATFORM_WINDOWS");
  if (windows && std::string(windows) == "1") {
    // The content holds strings of its own, because the window goes on after this call and its
    // request have ended.
    ShareWindowContent content;
    content.appId = request.appId;
    content.shareKind = request.shareKind;
    content.words = FieldText(request.words, sizeof request.words);
    content.parameter = parameter;
    content.pictureUrl = FieldText(request.pictureUrl, sizeof request.pictureUrl);
    content.appName = FieldText(request.appName, sizeof request.appName);
    content.description = FieldText(request.description, sizeof request.description);
    ShowShareWindowFor(content);
  }
}

// Stops the build when this signature and the function type callers use drift apart.
static_assert(std::is_same_v<decltype(&ZDShowWBlogShareWindowEx), ZDShowWBlogShareWindowExFunction>);
