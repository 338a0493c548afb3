// The system tab's page: one row per system message, newest on top, at most
// kRowLimit of them; rows come and go with the store's notices.
#pragma once

#include <vector>

#include "lists/MsgPage.h"
#include "lists/SystemMsgItemCtrl.h"

class SystemMsgPage : public MsgPage {
 public:
  static constexpr std::size_t kRowLimit = 50;

  SystemMsgPage() = default;
  // Forgets the rows without destroying them: they stay with the container.
  ~SystemMsgPage() override;
  SystemMsgPage(const SystemMsgPage&) = delete;
  SystemMsgPage& operator=(const SystemMsgPage&) = delete;

  bool Init(IGFElement* container) override;
  void ClearAll() override;
  void OnPushCommand(const PushCommand* command) override;

  // Top to bottom, as a view that holds no reference.
  std::vector<SystemMsgItemCtrl*> Rows() const;
  bool ShowsRows() const override { return !rows_.empty(); }

 private:
  void LoadAll();
  // position -1 appends; 0 or more puts the row there, in the container and
  // in the list.
  void AddRow(const SystemMsgRecord* record, LONG position);
  void DestroyRow(std::size_t index);
  void AddNamedMessage(DWORD msgId);
  bool Shows(DWORD msgId) const;

  ComPtr<IGFElement> container_;
  // A reference each, beside the container's: a row stays valid here until
  // the page lets it go, even when the container was destroyed first.
  std::vector<ComPtr<SystemMsgItemCtrl>> rows_;
  // The message id of each row, in step with rows_: a notice is matched
  // against them without reaching into every row.
  std::vector<DWORD> rowIds_;
};
