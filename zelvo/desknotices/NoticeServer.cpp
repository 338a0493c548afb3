/*
 * Serves desktop notification calls from D-Bus by turning each notice into a message in the push
 * store and, when there is a bubble stack, a bubble. HandleCall parses a Notify call and queues
 * it; Flush runs the queue through Notify in one store transaction and answers the callers
 * afterwards. The map notices_ ties the ids given to programs to the stored messages, and an entry
 * lives until it is both closed and out of the store. Closing can start from the program, a
 * bubble, the history limit or a delete seen in the journal, and all of these go through Closed
 * and then Forget.
 */
#include "NoticeServer.h"

#include <algorithm>
#include <iostream>
#include <set>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "DesktopApps.h"

namespace DeskNotices {

namespace {

constexpr char kMessageCenterAppId[] = "1001";

// The argument types here must agree with the format strings in RequestOf, HandleCall and the Emit
// calls, which read and build the values by position.
constexpr char kInterfaceXml[] = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
</node>)xml";

// Served on a path of its own but by the same HandleCall, which looks only at the method name, so
// a name added here must not repeat one of the notification interface.
constexpr char kOpenInterfaceXml[] = R"xml(
<node>
  <interface name="org.zelvo.DeskNotices">
    <method name="OpenNotice">
      <arg type="u" name="id" direction="in"/>
    </method>
  </interface>
</node>)xml";

// The one server of this process: the journal's callbacks are plain functions.
NoticeServer* gServer = nullptr;

// Gives an empty string for a hint that is missing or of another type. The text is copied before
// the unref, because the pointer belongs to the variant.
std::string StringHint(GVariant* hints, const char* name) {
  std::string value;
  if (GVariant* v = g_variant_lookup_value(hints, name, G_VARIANT_TYPE_STRING)) {
    value = g_variant_get_string(v, nullptr);
    g_variant_unref(v);
  }
  return value;
}

// Tries the three hint names in order and takes the first that has the expected type. The picture
// is only copied here; HandleCall checks it with ImageDataProblem before it is used.
std::optional<ImageData> ImageHint(GVariant* hints) {
  for (const char* name : {"image-data", "image_data", "icon_data"}) {
    GVariant* v = g_variant_lookup_value(hints, name, G_VARIANT_TYPE("(iiibiiay)"));
    if (!v) continue;
    ImageData image;
    // GVariant writes a gboolean, which is as wide as an int, so the flag is read into a local of
    // that type and then converted.
    gboolean alpha = FALSE;
    GVariant* bytes = nullptr;
    g_variant_get(v, "(iiibii@ay)", &image.width, &image.height, &image.rowstride, &alpha, &image.bitsPerSample,
                  &image.channels, &bytes);
    image.hasAlpha = alpha;
    gsize size = 0;
    // With an element size of 1 the returned count is the number of bytes; an empty array may come
    // back as null, which leaves image.bytes empty.
    const void* data = g_variant_get_fixed_array(bytes, &size, 1);
    if (data && size) image.bytes.assign(static_cast<const char*>(data), size);
    g_variant_unref(bytes);
    g_variant_unref(v);
    return image;
  }
  return std::nullopt;
}

// The caller owns the reference left in hintsOut and must release it; HandleCall keeps it long
// enough to read the picture from the same hints.
NoticeRequest RequestOf(GVariant* parameters, GVariant** hintsOut) {
  NoticeRequest request;
  const gchar *appName = nullptr, *appIcon = nullptr, *summary = nullptr, *body = nullptr;
  GVariant* actions = nullptr;
  // The & strings are borrowed from parameters and copied below, while the @ values are new
  // references that need an unref.
  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &appName, &request.replacesId, &appIcon, &summary, &body,
                &actions, hintsOut, &request.expireTimeout);
  request.appName = appName;
  request.appIcon = appIcon;
  request.summary = summary;
  request.body = body;
  const gsize count = g_variant_n_children(actions);
  // Bounds what is copied however long the sender's array is. The interface lists actions as key,
  // label, key, label, so the even cap never separates a key from its label.
  for (gsize i = 0; i < count && i < 2 * kActionLimit + 2; ++i) {
    const gchar* action = nullptr;
    g_variant_get_child(actions, i, "&s", &action);
    request.actions.emplace_back(action);
  }
  g_variant_unref(actions);
  GVariant* hints = *hintsOut;
  // The urgency is a byte; some programs send another integer type, which the
  // interface does not allow: such a hint counts as absent.
  if (GVariant* v = g_variant_lookup_value(hints, "urgency", G_VARIANT_TYPE_BYTE)) {
    request.urgency = g_variant_get_byte(v);
    g_variant_unref(v);
  }
  if (GVariant* v = g_variant_lookup_value(hints, "resident", G_VARIANT_TYPE_BOOLEAN)) {
    request.resident = g_variant_get_boolean(v);
    g_variant_unref(v);
  }
  request.desktopEntry = StringHint(hints, "desktop-entry");
  request.imagePath = StringHint(hints, "image-path");
  // The underscore spelling is an older name of the same hint and counts only when the newer one
  // gave nothing.
  if (request.imagePath.empty()) request.imagePath = StringHint(hints, "image_path");
  return request;
}

}  // namespace

NoticeServer::NoticeServer(PushRelay::PushRelayStore& store, ZelvoState::World& world, BubbleStack* bubbles,
                           DesktopIcons icons)
    : store_(store), world_(world), bubbles_(bubbles), icons_(std::move(icons)) {
  // Set before the relay is given OnJournal, which drops every command while this pointer is null.
  gServer = this;
  loop_ = PushRelay::MakeUiRelayLoop();
  relay_ = std::make_unique<PushRelay::ChangeRelay>(store_, loop_.get());
  relay_->Add(&NoticeServer::OnJournal, 0, 0, ToNumber(PushKindBit::Dynamic),
              ToNumber(PushEventBit::Removed));
  LoadFromStore();
}

NoticeServer::~NoticeServer() {
  // First, while the connection and the store can still be used: queued callers get their answers,
  // and the idle source that holds a bare pointer to this server is removed.
  Flush();
  relay_->Remove(&NoticeServer::OnJournal);
  relay_.reset();
  // The registrations carry this server as their user data, so they must end before it does.
  for (guint id : registrations_) g_dbus_connection_unregister_object(connection_, id);
  if (connection_) g_object_unref(connection_);
  if (gServer == this) gServer = nullptr;
}

// Takes a reference on the connection and puts both objects on it. After a failure the ids
// registered so far stay in registrations_, and the destructor takes them off.
bool NoticeServer::Register(GDBusConnection* connection, std::string* error) {
  static const GDBusInterfaceVTable kVTable = {&NoticeServer::HandleCall, nullptr, nullptr, {}};
  connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
  for (auto [xml, path] : {std::pair{kInterfaceXml, kObjectPath}, std::pair{kOpenInterfaceXml, ZelvoState::kNoticeOpenPath}}) {
    GError* failure = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, &failure);
    // When the XML does not parse, registration is skipped, so failure still holds the parser's
    // message. An id of 0 means failure in both cases.
    guint id = node ? g_dbus_connection_register_object(connection, path, node->interfaces[0], &kVTable, this,
                                                        nullptr, &failure)
                    : 0;
    // The registration keeps its own reference to the interface description, so the node can go at
    // once.
    if (node) g_dbus_node_info_unref(node);
    if (!id) {
      if (error) *error = failure ? failure->message : "the object could not be registered";
      g_clear_error(&failure);
      return false;
    }
    registrations_.push_back(id);
  }
  return true;
}

// Notices of earlier runs still in the store stay closable, and ids go on after
// theirs, so that a program's replaces_id never meets another program's notice.
void NoticeServer::LoadFromStore() {
  MsgGroupRecord* groups = nullptr;
  const DWORD count = store_.GroupList({.box = PushRelay::GroupBox::Dynamic}, &groups);
  for (DWORD g = 0; g < count; ++g) {
    const DWORD appId = DynamicGroupAppId(groups[g]);
    if (!ZelvoState::IsDesktopAppId(appId)) continue;
    for (DWORD i = 0; i < groups[g].itemCount; ++i) {
      // The id is recovered from the parameter that Notify stored with the message; messages
      // without a readable one are not tracked.
      std::optional<std::uint32_t> id = ZelvoState::NoticeIdOfPushParam(DynamicItems(groups[g])[i].pushParam);
      if (!id) continue;
      Notice& notice = notices_[*id];
      notice.appId = appId;
      notice.inStore = true;
      notice.record.text = DynamicItems(groups[g])[i].text;
      // Stored ids 3, 7 and 5 leave lastId_ at 7, so the next new notice gets 8. After a failed
      // batch the counter is not lowered either.
      lastId_ = std::max(lastId_, *id);
    }
  }
  if (count) store_.FreeGroupList(PushRelay::GroupBox::Dynamic, groups);
}

// Returns the full path of the program's icon, or an empty string when no source yields one. Once
// an icon is recorded for the app, later notices reuse it without looking at their own pictures.
std::string NoticeServer::StoreIcon(DWORD appId, const NoticeRequest& request,
                                    const std::optional<DesktopEntry>& entry, const ImageData* image) {
  std::optional<ZelvoState::AppInfo> app = world_.App(appId);
  if (!app) return {};
  if (!app->icon48.empty()) return world_.IconPath(app->icon48).string();
  // The app's own picture first; a notice's picture only when it has none.
  const std::string relative = "Data/AppIcons/desktop-" + std::to_string(appId) + ".png";
  const std::filesystem::path to = world_.IconPath(relative);
  bool written = false;
  // The order is the desktop entry's icon, the app_icon argument, then the image path. A source
  // that is found but cannot be written falls through to the next, and raw image data comes last.
  for (const std::string& source : {entry ? entry->icon : std::string(), request.appIcon, request.imagePath}) {
    if (std::optional<std::filesystem::path> file = icons_.Find(source)) {
      written = DesktopIcons::WritePng(*file, to, 48);
      if (written) break;
    }
  }
  if (!written && image) written = DesktopIcons::WritePng(*image, to, 48);
  if (!written) return {};
  // Both sizes name the same 48 pixel file. Recording it through PutApp is what makes the early
  // return above work for the next notice.
  app->icon16 = app->icon48 = relative;
  world_.PutApp(*app);
  return to.string();
}

// Flush calls this inside a store batch, so a returned id is final only once that batch commits.
// An answer with id 0 carries an error text.
NoticeServer::Answer NoticeServer::Notify(const NoticeRequest& request, const ImageData* image) {
  NoticeRecord record = MakeNoticeRecord(request);
  std::optional<DesktopEntry> entry;
  if (std::optional<std::string> name = DesktopEntryName(request.desktopEntry)) entry = icons_.Entry(*name);
  // The desktop entry's name is preferred for display, but the program is identified by
  // record.appKey.
  const std::string displayName = entry && !entry->name.empty() ? BoundedText(entry->name, 128) : record.appName;
  std::optional<std::uint32_t> appId = world_.DesktopAppId(record.appKey, displayName);
  if (!appId) return {0, "the platform's world could not record the program " + displayName};
  record.appName = displayName;
  const std::string icon = StoreIcon(*appId, request, entry, image);

  // A replaces_id of another program's notice, or of none, gets a new id: a
  // program may only replace its own.
  std::uint32_t id = 0;
  auto replaced = notices_.find(request.replacesId);
  if (request.replacesId != 0 && replaced != notices_.end() && replaced->second.appId == *appId) id = request.replacesId;
  if (id == 0) {
    // Skips 0, which means no notice, and ids still in the map. After 4294967295 the counter wraps
    // to 0, goes on to 1, and to 2 if 1 is still known.
    do ++lastId_;
    while (lastId_ == 0 || notices_.count(lastId_));
    id = lastId_;
  }

  // The push parameter is the link from the stored message back to the notice: LoadFromStore,
  // KeepHistory and OnStoreChange all read the id out of it.
  PushRelay::DynamicPost post{.appId = *appId, .title = record.summary, .text = record.text,
                              .pushParam = ZelvoState::NoticePushParam(id)};
  // Critical notices reach the user even from a shielded program.
  post.passesShield = record.urgency == Urgency::Critical;
  Notice& notice = notices_[id];
  // Read before anything changes, because operator[] above makes a fresh entry with inStore false
  // for a new id.
  const bool wasInStore = notice.inStore;
  // A replacement first tries to change the existing message. If the store no longer replaces it,
  // the notice is posted as a new message.
  bool stored = wasInStore && store_.ReplaceDynamic(post.pushParam, post);
  bool muted = false;
  if (!stored) {
    const PushRelay::PostOutcome outcome = store_.PostDynamic(post);
    if (outcome == PushRelay::PostOutcome::Failed) {
      if (!wasInStore) notices_.erase(id);
      return {0, "the push store could not keep the notice"};
    }
    stored = outcome == PushRelay::PostOutcome::Posted;
    // A shielded notice is not an error: the program still gets an id and can close it, but there
    // is no message and no bubble.
    muted = outcome == PushRelay::PostOutcome::Shielded;
  }
  notice.appId = *appId;
  notice.record = std::move(record);
  notice.inStore = stored;
  // Replacing a notice that was closed but still in the history opens it again, so it can be
  // reported closed once more.
  notice.closed = false;
  // Replacing a message adds none, so the history is trimmed only after a notice that is new to
  // the store.
  if (stored && !wasInStore) KeepHistory(*appId);

  if (bubbles_) {
    if (muted) {
      // The notice may be replacing one whose bubble is still on screen.
      bubbles_->Remove(id);
    } else {
      bubbles_->Show({.id = id, .appName = notice.record.appName, .summary = notice.record.summary,
                      .body = notice.record.body, .icon = icon, .showMs = notice.record.showMs});
    }
  }
  return {id, {}};
}

// Takes over the invocation, which stays unanswered until Flush. Only the first notice of a batch
// schedules the idle source; reaching kBatchLimit flushes without waiting for it.
void NoticeServer::Queue(QueuedNotice notice) {
  queued_.push_back(std::move(notice));
  if (queued_.size() >= kBatchLimit) {
    Flush();
  } else if (queued_.size() == 1) {
    // After the calls already at hand: those that came in one turn share the commit.
    flushSource_ = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer self) {
          auto* server = static_cast<NoticeServer*>(self);
          // Cleared first so that Flush does not remove the source that is running; the return
          // value below ends it.
          server->flushSource_ = 0;
          server->Flush();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  }
}

void NoticeServer::Flush() {
  if (flushSource_) g_source_remove(flushSource_);
  flushSource_ = 0;
  // The queue is emptied before any work, so a notice queued from now on starts a new batch with
  // its own idle source.
  std::vector<QueuedNotice> batch = std::move(queued_);
  queued_.clear();
  std::vector<Answer> answers(batch.size());
  // The function returns true even if single notices failed, so one bad notice does not undo the
  // others. Of three calls whose second fails, the first and third get ids and the second an
  // error.
  const bool committed = store_.InBatch([&] {
    for (std::size_t i = 0; i < batch.size(); ++i)
      answers[i] = Notify(batch[i].request, batch[i].image ? &*batch[i].image : nullptr);
    return true;
  });
  if (!committed) {
    // Nothing of the batch was kept: what the server knows is read again from the store.
    for (const Answer& answer : answers)
      if (bubbles_ && answer.id) bubbles_->Remove(answer.id);
    notices_.clear();
    LoadFromStore();
  }
  // Answers go out only after the commit is decided, so no program receives an id whose message
  // was rolled back.
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const Answer& answer = answers[i];
    if (committed && answer.error.empty()) {
      g_dbus_method_invocation_return_value(batch[i].invocation, g_variant_new("(u)", answer.id));
    } else {
      const std::string error = committed ? answer.error : "the push store could not keep the notice";
      g_dbus_method_invocation_return_dbus_error(batch[i].invocation, "org.freedesktop.DBus.Error.Failed",
                                                 error.c_str());
    }
  }
}

// A program's oldest messages make room for its newest: those that go out of
// the history close as nobody asked for (reason 4) if still open.
void NoticeServer::KeepHistory(DWORD appId) {
  for (const std::string& param : store_.KeepNewestDynamic(appId, kHistoryLimit)) {
    std::optional<std::uint32_t> id = ZelvoState::NoticeIdOfPushParam(param);
    // A dropped message with no readable id, or whose notice is not in the map, needs no signal.
    auto it = id ? notices_.find(*id) : notices_.end();
    if (it == notices_.end()) continue;
    // Must come before Forget, which keeps entries that are still in the store.
    it->second.inStore = false;
    Closed(*id, it->second, CloseReason::Undefined);
    Forget(*id);
  }
}

void NoticeServer::Emit(const char* signal, GVariant* arguments) {
  // Takes over the floating reference of a fresh variant, so it is released below even when there
  // is no connection to send on.
  g_variant_ref_sink(arguments);
  if (connection_)
    g_dbus_connection_emit_signal(connection_, nullptr, kObjectPath, kBusName, signal, arguments, nullptr);
  g_variant_unref(arguments);
}

// Tells the program at most once per opening, while the bubble is removed on every call. The entry
// stays in the map, so callers follow with Forget.
void NoticeServer::Closed(std::uint32_t id, Notice& notice, CloseReason reason) {
  if (bubbles_) bubbles_->Remove(id);
  if (notice.closed) return;
  notice.closed = true;
  Emit("NotificationClosed", g_variant_new("(uu)", id, static_cast<std::uint32_t>(reason)));
}

// Erases an entry only when it is closed and its message is gone; until then the id can still be
// opened or replaced from the history. References to the notice may be invalid after this call.
void NoticeServer::Forget(std::uint32_t id) {
  auto it = notices_.find(id);
  if (it != notices_.end() && it->second.closed && !it->second.inStore) notices_.erase(it);
}

bool NoticeServer::Close(std::uint32_t id) {
  auto it = notices_.find(id);
  if (it == notices_.end()) return false;
  Notice& notice = it->second;
  // The program withdraws its notice: it leaves the history too.
  if (notice.inStore) {
    // Cleared before the delete, so that when the journal reports it, OnStoreChange does not take
    // it for a deletion by the user.
    notice.inStore = false;
    store_.DeleteDynamicWithParam(notice.appId, ZelvoState::NoticePushParam(id));
  }
  Closed(id, notice, CloseReason::ClosedByCall);
  Forget(id);
  return true;
}

// Does nothing for an unknown id or a notice without a default action. A notice already closed but
// still in the history can be opened too; its action is sent without a second close signal.
void NoticeServer::Open(std::uint32_t id) {
  auto it = notices_.find(id);
  if (it == notices_.end() || !it->second.record.hasDefault) return;
  // Sent before the close, since a program may drop what it knows of a notice once it hears that
  // it closed.
  Emit("ActionInvoked", g_variant_new("(us)", id, "default"));
  if (!it->second.record.resident) Closed(id, it->second, CloseReason::Dismissed);
  Forget(id);
}

// An open invokes the program's default action, so only the user's own
// processes may ask for one: the bus tells whose the caller's connection is
// (a session bus may let other users connect).
void NoticeServer::OpenFor(const gchar* sender, GVariant* parameters, GDBusMethodInvocation* invocation) {
  guint32 id = 0;
  g_variant_get(parameters, "(u)", &id);
  struct Pending {
    NoticeServer* server;
    guint32 id;
    GDBusMethodInvocation* invocation;
  };
  // The answer comes after this call returns, so the id is copied and an extra reference keeps the
  // invocation until the callback.
  auto* pending = new Pending{this, id, G_DBUS_METHOD_INVOCATION(g_object_ref(invocation))};
  g_dbus_connection_call(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixUser",
      g_variant_new("(s)", sender ? sender : ""), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        guint32 uid = 0;
        const bool known = reply != nullptr;
        if (reply) {
          g_variant_get(reply, "(u)", &uid);
          g_variant_unref(reply);
        }
        if (known && uid == getuid()) {
          // If the server was destroyed while the bus was asked, gServer no longer matches and the
          // old pointer is not used. The caller gets an empty reply whether or not the id was
          // known.
          if (gServer == pending->server) pending->server->Open(pending->id);
          g_dbus_method_invocation_return_value(pending->invocation, nullptr);
        } else {
          g_dbus_method_invocation_return_dbus_error(pending->invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                     "only the user's own processes open notices");
        }
        g_object_unref(pending->invocation);
      },
      pending);
}

// Ends the notice but not its message: an expired or dismissed notice stays in the history, and
// Forget drops only those without a stored message.
void NoticeServer::OnBubbleEnd(std::uint32_t id, BubbleStack::End end) {
  auto it = notices_.find(id);
  if (it == notices_.end()) return;
  switch (end) {
    case BubbleStack::End::Expired:
      Closed(id, it->second, CloseReason::Expired);
      break;
    case BubbleStack::End::Dismissed:
      Closed(id, it->second, CloseReason::Dismissed);
      break;
    case BubbleStack::End::Clicked:
      if (it->second.record.hasDefault) {
        Open(id);
        // Open has already called Forget, so the iterator may be invalid here.
        return;
      }
      // Without an action of its own the notice leads to the message center's dynamic tab.
      OpenDynamicTab();
      Closed(id, it->second, CloseReason::Dismissed);
      break;
  }
  Forget(id);
}

// The root's host starts the message center on its dynamic tab, or hands the
// launch to the one already running (one instance per app and root).
void NoticeServer::OpenDynamicTab() {
  const std::filesystem::path root = world_.Root();
  std::vector<std::string> args{(root / "bin" / "zelvo-host").string(),
                                "--root",
                                root.string(),
                                "--app",
                                (root / "SysApps" / "messagecenter" / "libmessagecenter.so").string(),
                                "--app-id",
                                kMessageCenterAppId,
                                "--launch",
                                "mode=app&msgType=1"};
  // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
  // null entry ends the list.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::cerr << "zelvo-notifyd: cannot start " << args[0] << " for the message center\n";
    return;
  }
  // Reaped on the side: a first start runs for as long as the user keeps the window.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void NoticeServer::OnStoreChange(const PushCommand& command) {
  if (!ZelvoState::IsDesktopAppId(command.appId)) return;
  // The journal names the app, not the message: what is left of the app tells
  // which of its notices were deleted.
  std::set<std::uint32_t> left;
  MsgGroupRecord* groups = nullptr;
  const DWORD count = store_.GroupList({.box = PushRelay::GroupBox::Dynamic, .appId = command.appId}, &groups);
  for (DWORD g = 0; g < count; ++g)
    for (DWORD i = 0; i < groups[g].itemCount; ++i)
      if (auto id = ZelvoState::NoticeIdOfPushParam(DynamicItems(groups[g])[i].pushParam)) left.insert(*id);
  if (count) store_.FreeGroupList(PushRelay::GroupBox::Dynamic, groups);
  // Collected first, because Forget erases from the map being walked. With notices 4, 5 and 6
  // stored and only 4 and 6 left, 5 is closed as dismissed; shielded notices are passed over, as
  // they have no message.
  std::vector<std::uint32_t> gone;
  for (auto& [id, notice] : notices_)
    if (notice.appId == command.appId && notice.inStore && !left.count(id)) gone.push_back(id);
  for (std::uint32_t id : gone) {
    Notice& notice = notices_[id];
    notice.inStore = false;
    Closed(id, notice, CloseReason::Dismissed);
    Forget(id);
  }
}

// Counts shielded notices and those loaded from the store as well, as long as no close was
// reported.
std::size_t NoticeServer::OpenCount() const {
  return std::count_if(notices_.begin(), notices_.end(), [](const auto& n) { return !n.second.closed; });
}

void NoticeServer::OnJournal(const PushCommand* command) {
  if (gServer && command) gServer->OnStoreChange(*command);
}

// GDBus checks the arguments against the registered XML before calling, so the formats below can
// rely on their types. Notify and OpenNotice are answered later, the other methods before this
// returns.
void NoticeServer::HandleCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto* server = static_cast<NoticeServer*>(self);
  const std::string_view name = method;
  if (name == "Notify") {
    GVariant* hints = nullptr;
    NoticeRequest request = RequestOf(parameters, &hints);
    std::optional<ImageData> image = ImageHint(hints);
    g_variant_unref(hints);
    if (image) {
      if (std::string problem = ImageDataProblem(*image); !problem.empty()) {
        std::cerr << "zelvo-notifyd: picture of a notice left out: " << problem << "\n";
        // Only the picture is dropped; the notice itself still goes on.
        image.reset();
      }
    }
    server->Queue({std::move(request), std::move(image), invocation});
  } else if (name == "OpenNotice") {
    server->OpenFor(sender, parameters, invocation);
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    if (!server->Close(id)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.Notifications.Error.NotFound",
                                                 ("no notice " + std::to_string(id)).c_str());
      return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "GetCapabilities") {
    // No "body-markup": the body's markup is reduced to plain text, not drawn.
    const gchar* capabilities[] = {"body", "actions", "persistence", "icon-static", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(ssss)", "zelvo-notifyd", "Zelvo", "1.0", "1.2"));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

}  // namespace DeskNotices
