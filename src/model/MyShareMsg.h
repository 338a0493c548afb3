// A share the user made: the app, the friends it went to in the group's order
// (at most 8), and how long ago the latest of them was.
#pragma once

#include <string>

#include "model/ShareMsgBase.h"

class MyShareMsg : public ShareMsgBase {
 public:
  static constexpr DWORD kEntryLimit = 8;

  MyShareMsg() : ShareMsgBase(kEntryLimit, FriendAvatar::NameFallback::NumberInBrackets) {}

  bool Build(const MsgGroupRecord* group) override;
  // Share kind 1: the icon (unless the looks are left for later), the name,
  // the detail line (without the maker) and the description. Otherwise only
  // the icon, while it is the default one or its file is gone.
  void CompleteAppDetails() override;
  // Appends the entry; it goes again when the limit is passed.
  void AddEntry(std::unique_ptr<FriendEntry> entry) override;
  // The entries' and the latest share's.
  bool RefreshTimeTexts(DWORD now) override;

  // The relative time of the latest item of the group.
  const std::u16string& LatestShareTimeText() const { return latestShareTimeText_; }

 protected:
  bool WantsDetailRefresh() const override;
  void KeptItems(DWORD count, DWORD* first, DWORD* end) const override;
  void SawItemTime(DWORD time) override;
  void FinishBuild() override;
  void CompleteLaterLooks() override;

 private:
  DWORD latestTime_ = 0;
  std::u16string latestShareTimeText_;
};
