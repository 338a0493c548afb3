// zelvo-notifyd as programs meet it: the real server on a private session bus,
// posted to by notify-send and asked by gdbus, its store read as the message
// center reads it.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BusSupport.h"
#include "DesktopApps.h"
#include "NoticeServer.h"
#include "PushRelayStore.h"
#include "ZelvoState.h"
#include "../support/TempDir.h"

// C linkage carries no parameter types, so the linker will not notice if this declaration drifts
// from the definition; keep the two in step by hand.
extern "C" DWORD ZCRunApp(DWORD appId, const WCHAR* launchText);

namespace {

using DeskNoticesTest::Child;
using DeskNoticesTest::WaitFor;

// Holds copies of a stored row, so it stays valid after the store's group list is freed.
struct StoredNotice {
  DWORD appId;
  std::string text;
  std::string param;
};

// Each test gets a folder, a bus and a server process of its own. Clients run as further
// processes, while the store and the app list are opened directly from the test's process, so what
// is checked is what the server really wrote.
class NoticeServerBus : public ::testing::Test {
 protected:
  // A client that calls before the server owns its name would fail, so the tests start only once
  // the server has printed "serving". A failed assertion here also keeps the test body from
  // running.
  void SetUp() override {
    std::filesystem::create_directories(Root() / "Data");
    server_ = StartServer({});
    ASSERT_TRUE(WaitFor([&] { return server_->Output().find("serving") != std::string::npos; }))
        << server_->Output();
  }

  // A folder below the temporary one, so that the bus's files and the children's outputs stay out
  // of the server's root.
  std::filesystem::path Root() const { return std::filesystem::path(dir_.Path()) / "root"; }

  // Returns without waiting for the server to be ready: the caller waits for "serving" or, where
  // the start should fail, for the exit code.
  std::unique_ptr<Child> StartServer(std::vector<std::string> extra) {
    std::vector<std::string> args{std::string(ZELVO_TEST_BIN) + "/zelvo-notifyd", "--root", Root().string(),
                                  "--no-bubbles"};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<Child>(args, Scratch("server"));
  }

  // Child truncates its output file on start, so a shared name would wipe the output of a child
  // that still runs. The counter keeps names apart: server1.out, then client2.out.
  std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::path(dir_.Path()) / (name + std::to_string(++scratch_) + ".out");
  }

  // Runs a client to its end: its exit code and output.
  std::pair<int, std::string> Run(const std::vector<std::string>& args) {
    // The output is read only after the wait, when the client has written all of it. A client that
    // does not end within the bounded wait gives -1 and is stopped when child goes out of scope.
    Child child(args, Scratch("client"));
    const int code = child.Wait();
    return {code, child.Output()};
  }
  // The exit code is dropped on purpose: Child sends standard error to the same file, so a D-Bus
  // error shows up in the returned text and can be searched for there.
  std::string Gdbus(const std::string& method, std::vector<std::string> args = {}) {
    std::vector<std::string> call{"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                                  "--object-path", "/org/freedesktop/Notifications", "--method",
                                  "org.freedesktop.Notifications." + method};
    call.insert(call.end(), args.begin(), args.end());
    return Run(call).second;
  }
  // With -p notify-send prints the notice's id. Text that does not start with a number gives 0,
  // which the tests treat as no id.
  std::uint32_t NotifySend(std::vector<std::string> args) {
    args.insert(args.begin(), {"notify-send", "-p"});
    auto [code, out] = Run(args);
    EXPECT_EQ(code, 0) << out;
    return static_cast<std::uint32_t>(std::strtoul(out.c_str(), nullptr, 10));
  }

  // Opens the store afresh on each call and flattens its groups into one list. The rows are copied
  // before FreeGroupList releases the memory they lie in; with no groups there is nothing to free.
  std::vector<StoredNotice> Stored() {
    auto opened = PushRelay::PushRelayStore::Open(Root() / "Data");
    std::vector<StoredNotice> notices;
    MsgGroupRecord* groups = nullptr;
    const DWORD count = opened.store->GroupList({.box = PushRelay::GroupBox::Dynamic}, &groups);
    for (DWORD g = 0; g < count; ++g)
      for (DWORD i = 0; i < groups[g].itemCount; ++i)
        notices.push_back({DynamicGroupAppId(groups[g]), DynamicItems(groups[g])[i].text,
                           DynamicItems(groups[g])[i].pushParam});
    if (count) opened.store->FreeGroupList(PushRelay::GroupBox::Dynamic, groups);
    return notices;
  }
  // Gives 0 when no app has this name. The app list is opened anew so that programs the server has
  // just registered are found.
  DWORD AppIdOf(const std::string& name) {
    auto world = ZelvoState::World::Open(Root());
    for (const auto& app : world->Apps())
      if (app.name == name) return app.id;
    return 0;
  }

  // The order of these members matters: the bus writes its files into dir_, and the server needs
  // the bus. They are destroyed in reverse, so the server stops first, then the bus, and the
  // folder goes last.
  TempDir dir_;
  DeskNoticesTest::PrivateBus bus_{dir_.Path()};
  std::unique_ptr<Child> server_;
  int scratch_ = 0;
};

TEST_F(NoticeServerBus, NotifySendBecomesADynamicMessageOfItsProgramAndReplaceIdUpdatesIt) {
  const std::uint32_t id = NotifySend({"-a", "Builder", "Build finished", "All 418 tests passed"});
  ASSERT_NE(id, 0u);
  const DWORD appId = AppIdOf("Builder");
  EXPECT_TRUE(ZelvoState::IsDesktopAppId(appId));
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].appId, appId);
  EXPECT_EQ(stored[0].text, "Build finished: All 418 tests passed");
  // The row's parameter carries the notice's id, which is how opening the row later finds the
  // notice again.
  EXPECT_EQ(stored[0].param, ZelvoState::NoticePushParam(id));
  EXPECT_TRUE(ZelvoState::World::Open(Root())->IsInstalled(appId));

  // Replacing keeps the id and rewrites the row in place, so the store still holds one message.
  EXPECT_EQ(NotifySend({"-a", "Builder", "--replace-id=" + std::to_string(id), "Build failed", "3 tests failed"}), id);
  stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text, "Build failed: 3 tests failed");

  // Another program is another app, and cannot take over the first one's notice.
  const std::uint32_t other = NotifySend({"-a", "Mailer", "--replace-id=" + std::to_string(id), "New mail"});
  EXPECT_NE(other, id);
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_NE(AppIdOf("Mailer"), appId);
}

TEST_F(NoticeServerBus, AnswersCapabilitiesAndServerInformation) {
  // The comparison is with the exact text gdbus prints for the reply, so the order of the
  // capabilities counts too.
  EXPECT_EQ(Gdbus("GetCapabilities"), "(['body', 'actions', 'persistence', 'icon-static'],)\n");
  EXPECT_EQ(Gdbus("GetServerInformation"), "('zelvo-notifyd', 'Zelvo', '1.0', '1.2')\n");
}

TEST_F(NoticeServerBus, DeletingTheMessageClosesTheNoticeWithReasonTwoAndCloseNotificationRemovesIt) {
  const std::uint32_t kept = NotifySend({"-a", "Builder", "First"});
  const std::uint32_t deleted = NotifySend({"-a", "Chat", "Second"});
  // The bus does not repeat signals for late listeners, so the monitor has to be attached before
  // anything is closed; its "is owned by" line is the sign that it is.
  Child monitor({"gdbus", "monitor", "--session", "--dest", "org.freedesktop.Notifications"}, Scratch("monitor"));
  ASSERT_TRUE(WaitFor([&] { return monitor.Output().find("is owned by") != std::string::npos; }));

  // What the dynamic tab's delete does, from another process than the server's.
  PushRelay::PushRelayStore::Open(Root() / "Data").store->DeleteDynamic(AppIdOf("Chat"), 0);
  // In the notification specification reason 2 means dismissed by the user and reason 3 closed by
  // a CloseNotification call, so the two ways of removal can be told apart.
  const std::string closed = "NotificationClosed (uint32 " + std::to_string(deleted) + ", uint32 2)";
  EXPECT_TRUE(WaitFor([&] { return monitor.Output().find(closed) != std::string::npos; })) << monitor.Output();

  EXPECT_EQ(Gdbus("CloseNotification", {std::to_string(kept)}), "()\n");
  const std::string byCall = "NotificationClosed (uint32 " + std::to_string(kept) + ", uint32 3)";
  // The monitor is a separate process and may write the signal after the call has already
  // returned, hence another wait.
  EXPECT_TRUE(WaitFor([&] { return monitor.Output().find(byCall) != std::string::npos; })) << monitor.Output();
  EXPECT_TRUE(Stored().empty());
  // The id was used up by the first call, so closing it again must be answered with an error
  // instead of a second signal.
  EXPECT_NE(Gdbus("CloseNotification", {std::to_string(kept)}).find("Error.NotFound"), std::string::npos);
}

TEST_F(NoticeServerBus, OpeningTheMessageThroughThePlatformCoreInvokesTheDefaultAction) {
  // With --wait notify-send stays until its notice is closed and prints the key of the chosen
  // action, so its output and exit show whether the action arrived.
  Child waiting({"notify-send", "-p", "-A", "default=Open", "--wait", "-a", "Mailer", "New mail"}, Scratch("wait"));
  ASSERT_TRUE(WaitFor([&] { return !Stored().empty(); }));
  const StoredNotice notice = Stored()[0];
  // The row's open action: RunAppWithSource's launch text through ZCRunApp.
  const std::u16string launch = u"mode=app&pushParam=" +
                                std::u16string(notice.param.begin(), notice.param.end()) +
                                u"&startSource=msg_center_dynamic";
  // This runs in the test's process, not in the server's; that the click got across shows only in
  // the waiting notify-send, which must end and print "default".
  ZCRunApp(notice.appId, launch.c_str());
  EXPECT_EQ(waiting.Wait(), 0);
  EXPECT_NE(waiting.Output().find("default"), std::string::npos) << waiting.Output();
}

// Opening a notice invokes its program's action: another user's process on the
// bus is refused, the user's own is served.
TEST_F(NoticeServerBus, OnlyTheUsersOwnProcessesOpenANotice) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to call as another user";
  Child waiting({"notify-send", "-p", "-A", "default=Open", "--wait", "-a", "Mailer", "New mail"}, Scratch("wait"));
  ASSERT_TRUE(WaitFor([&] { return !Stored().empty(); }));
  // Takes the prefix off the stored parameter: "desknotice:5" leaves "5", the argument OpenNotice
  // expects.
  const std::string id = Stored()[0].param.substr(std::string("desknotice:").size());
  const std::vector<std::string> open{"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                                      "--object-path", ZelvoState::kNoticeOpenPath, "--method",
                                      std::string(ZelvoState::kNoticeOpenInterface) + ".OpenNotice", id};
  // setpriv changes the user and groups and then runs the same gdbus command, so the two calls
  // differ only in who makes them. The private bus lets every user connect and send, so the
  // refusal has to come from the server.
  std::vector<std::string> asNobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  asNobody.insert(asNobody.end(), open.begin(), open.end());
  auto [refusedCode, refused] = Run(asNobody);
  EXPECT_NE(refusedCode, 0);
  EXPECT_NE(refused.find("AccessDenied"), std::string::npos) << refused;
  // The refused call must not have touched the notice: its sender still waits, and the user's own
  // call below can still open it.
  EXPECT_TRUE(waiting.Running());
  EXPECT_EQ(Run(open).first, 0);
  EXPECT_EQ(waiting.Wait(), 0);
  EXPECT_NE(waiting.Output().find("default"), std::string::npos) << waiting.Output();
}

TEST_F(NoticeServerBus, AShieldedProgramIsMutedExceptForCriticalNotices) {
  NotifySend({"-a", "Noisy", "One"});
  // The mute is set from another process while the server runs, so the server has to heed the
  // store's present state, not what it held at its start.
  PushRelay::PushRelayStore::Open(Root() / "Data").store->SetShielded(AppIdOf("Noisy"), true);
  EXPECT_NE(NotifySend({"-a", "Noisy", "Two"}), 0u);  // still answered with an id
  EXPECT_EQ(Stored().size(), 1u);
  NotifySend({"-a", "Noisy", "-u", "critical", "Disk full"});
  auto stored = Stored();
  ASSERT_EQ(stored.size(), 2u);
  // Only "One" and "Disk full" are stored, with the newer message second; "Two" left no row
  // although it got an id.
  EXPECT_EQ(stored[1].text, "Disk full");
}

TEST_F(NoticeServerBus, LeavesTheNameToAnotherOwnerUnlessAskedToReplace) {
  std::unique_ptr<Child> second = StartServer({});
  // The second server gives up with exit code 3 and mentions the option that would let it take the
  // name.
  EXPECT_EQ(second->Wait(), 3);
  EXPECT_NE(second->Output().find("--replace"), std::string::npos) << second->Output();
  EXPECT_TRUE(server_->Running());

  std::unique_ptr<Child> replacing = StartServer({"--replace"});
  ASSERT_TRUE(WaitFor([&] { return replacing->Output().find("serving") != std::string::npos; }));
  // The first server is sent no signal here: it must notice the loss of its name and end by itself
  // with code 0.
  EXPECT_EQ(server_->Wait(), 0);
  EXPECT_NE(server_->Output().find("another program took"), std::string::npos);
}

// ---- bad input, straight over GDBus ----

GVariant* NotifyArguments(const std::string& summary, const std::string& body, const std::string& icon,
                          GVariant* hints, std::uint32_t replaces = 0) {
  // The null stands for an empty list of actions, and -1 leaves the display time to the server.
  // The result is a floating reference that the D-Bus call consumes, so each value built here
  // serves one call only.
  return g_variant_new("(susssas@a{sv}i)", "Prober", replaces, icon.c_str(), summary.c_str(), body.c_str(),
                       nullptr, hints, -1);
}

// The type is given explicitly because an empty list of entries has no element to take it from.
GVariant* Hints(std::initializer_list<std::pair<const char*, GVariant*>> entries) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (auto [key, value] : entries) g_variant_builder_add(&builder, "{sv}", key, value);
  return g_variant_builder_end(&builder);
}

// The number of bytes is independent of the size fields so that they can contradict each other: 64
// by 64 with rowstride 256 needs 16384 bytes, and the case below sends 100.
GVariant* ImageDataHint(int width, int height, int rowstride, std::size_t bytes) {
  std::string data(bytes, '\x7f');
  return g_variant_new("(iiibii@ay)", width, height, rowstride, TRUE, 8, 4,
                       g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.data(), data.size(), 1));
}

TEST_F(NoticeServerBus, BadInputIsAnsweredAndTheStoreStaysWhole) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // Sends one Notify and waits without a time limit. A reply of another type than "(u)" counts as
  // an error, and any error fails the test and gives id 0.
  auto call = [&](GVariant* arguments) -> std::uint32_t {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.Notifications",
                                                  "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                  "Notify", arguments, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, &error);
    EXPECT_NE(reply, nullptr) << (error ? error->message : "");
    g_clear_error(&error);
    std::uint32_t id = 0;
    if (reply) g_variant_get(reply, "(u)", &id), g_variant_unref(reply);
    return id;
  };
  const std::string tenMegabytes(10u << 20, 'x');
  struct Case {
    const char* name;
    GVariant* arguments;
    std::string text;
  };
  const Case cases[] = {
      {"empty", NotifyArguments("", "", "", Hints({})), ""},
      {"10 MB summary and body", NotifyArguments(tenMegabytes, tenMegabytes, "", Hints({})), ""},
      {"hints of the wrong type",
       NotifyArguments("typed", "", "", Hints({{"urgency", g_variant_new_int32(2)}, {"desktop-entry", g_variant_new_int32(7)},
                                               {"image-data", g_variant_new_string("no")}})),
       "typed"},
      {"image-data shorter than its fields", NotifyArguments("picture", "", "", Hints({{"image-data", ImageDataHint(64, 64, 256, 100)}})),
       "picture"},
      {"app_icon outside the icon folders", NotifyArguments("outside", "", "/etc/passwd", Hints({})), "outside"},
      {"app_icon a URL", NotifyArguments("url", "", "https://icons.example/a.png", Hints({})), "url"},
      {"replaces_id that never existed", NotifyArguments("stale", "", "", Hints({}), 99999), "stale"},
  };
  std::set<std::uint32_t> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t id = call(c.arguments);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, 99999u);
    ids.insert(id);
  }
  // The set drops duplicates, so equal sizes prove that every case got an id of its own.
  EXPECT_EQ(ids.size(), std::size(cases));
  auto stored = Stored();
  ASSERT_EQ(stored.size(), std::size(cases));
  // Row 1 is the 10 MB case: it must be cut, yet keep a useful part, and stay shorter than the
  // field so that the closing zero fits.
  EXPECT_GT(stored[1].text.size(), 500u);
  EXPECT_LT(stored[1].text.size(), sizeof(DynamicItemRecord::text));
  EXPECT_FALSE(std::filesystem::exists(Root() / "Data/AppIcons")) << "no picture came from outside the icon folders";

  // A burst: every call goes before any answer is read; the answer to a later call
  // on the same connection comes after all of them were handled.
  for (int i = 0; i < 10000; ++i)
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           NotifyArguments("burst " + std::to_string(i), "", "", Hints({})), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  call(NotifyArguments("after the burst", "", "", Hints({})));
  // One program's history: its newest messages, every one a notice of its own.
  stored = Stored();
  // By now this program has sent 7 + 10000 + 1 = 10008 notices, and only the newest up to the
  // limit may remain.
  ASSERT_EQ(stored.size(), DeskNotices::NoticeServer::kHistoryLimit);
  std::set<std::string> params;
  for (const StoredNotice& notice : stored) params.insert(notice.param);
  EXPECT_EQ(params.size(), stored.size());
  EXPECT_TRUE(std::any_of(stored.begin(), stored.end(),
                          [](const StoredNotice& n) { return n.text.find("after the burst") != std::string::npos; }));
  EXPECT_TRUE(std::none_of(stored.begin(), stored.end(),
                           [](const StoredNotice& n) { return n.text.find("burst 0:") != std::string::npos || n.text == "burst 0"; }));

  // A program that goes before its answer.
  GDBusConnection* leaving = g_dbus_connection_new_for_address_sync(
      bus_.Address().c_str(), static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  // This is a connection of its own, not the shared one from g_bus_get_sync, so closing it leaves
  // bus usable for the check that follows.
  ASSERT_NE(leaving, nullptr);
  g_dbus_connection_call(leaving, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", NotifyArguments("gone", "", "", Hints({})), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  // The call above is only queued; without the flush the connection could close before the notice
  // has left.
  g_dbus_connection_flush_sync(leaving, nullptr, nullptr);
  g_dbus_connection_close_sync(leaving, nullptr, nullptr);
  g_object_unref(leaving);
  EXPECT_NE(call(NotifyArguments("still serving", "", "", Hints({}))), 0u);
  EXPECT_TRUE(server_->Running());
  g_object_unref(bus);
}

}  // namespace
