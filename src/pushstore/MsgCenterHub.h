// The hub between the push store and the app's windows: it registers the
// store's callback, hands every push command to each observer in the order they
// were added, turns the platform's "AppRoamSetting" event for the shield flag
// into a push command of its own, and holds the current message kind, which
// outlives the windows.
#pragma once

#include <vector>

#include <zelvo/groundwork/KVObserverList.h>
#include <zelvo/pushrelay/MsgKind.h>

#include "pushstore/MsgObserver.h"

class MsgCenterHub {
 public:
  // Made on first use; destroyed when the library unloads.
  static MsgCenterHub& Instance();
  // The hub if it has been made, else null.
  static MsgCenterHub* IfMade();

  MsgCenterHub(const MsgCenterHub&) = delete;
  MsgCenterHub& operator=(const MsgCenterHub&) = delete;

  // A null observer, or one already added, is ignored.
  void AddObserver(MsgObserver* observer);
  void RemoveObserver(MsgObserver* observer);
  std::vector<MsgObserver*> Observers() const { return observers_.Observers(); }

  // Numbers outside 1..4 are ignored.
  void SetCurrentKind(long long number);
  MsgKind CurrentKind() const { return currentKind_; }

  void Broadcast(const PushCommand& command);

  // A host has started the app: the roaming-setting handler goes to its table.
  void OnHostStarted();
  // The host is about to go: the handler leaves its table.
  void OnHostStopping();

  // The store's callback.
  static void OnStoreCommand(const PushCommand* command);
  // The "AppRoamSetting" handler: (app id, setting index).
  static void OnRoamSetting(void* hub, unsigned long appId, unsigned int setting);

 private:
  MsgCenterHub();
  ~MsgCenterHub();

  // Pages and windows, which a notice may destroy or create (a row's click
  // clears a kind, the window closes): the list's walk calls only observers
  // still registered, and one added meanwhile hears the next notice.
  KVObserverList<MsgObserver> observers_;
  MsgKind currentKind_ = MsgKind::Dynamic;
  bool roamHandlerRegistered_ = false;
};
