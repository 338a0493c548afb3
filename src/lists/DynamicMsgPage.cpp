#include "lists/DynamicMsgPage.h"

#include <memory>

#include <zelvo/groundwork/KVRunLoop.h>

#include "lists/FirstRecords.h"
#include "model/RelativeTimeText.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

DynamicMsgPage::~DynamicMsgPage() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  rows_.clear();
}

bool DynamicMsgPage::Init(IGFElement* container) {
  if (!container) return false;
  if (container == container_.Get()) return true;
  container_ = ComPtr<IGFElement>(container);
  LoadAll();
  MsgCenterHub::Instance().AddObserver(this);
  return true;
}

void DynamicMsgPage::LoadAll() {
  // The lines' times read mostly alike: each text is formatted once.
  const TimeTextsBatch timeTexts;
  container_->BeginUpdate();
  AddFirstRecords<MsgGroupRecord>(
      kRowLimit,
      // Only the lines a row keeps: the store hands out an app's newest.
      [](DWORD asked, MsgGroupRecord** list) {
        return PushStore::PushGetDynamicMsg(asked, DynamicMsg::kEntryLimit, list, 0);
      },
      PushStore::PushFreeDynamicMsgGroupList, [this](const MsgGroupRecord* group) { AddRow(group, -1); },
      [this] { return rows_.size() >= kRowLimit; });
  container_->EndUpdate();
  loadedInTurn_ = KVRunLoop::Instance().TurnNumber();
}

void DynamicMsgPage::AddRow(const MsgGroupRecord* group, LONG position) {
  if (!group || !container_) return;
  auto msg = std::make_unique<DynamicMsg>();
  // The app's name and icons are read when the row shows them.
  if (!msg->Build(group, DynamicMsg::AppDetails::WhenAsked)) return;
  const DynamicMsgItemCtrl::Shape shape = DynamicMsgItemCtrl::ShapeOf(*msg);
  ComPtr<DynamicMsgItemCtrl> row = MakeComObject<DynamicMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // Only rows the container took are listed: ClearAll reaches a row through
  // the container's destroy.
  const auto known = heights_.find(shape);
  if (known != heights_.end()) {
    if (FAILED(row->CreateUnbuilt(container_.Get(), known->second))) return;
  } else {
    if (FAILED(row->Create(container_.Get(), 0))) return;
    // What the list asks a row for its height.
    RECT client{};
    container_->GetClientRect(&client);
    SIZE size{client.right - client.left, -1};
    if (SUCCEEDED(row->CalcSize(&size)) && size.cy > 0) heights_.emplace(shape, size.cy);
  }
  row->SetHidden(0);
  if (position >= 0) {
    container_->SetChildIndex(row.Get(), position);
    rows_.insert(rows_.begin(), row);
  } else {
    rows_.push_back(row);
  }
  if (rows_.size() > kRowLimit) DestroyRow(rows_.size() - 1);
}

void DynamicMsgPage::DestroyRow(std::size_t index) {
  ComPtr<DynamicMsgItemCtrl> row = rows_[index];
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  row->Destroy();
}

void DynamicMsgPage::RemoveRows(DWORD appId) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->MatchMsg(appId) == 0) {
      DestroyRow(i);
      return;
    }
  }
}

DynamicMsgItemCtrl* DynamicMsgPage::RowOf(DWORD appId) const {
  for (const ComPtr<DynamicMsgItemCtrl>& row : rows_) {
    if (row->MatchMsg(appId) == 0) return row.Get();
  }
  return nullptr;
}

void DynamicMsgPage::ClearAll() {
  std::vector<ComPtr<DynamicMsgItemCtrl>> rows = std::move(rows_);
  rows_.clear();
  ownReadMarks_.clear();
  for (const ComPtr<DynamicMsgItemCtrl>& row : rows) row->Destroy();
}

std::vector<DynamicMsgItemCtrl*> DynamicMsgPage::Rows() const {
  std::vector<DynamicMsgItemCtrl*> view;
  for (const ComPtr<DynamicMsgItemCtrl>& row : rows_) view.push_back(row.Get());
  return view;
}

// The store answers a read mark with a count notice for every app it marked.
// Were those to refresh the rows, the tab's first showing would grey every row
// before the user saw what was new; so the rows keep their unread look through
// that mark. When the tab is shown again after another, the rows take the
// store's counts: those read at an earlier showing at once, the others with
// this mark's notices.
void DynamicMsgPage::WillMarkShownRead(bool shownAgain) {
  // The notices of earlier marks have come by the time another tab was shown.
  if (shownAgain) ownReadMarks_.clear();
  // Rows read in this turn hold their apps' counts as the store has them; else,
  // mostly nothing of the kind is unread: one count says so for every row.
  const bool readThisTurn = !shownAgain && loadedInTurn_ == KVRunLoop::Instance().TurnNumber();
  const bool anyUnread = !readThisTurn && PushStore::PushGetUnreadCountByType(MsgKind::Dynamic) > 0;
  for (const ComPtr<DynamicMsgItemCtrl>& row : rows_) {
    const DynamicMsg* msg = row->Msg();
    if (!msg) continue;
    const bool unread = readThisTurn ? msg->UnreadCount() > 0
                                     : anyUnread && PushStore::PushGetUnreadDynamicMsgCountForApp(msg->AppId()) > 0;
    if (!shownAgain && unread) {
      ownReadMarks_.insert(msg->AppId());
    } else if (shownAgain && !unread && msg->UnreadCount() != 0) {
      row->RefreshTitle();
    }
  }
}

void DynamicMsgPage::ExpectOwnReadMark(DWORD appId) {
  if (PushStore::PushGetUnreadDynamicMsgCountForApp(appId) > 0) ownReadMarks_.insert(appId);
}

void DynamicMsgPage::OnPushCommand(const PushCommand* command) {
  if (!command || !(command->kind & ToNumber(PushKindBit::Dynamic))) return;
  const DWORD appId = command->appId;
  if (command->events & ToNumber(PushEventBit::New)) {
    RemoveRows(appId);
    MsgGroupRecord* groups = nullptr;
    const DWORD count = PushStore::PushGetDynamicMsgForApp(appId, DynamicMsg::kEntryLimit, &groups, 0);
    if (count == 0 || !groups) return;
    if (MsgCenterHub::Instance().CurrentKind() == MsgKind::Dynamic) {
      ExpectOwnReadMark(appId);
      PushStore::PushUpdateDynamicMsgReadState(appId, 1, 1);
    }
    AddRow(&groups[0], 0);
    PushStore::PushFreeDynamicMsgGroupList(groups);
  } else if (command->events & ToNumber(PushEventBit::Removed)) {
    RemoveRows(appId);
  } else if (command->events & ToNumber(PushEventBit::UnreadChanged)) {
    if (ownReadMarks_.erase(appId) != 0) return;
    if (DynamicMsgItemCtrl* row = RowOf(appId)) row->RefreshTitle();
  } else if (command->events & ToNumber(PushEventBit::ShieldChanged)) {
    if (DynamicMsgItemCtrl* row = RowOf(appId)) row->RefreshShieldState();
  }
}
