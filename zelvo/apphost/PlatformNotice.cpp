/*
 * Puts short messages on the screen in small windows that close on a timer. ShowLaunchesAsNotices
 * installs a launch hook; at each launch LaunchWords turns the app id and launch text into a title
 * and a line, which go to ShowPlatformNotice.
 */
#include "apphost/PlatformNotice.h"

#include <zelvo/gf/GFMake.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/groundwork/PlatformCore.h>
#include <zelvo/groundwork/UtilConvert.h>

#include "ZelvoState.h"
#include "core/LaunchWords.h"

namespace {

constexpr std::uint32_t kNoticeMs = 4000;
constexpr LONG kWidth = 360;
constexpr LONG kHeight = 72;

}  // namespace

void ShowPlatformNotice(const std::u16string& title, const std::u16string& text) {
  ComPtr<IGFWin> window = MakeGFElement<IGFWin>(CLSID_GFWindow);
  if (!window) return;
  window->Create(nullptr, 0);
  window->SetExStyle(window->GetExStyle() | GF_WS_EX_TOOLWINDOW);
  window->SetTitle(u"Zelvo");
  window->SetBackgroundColor(0xFFFFFFFF);
  RECT rect{0, 0, kWidth, kHeight};
  window->SetRect(&rect);
  window->SetPosition(24, 24);
  AddGFTextLine(window.Get(), title, RECT{12, 8, kWidth - 12, 32}, 0xFF0474CB, 700);
  AddGFTextLine(window.Get(), text, RECT{12, 36, kWidth - 12, 60}, 0xFF333333, 400);
  window->Show(GF_SW_SHOW);
  // The lambda holds a reference of its own, which keeps the window alive after this function
  // returns, until the timer closes it.
  KVRunLoop::Instance().AddTimer(kNoticeMs, 0, [window] { window->Close(); });
}

void ShowLaunchesAsNotices(ZelvoState::World* world) {
  // The hook keeps the bare `world` pointer, so a world that is given must live as long as the
  // hook may run. Without one, no app name is found.
  ZelvoState::SetLaunchHook([world](std::uint32_t appId, const std::u16string& launchText) {
    const LaunchWords::Notice notice =
        LaunchWords::ForLaunch(appId, launchText, [world](std::uint32_t id) -> std::optional<std::string> {
          if (!world) return std::nullopt;
          auto app = world->App(id);
          return app ? std::optional<std::string>(app->name) : std::nullopt;
        });
    ShowPlatformNotice(Util::Convert::Utf8ToUtf16(notice.title), Util::Convert::Utf8ToUtf16(notice.line));
  });
}
