// The dynamic tab's page: one row per app with messages, in the store's order,
// at most kRowLimit of them; an app with new messages comes back on top.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "lists/DynamicMsgItemCtrl.h"
#include "lists/MsgPage.h"

class DynamicMsgPage : public MsgPage {
 public:
  static constexpr std::size_t kRowLimit = 50;

  DynamicMsgPage() = default;
  // Forgets the rows without destroying them: they stay with the container.
  ~DynamicMsgPage() override;
  DynamicMsgPage(const DynamicMsgPage&) = delete;
  DynamicMsgPage& operator=(const DynamicMsgPage&) = delete;

  bool Init(IGFElement* container) override;
  void ClearAll() override;
  void OnPushCommand(const PushCommand* command) override;
  void WillMarkShownRead(bool shownAgain) override;
  bool ShowsRows() const override { return !rows_.empty(); }

  // Top to bottom, as a view that holds no reference.
  std::vector<DynamicMsgItemCtrl*> Rows() const;

 private:
  void LoadAll();
  // position -1 appends; 0 or more puts the row there in the container and on
  // top of the list.
  void AddRow(const MsgGroupRecord* group, LONG position);
  void RemoveRows(DWORD appId);
  DynamicMsgItemCtrl* RowOf(DWORD appId) const;
  void DestroyRow(std::size_t index);
  // Expects the store's count notice for the app from a read mark of this
  // page's own, when the app has unread messages to mark.
  void ExpectOwnReadMark(DWORD appId);

  ComPtr<IGFElement> container_;
  // A reference each, beside the container's: a row stays valid here until
  // the page lets it go, even when the container was destroyed first.
  std::vector<ComPtr<DynamicMsgItemCtrl>> rows_;
  // Apps whose next count notice answers a read mark of this page's own.
  std::set<DWORD> ownReadMarks_;
  // The height of a built row of each shape: the first row of a shape is built
  // whole, the others take its height and build their parts when first seen.
  std::map<DynamicMsgItemCtrl::Shape, LONG> heights_;
  // The loop's turn in which the rows were read from the store: their unread
  // counts are the store's until the turn ends.
  std::optional<std::uint64_t> loadedInTurn_;
};
