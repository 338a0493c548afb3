// A friend's share of an app: the app, and the friends who shared it, the last
// share first (at most 11).
#pragma once

#include "model/ShareMsgBase.h"

class ShareMsg : public ShareMsgBase {
 public:
  static constexpr DWORD kEntryLimit = 11;

  ShareMsg() : ShareMsgBase(kEntryLimit, FriendAvatar::NameFallback::Number) {}

  bool Build(const MsgGroupRecord* group) override;
  // Share kind 1: icon, name, detail line (with the maker) and description.
  // Otherwise only the icon, and only while it is the default one or its file
  // is gone.
  void CompleteAppDetails() override;
  // Puts the entry first; the last one goes when the limit is passed.
  void AddEntry(std::unique_ptr<FriendEntry> entry) override;

 protected:
  bool WantsDetailRefresh() const override;
  void KeptItems(DWORD count, DWORD* first, DWORD* end) const override;
};
