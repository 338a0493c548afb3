// zelvo-notifyd's server of org.freedesktop.Notifications, version 1.2, on a bus
// connection: every notice becomes a dynamic message of its program in the push
// store, and what the user does to that message goes back to the program as the
// interface's signals. The store's change journal tells the server of deletes
// made elsewhere (the message center's dynamic tab, pushctl).
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <zelvo/pushrelay/PushRelayApi.h>

#include "BubbleStack.h"
#include "ChangeRelay.h"
#include "DesktopIcons.h"
#include "NoticeRecord.h"
#include "PushRelayStore.h"
#include "RelayLoop.h"
#include "ZelvoState.h"

namespace DeskNotices {

inline constexpr char kBusName[] = "org.freedesktop.Notifications";
inline constexpr char kObjectPath[] = "/org/freedesktop/Notifications";

// The interface's reasons for NotificationClosed.
enum class CloseReason : std::uint32_t { Expired = 1, Dismissed = 2, ClosedByCall = 3, Undefined = 4 };

class NoticeServer {
 public:
  // store and world must outlive the server; bubbles may be null (none shown).
  NoticeServer(PushRelay::PushRelayStore& store, ZelvoState::World& world, BubbleStack* bubbles,
               DesktopIcons icons = DesktopIcons());
  ~NoticeServer();
  NoticeServer(const NoticeServer&) = delete;
  NoticeServer& operator=(const NoticeServer&) = delete;

  // Serves the objects on the connection (the name is the caller's business).
  bool Register(GDBusConnection* connection, std::string* error);

  // The calls, as the bus handlers make them; also for tests.
  struct Answer {
    std::uint32_t id = 0;
    std::string error;  // a D-Bus error's message; empty on success
  };
  Answer Notify(const NoticeRequest& request, const ImageData* image);
  // A Notify call of the bus, answered once its batch is committed: the calls of
  // one turn of the run loop go into the store as one transaction.
  struct QueuedNotice {
    NoticeRequest request;
    std::optional<ImageData> image;
    GDBusMethodInvocation* invocation;  // answered (and so released) by Flush
  };
  void Queue(QueuedNotice notice);
  void Flush();
  bool Close(std::uint32_t id);
  // The message of notice `id` was opened in the message center.
  void Open(std::uint32_t id);

  // The store's journal reached the server (the relay calls it).
  void OnStoreChange(const PushCommand& command);

  // A bubble went (BubbleStack's listener).
  void OnBubbleEnd(std::uint32_t id, BubbleStack::End end);

  std::size_t OpenCount() const;

  // The newest messages a desktop program keeps in the history.
  static constexpr DWORD kHistoryLimit = 200;

 private:
  struct Notice {
    DWORD appId = 0;
    NoticeRecord record;
    bool inStore = false;
    bool closed = false;  // the program was told; the message may stay in the history
  };

  // OpenNotice: Open once the bus says the caller is this user's.
  void OpenFor(const gchar* sender, GVariant* parameters, GDBusMethodInvocation* invocation);
  void OpenDynamicTab();
  void KeepHistory(DWORD appId);
  void Emit(const char* signal, GVariant* arguments);
  void Closed(std::uint32_t id, Notice& notice, CloseReason reason);
  std::string StoreIcon(DWORD appId, const NoticeRequest& request, const std::optional<DesktopEntry>& entry,
                        const ImageData* image);
  void LoadFromStore();
  void Forget(std::uint32_t id);

  static void HandleCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                         const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                         gpointer self);
  static void OnJournal(const PushCommand* command);

  PushRelay::PushRelayStore& store_;
  ZelvoState::World& world_;
  BubbleStack* bubbles_;
  DesktopIcons icons_;
  std::unique_ptr<PushRelay::RelayLoop> loop_;
  std::unique_ptr<PushRelay::ChangeRelay> relay_;
  GDBusConnection* connection_ = nullptr;
  std::vector<guint> registrations_;
  std::map<std::uint32_t, Notice> notices_;
  std::uint32_t lastId_ = 0;
  // A burst's answers wait for at most this many notices.
  static constexpr std::size_t kBatchLimit = 500;
  std::vector<QueuedNotice> queued_;
  guint flushSource_ = 0;
};

}  // namespace DeskNotices
