// The my-shares tab's page: one row per app (and share kind) the user shared,
// newest on top, at most kRowLimit of them. It loads on a 1 ms timer after
// Init, so the tab shows before the store is read; rows of shares with a
// picture of their own are found by their description.
#pragma once

#include <vector>

#include <zelvo/groundwork/KVTimer.h>

#include "lists/MsgPage.h"
#include "lists/MyShareMsgItemCtrl.h"
#include "lists/PageRows.h"

class MyShareMsgPage : public MsgPage {
 public:
  static constexpr std::size_t kRowLimit = 50;
  static constexpr DWORD kLoadDelayMs = 1;
  // Items asked for with a new share; the record keeps the first eight.
  static constexpr DWORD kNewShareItemLimit = 11;

  MyShareMsgPage();
  // Destroys the rows; a load timer that fires later finds no page.
  ~MyShareMsgPage() override;
  MyShareMsgPage(const MyShareMsgPage&) = delete;
  MyShareMsgPage& operator=(const MyShareMsgPage&) = delete;

  bool Init(IGFElement* container) override;
  void ClearAll() override;
  void OnPushCommand(const PushCommand* command) override;
  // Destroys the first row, from the top, that shows that share.
  void RemoveRows(DWORD appId, DWORD shareKind, const char* descriptionKey, DWORD thirdKey);

  // The load timer's handler.
  int OnLoadTimer(DWORD id);

  std::vector<MyShareMsgItemCtrl*> Rows() const;

 private:
  void LoadAll();
  void AddRow(const MsgGroupRecord* group, LONG position);

  ComPtr<IGFElement> container_;
  PageRows<MyShareMsgItemCtrl> rows_{kRowLimit};
  CKVTimerCallbackPtr<CKVTimerCallback<MyShareMsgPage>> loadTimer_;
};
