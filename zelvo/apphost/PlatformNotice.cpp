#include "apphost/PlatformNotice.h"

#include "ZelvoState.h"
#include "platform/GFClassIds.h"
#include "platform/GFInterfaces.h"
#include "platform/GFMessages.h"
#include "platform/KVRunLoop.h"
#include "platform/PlatformCore.h"
#include "platform/UtilConvert.h"

namespace {

constexpr std::uint32_t kNoticeMs = 4000;
constexpr LONG kWidth = 360;
constexpr LONG kHeight = 72;

template <class T>
ComPtr<T> Make(const CLSID& clsid) {
  ComPtr<T> object;
  if (IKVPlatformCore* core = Util::Core::GetPlatformCore()) core->CreateObject(clsid, clsid, object.PutVoid());
  return object;
}

ComPtr<IGFElement> AddText(IGFElement* parent, const std::u16string& text, RECT rect, DWORD color, LONG weight) {
  ComPtr<IGFElement> line = Make<IGFElement>(CLSID_GFText);
  if (!line) return {};
  line->Create(parent, 0);
  line->SetRect(&rect);
  line->SetText(text.c_str());
  line->SetTextColor(color);
  line->SetFontWeight(weight);
  line->SetTextFormat(GF_DT_SINGLELINE | GF_DT_END_ELLIPSIS | GF_DT_VCENTER | GF_DT_NOPREFIX);
  line->Show(GF_SW_SHOW);
  return line;
}

}  // namespace

void ShowPlatformNotice(const std::u16string& title, const std::u16string& text) {
  ComPtr<IGFWin> window = Make<IGFWin>(CLSID_GFWindow);
  if (!window) return;
  window->Create(nullptr, 0);
  window->SetExStyle(window->GetExStyle() | GF_WS_EX_TOOLWINDOW);
  window->SetTitle(u"Zelvo");
  window->SetBackgroundColor(0xFFFFFFFF);
  RECT rect{0, 0, kWidth, kHeight};
  window->SetRect(&rect);
  window->SetPosition(24, 24);
  AddText(window.Get(), title, RECT{12, 8, kWidth - 12, 32}, 0xFF0474CB, 700);
  AddText(window.Get(), text, RECT{12, 36, kWidth - 12, 60}, 0xFF333333, 400);
  window->Show(GF_SW_SHOW);
  KVRunLoop::Instance().AddTimer(kNoticeMs, 0, [window] { window->Close(); });
}

void ShowLaunchesAsNotices(ZelvoState::World* world) {
  ZelvoState::SetLaunchHook([world](std::uint32_t appId, const std::u16string& launchText) {
    std::u16string name = u"app " + Util::Convert::Utf8ToUtf16(std::to_string(appId));
    if (world) {
      if (auto app = world->App(appId); app && !app->name.empty()) name = Util::Convert::Utf8ToUtf16(app->name);
    }
    ShowPlatformNotice(u"Starting " + name, launchText);
  });
}
