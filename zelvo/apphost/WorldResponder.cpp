#include "apphost/WorldResponder.h"

#include <algorithm>
#include <string>
#include <vector>

#include <zelvo/groundwork/UtilConvert.h>

namespace {

// A call's fields in write order.
std::vector<packet_layout::FieldBytes> FieldsOf(const std::vector<BYTE>& buffer) {
  std::vector<packet_layout::FieldBytes> fields;
  packet_layout::FieldCursor cursor(buffer.data(), static_cast<DWORD>(buffer.size()));
  while (auto field = cursor.Next()) fields.insert(fields.begin(), *field);
  return fields;
}

// A field of the wrong width reads 0, as the app's own reader does.
DWORD U32At(const std::vector<packet_layout::FieldBytes>& fields, std::size_t i) {
  if (i >= fields.size() || fields[i].length != 4) return 0;
  return packet_layout::GetU32(fields[i].data);
}

bool BoolAt(const std::vector<packet_layout::FieldBytes>& fields, std::size_t i) {
  return i < fields.size() && fields[i].length == 1 && fields[i].data[0] != 0;
}

std::u16string StrAt(const std::vector<packet_layout::FieldBytes>& fields, std::size_t i) {
  return i < fields.size() ? packet_layout::DecodeString(fields[i]) : std::u16string();
}

HostAnswer Text(const std::string& utf8) {
  return HostAnswer::With({PacketField::Str(Util::Convert::Utf8ToUtf16(utf8))});
}

}  // namespace

WorldResponder::WorldResponder(AppHost& host, ZelvoState::World& world)
    : host_(host), world_(world), lookedOncePerTurn_(world.LooksForOtherCommitsOncePerTurn()) {
  // The app asks about the same apps several times a row, all from turns of the
  // loop; once a turn is often enough to look for another process's commits.
  world_.LookForOtherCommitsOncePerTurn(true);
  host_.SetDefaultResponder([this](const HostCallInfo& call) { return Answer(call); });
  worldChanges_ = ZelvoState::AddChangeObserver([this](ZelvoState::Change change, std::uint32_t app, std::uint32_t flag) {
    if (change != ZelvoState::Change::RoamBoolean) return;
    // Not inside the call that changed it: that may be the app's own.
    Later(0, [this, app, flag] {
      host_.SendEvent(u"AppRoamSetting", {PacketField::U32(app), PacketField::U32(flag)});
    });
  });
}

WorldResponder::~WorldResponder() {
  ZelvoState::RemoveChangeObserver(worldChanges_);
  for (KVRunLoop::TimerId id : timers_) KVRunLoop::Instance().CancelTimer(id);
  host_.SetDefaultResponder(nullptr);
  world_.LookForOtherCommitsOncePerTurn(lookedOncePerTurn_);
}

HostAnswer WorldResponder::Answer(const HostCallInfo& call) {
  const std::vector<packet_layout::FieldBytes> fields = FieldsOf(call.buffer);
  const std::u16string& api = call.api;
  if (api == u"QueryAppInfo") return QueryAppInfo(U32At(fields, 0), StrAt(fields, 1));
  if (api == u"CheckAppInstalled") {
    return HostAnswer::With({PacketField::U32(world_.IsInstalled(U32At(fields, 0)) ? 1 : 0)});
  }
  if (api == u"UpdateAppInfo") return UpdateAppInfo(U32At(fields, 0));
  if (api == u"InstallApp") return InstallApp(U32At(fields, 0), U32At(fields, 1));
  if (api == u"GetAppRoamBoolean") {
    return HostAnswer::With({PacketField::Bool(world_.RoamBoolean(U32At(fields, 0), U32At(fields, 1)))});
  }
  if (api == u"SetAppRoamBoolean") {
    // Every start the user makes sets its flag again: a value the world holds
    // already is not written again, which would cost each start a write
    // transaction and its flushes to disk (and another at the world's close).
    const DWORD appId = U32At(fields, 0), flag = U32At(fields, 1);
    const bool value = BoolAt(fields, 2);
    if (world_.RoamBoolean(appId, flag) != value) world_.SetRoamBoolean(appId, flag, value);
    return HostAnswer::Empty();
  }
  if (api == u"RunApp") {
    // Only an installed app starts; the result says which app and whether it did.
    const DWORD appId = U32At(fields, 0);
    return HostAnswer::With({PacketField::U32(appId), PacketField::Bool(world_.IsInstalled(appId))});
  }
  if (api == u"GetWidgetLayoutRect") {
    std::optional<ZelvoState::WidgetRect> rect = world_.Widget();
    if (!rect) return HostAnswer::None();  // the widget was never placed
    return HostAnswer::With({PacketField::U32(static_cast<DWORD>(rect->left)),
                             PacketField::U32(static_cast<DWORD>(rect->top)),
                             PacketField::U32(static_cast<DWORD>(rect->right)),
                             PacketField::U32(static_cast<DWORD>(rect->bottom))});
  }
  if (api == u"SetWidgetLayoutRect") {
    world_.SetWidgetRect(
        {static_cast<std::int32_t>(U32At(fields, 1)), static_cast<std::int32_t>(U32At(fields, 2)),
         static_cast<std::int32_t>(U32At(fields, 3)), static_cast<std::int32_t>(U32At(fields, 4))});
    return HostAnswer::Empty();
  }
  if (api == u"AdjustWidgetInScreen") {
    return AdjustWidgetInScreen(static_cast<std::int32_t>(U32At(fields, 0)), static_cast<std::int32_t>(U32At(fields, 1)),
                                static_cast<std::int32_t>(U32At(fields, 2)), static_cast<std::int32_t>(U32At(fields, 3)));
  }
  if (api == u"GetZelvoDesktopPage") return HostAnswer::With({PacketField::U32(world_.DesktopPage())});
  return HostAnswer::Empty();
}

HostAnswer WorldResponder::QueryAppInfo(std::uint32_t appId, const std::u16string& key) {
  // Read where the world keeps the row: the app asks several keys for every
  // row it shows.
  std::string answer;
  world_.LookAtApp(appId, [&](const ZelvoState::AppInfo& app) { answer = DetailOf(app, key); });
  return Text(answer);
}

std::string WorldResponder::DetailOf(const ZelvoState::AppInfo& app, const std::u16string& key) const {
  // Details held back answer empty until an update releases them.
  if (app.detailsHeldBack) return {};
  if (key == u"name") return app.name;
  if (key == u"logo_16_url") return world_.IconPathText(app.icon16);
  if (key == u"logo_48_url") return world_.IconPathText(app.icon48);
  if (key == u"class_name") return app.category;
  if (key == u"company_name") return app.maker;
  if (key == u"version") return app.version;
  if (key == u"online_date") return std::to_string(app.onlineDate);
  if (key == u"desc") return app.description;
  return {};
}

HostAnswer WorldResponder::AdjustWidgetInScreen(std::int32_t x, std::int32_t y, std::int32_t width,
                                                std::int32_t height) {
  // The whole widget onto the screen; one larger than the screen keeps its
  // top left corner on it.
  const ZelvoState::WidgetRect screen = world_.Screen();
  auto keepOn = [](std::int64_t at, std::int64_t size, std::int64_t room) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(at, room - std::max<std::int64_t>(size, 0))));
  };
  return HostAnswer::With({PacketField::U32(static_cast<DWORD>(keepOn(x, width, screen.right))),
                           PacketField::U32(static_cast<DWORD>(keepOn(y, height, screen.bottom)))});
}

HostAnswer WorldResponder::UpdateAppInfo(std::uint32_t appId) {
  std::optional<ZelvoState::AppInfo> app = world_.App(appId);
  if (app && app->detailsHeldBack && updating_.insert(appId).second) {
    Later(kUpdateDelayMs, [this, appId] {
      updating_.erase(appId);
      world_.SetDetailsHeldBack(appId, false);
      host_.SendEvent(u"AppUpdate", {PacketField::U32(appId), PacketField::Bool(true)});
    });
  }
  return HostAnswer::Empty();
}

HostAnswer WorldResponder::InstallApp(std::uint32_t appId, std::uint32_t source) {
  Later(kInstallDelayMs, [this, appId, source] {
    std::optional<ZelvoState::AppInfo> app = world_.App(appId);
    const bool success = app && app->installSucceeds;
    if (success) world_.SetInstalled(appId, true);
    host_.SendEvent(u"AppInstall",
                    {PacketField::U32(appId), PacketField::U32(source), PacketField::Bool(success)});
  });
  return HostAnswer::Empty();
}

void WorldResponder::Later(std::uint32_t delayMs, std::function<void()> work) {
  auto id = std::make_shared<KVRunLoop::TimerId>(0);
  *id = KVRunLoop::Instance().AddTimer(delayMs, 0, [this, id, work = std::move(work)] {
    timers_.erase(*id);
    work();
  });
  timers_.insert(*id);
}
