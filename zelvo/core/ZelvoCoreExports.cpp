// ZCRunApp: what starting an app means on this platform is, for now, a line in
// the platform journal and the launch hook (where the window mode shows it); a
// desktop program's message is handed to the notice server instead.
#include <zelvo/groundwork/UtilConvert.h>
#include <zelvo/libs/PlatformBlocks.h>

#include "DeskNoticeOpen.h"
#include "ZelvoState.h"

extern "C" __attribute__((visibility("default"))) DWORD ZCRunApp(DWORD appId, const WCHAR* launchText) {
  const std::u16string text = launchText ? launchText : u"";
  std::string line = "ZCRunApp app=" + std::to_string(appId) +
                     " text=" + ZelvoState::JournalQuote(Util::Convert::Utf16ToUtf8(text));
  const std::optional<std::uint32_t> answer = ZelvoState::PlatformJournal::Instance().Ask("ZCRunApp", line);
  if (!HandOpenToNoticeServer(appId, text)) ZelvoState::NotifyLaunch(appId, text);
  return answer.value_or(1);
}

static_assert(std::is_same_v<decltype(&ZCRunApp), ZCRunAppFunction>);
