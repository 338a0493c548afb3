#include "apphost/WorldResponder.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <zelvo/groundwork/UtilConvert.h>

namespace {

// A call's fields in write order. A call has a handful, kept here without a
// block of their own.
class CallFields {
 public:
  explicit CallFields(std::span<const BYTE> buffer) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    std::size_t count = 0;
    for (packet_layout::FieldCursor cursor(buffer.data(), size); cursor.Next();) ++count;
    if (count > few_.size()) more_.resize(count);
    packet_layout::FieldBytes* at = count > few_.size() ? more_.data() : few_.data();
    packet_layout::FieldCursor cursor(buffer.data(), size);
    for (std::size_t i = count; i > 0;) at[--i] = *cursor.Next();
    fields_ = {at, count};
  }
  CallFields(const CallFields&) = delete;
  CallFields& operator=(const CallFields&) = delete;

  std::span<const packet_layout::FieldBytes> Fields() const { return fields_; }

 private:
  std::array<packet_layout::FieldBytes, 8> few_;
  std::vector<packet_layout::FieldBytes> more_;
  std::span<const packet_layout::FieldBytes> fields_;
};

// A field of the wrong width reads 0, as the app's own reader does.
DWORD U32At(std::span<const packet_layout::FieldBytes> fields, std::size_t i) {
  if (i >= fields.size() || fields[i].length != 4) return 0;
  return packet_layout::GetU32(fields[i].data);
}

bool BoolAt(std::span<const packet_layout::FieldBytes> fields, std::size_t i) {
  return i < fields.size() && fields[i].length == 1 && fields[i].data[0] != 0;
}

// A string field, or none (which reads as the empty string).
packet_layout::FieldBytes StrAt(std::span<const packet_layout::FieldBytes> fields, std::size_t i) {
  return i < fields.size() ? fields[i] : packet_layout::FieldBytes{};
}

// A result of one string field, the text being these pieces one after
// another. ASCII, as most of the world's texts are, is laid out straight into
// the packet; the bytes are those Encode gives.
HostAnswer Text(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  const DWORD length = static_cast<DWORD>(2 * (size + 1));
  std::vector<BYTE> bytes(4 + length + 4, 0);
  BYTE* at = bytes.data() + 4;
  for (std::string_view piece : pieces) {
    for (char c : piece) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        std::string utf8;
        for (std::string_view p : pieces) utf8 += p;
        return HostAnswer::With({PacketField::Str(Util::Convert::Utf8ToUtf16(utf8))});
      }
      *at = static_cast<BYTE>(c);
      at += 2;
    }
  }
  packet_layout::PutU32(bytes.data(), static_cast<DWORD>(bytes.size()));
  packet_layout::PutU32(bytes.data() + 4 + length, length);
  return HostAnswer::Raw(std::move(bytes));
}

HostAnswer Text(std::string_view utf8) { return Text({utf8}); }

HostAnswer IconText(const std::array<std::string_view, 3>& pieces) { return Text({pieces[0], pieces[1], pieces[2]}); }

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
  const CallFields read(call.buffer);
  const std::span<const packet_layout::FieldBytes> fields = read.Fields();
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

HostAnswer WorldResponder::QueryAppInfo(std::uint32_t appId, const packet_layout::FieldBytes& key) {
  // Read where the world keeps the row: the app asks several keys for every
  // row it shows. One pointer is all the look holds, which std::function
  // keeps without a block of its own.
  struct Asked {
    WorldResponder* self;
    const packet_layout::FieldBytes& key;
    std::optional<HostAnswer> answer{};
  } asked{this, key};
  world_.LookAtApp(appId, [at = &asked](const ZelvoState::AppInfo& app) { at->answer = at->self->DetailOf(app, at->key); });
  return asked.answer ? std::move(*asked.answer) : Text({});
}

HostAnswer WorldResponder::DetailOf(const ZelvoState::AppInfo& app, const packet_layout::FieldBytes& key) const {
  // Details held back answer empty until an update releases them.
  if (app.detailsHeldBack) return Text({});
  // Read in place: the key's length rules out most names at once.
  const DWORD units = packet_layout::StringUnits(key);
  auto is = [&](std::u16string_view name) { return name.size() == units && packet_layout::StringIs(key, name); };
  if (is(u"name")) return Text(app.name);
  if (is(u"logo_16_url")) return IconText(world_.IconPathPieces(app.icon16));
  if (is(u"logo_48_url")) return IconText(world_.IconPathPieces(app.icon48));
  if (is(u"class_name")) return Text(app.category);
  if (is(u"company_name")) return Text(app.maker);
  if (is(u"version")) return Text(app.version);
  if (is(u"online_date")) return Text(std::to_string(app.onlineDate));
  if (is(u"desc")) return Text(app.description);
  return Text({});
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
