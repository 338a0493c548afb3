// The share tab's page: one row per app (and share kind) that friends shared,
// newest on top, at most kRowLimit of them. A new share of an app replaces
// that app's row; rows go with the store's removal notices.
#pragma once

#include <vector>

#include "lists/MsgPage.h"
#include "lists/PageRows.h"
#include "lists/ShareMsgItemCtrl.h"

class ShareMsgPage : public MsgPage {
 public:
  static constexpr std::size_t kRowLimit = 50;

  ShareMsgPage() = default;
  // Forgets the rows without destroying them: they stay with the container.
  ~ShareMsgPage() override;
  ShareMsgPage(const ShareMsgPage&) = delete;
  ShareMsgPage& operator=(const ShareMsgPage&) = delete;

  bool Init(IGFElement* container) override;
  void ClearAll() override;
  void OnPushCommand(const PushCommand* command) override;
  // Destroys the first row, from the top, that shows that share.
  void RemoveRows(DWORD appId, DWORD shareKind, DWORD thirdKey);

  // Top to bottom, as a view that holds no reference.
  std::vector<ShareMsgItemCtrl*> Rows() const;
  bool ShowsRows() const override { return rows_.Size() != 0; }

 private:
  void LoadAll();
  // position -1 appends; 0 or more puts the row there in the container and on
  // top of the list.
  void AddRow(const MsgGroupRecord* group, LONG position);

  ComPtr<IGFElement> container_;
  PageRows<ShareMsgItemCtrl> rows_{kRowLimit};
};
