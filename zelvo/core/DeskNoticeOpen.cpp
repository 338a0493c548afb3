#include "DeskNoticeOpen.h"

#include <gio/gio.h>

#include <zelvo/groundwork/UtilConvert.h>

#include "DesktopApps.h"

namespace {

// The launch text's push parameter ("mode=app&pushParam=desknotice:7&startSource=...").
std::string PushParamOf(const std::string& launch) {
  constexpr std::string_view kKey = "pushParam=";
  for (std::size_t at = 0; at < launch.size();) {
    const std::size_t end = std::min(launch.find('&', at), launch.size());
    std::string_view pair(launch.data() + at, end - at);
    if (pair.starts_with(kKey)) return std::string(pair.substr(kKey.size()));
    at = end + 1;
  }
  return {};
}

}  // namespace

bool HandOpenToNoticeServer(std::uint32_t appId, const std::u16string& launchText) {
  if (!ZelvoState::IsDesktopAppId(appId)) return false;
  std::optional<std::uint32_t> id = ZelvoState::NoticeIdOfPushParam(PushParamOf(Util::Convert::Utf16ToUtf8(launchText)));
  if (!id) return false;
  // Kept for the process's life: the server asks the bus whose the caller's
  // connection is, so it must outlive the call.
  static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  // No answer is awaited: the server may be this very thread's (a test's), and an
  // open that finds no server has nothing to wait for.
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", ZelvoState::kNoticeOpenPath,
                         ZelvoState::kNoticeOpenInterface, "OpenNotice", g_variant_new("(u)", *id), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return true;
}
