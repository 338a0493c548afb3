#include "lists/SystemMsgPage.h"

#include <algorithm>
#include <memory>

#include "lists/FirstRecords.h"
#include "model/RelativeTimeText.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

SystemMsgPage::~SystemMsgPage() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  rows_.clear();
  rowIds_.clear();
}

bool SystemMsgPage::Init(IGFElement* container) {
  if (!container) return false;
  container_ = ComPtr<IGFElement>(container);
  LoadAll();
  MsgCenterHub::Instance().AddObserver(this);
  return true;
}

void SystemMsgPage::LoadAll() {
  // The rows' times read mostly alike: each text is formatted once.
  const TimeTextsBatch timeTexts;
  container_->BeginUpdate();
  AddFirstRecords<SystemMsgRecord>(
      kRowLimit, [](DWORD asked, SystemMsgRecord** list) { return PushStore::PushGetSystemMsg(asked, list, 0); },
      PushStore::PushFreeSystemMsgList, [this](const SystemMsgRecord* record) { AddRow(record, -1); },
      [this] { return rows_.size() >= kRowLimit; });
  container_->EndUpdate();
}

void SystemMsgPage::AddRow(const SystemMsgRecord* record, LONG position) {
  if (!record || !container_) return;
  auto msg = std::make_unique<SystemMsg>();
  if (!msg->Build(record)) return;
  ComPtr<SystemMsgItemCtrl> row = MakeComObject<SystemMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // The row's arrival, its place and the last row's leaving: one layout.
  GFUpdateScope oneLayout(container_.Get());
  // Only rows the container took are listed: ClearAll reaches a row through
  // the container's destroy.
  if (FAILED(row->Create(container_.Get(), 0))) return;
  if (position >= 0) {
    row->SetHidden(0);
    container_->SetChildIndex(row.Get(), position);
    const std::ptrdiff_t at = std::min<std::ptrdiff_t>(position, static_cast<std::ptrdiff_t>(rows_.size()));
    rows_.insert(rows_.begin() + at, row);
    rowIds_.insert(rowIds_.begin() + at, record->msgId);
  } else {
    rows_.push_back(row);
    rowIds_.push_back(record->msgId);
  }
  if (rows_.size() > kRowLimit) DestroyRow(rows_.size() - 1);
}

// A notice names its message. Notices of several posts can come after all of
// them were stored (a writer posting twice between two turns), so the store's
// newest message is not always the one a notice is about: taking it for each
// notice would show the newest several times and the others never. The page
// looks for the named message among the newest it can show and puts it in
// its place, once. A notice naming none stands for the newest, which goes on
// top as it is. The store reads it and, while the system tab is shown, marks
// it read in the same transaction: the mark costs no commit of its own.
void SystemMsgPage::AddNamedMessage(DWORD msgId) {
  // A message shown already is neither read again nor marked.
  if (msgId && Shows(msgId)) return;
  const bool markRead = MsgCenterHub::Instance().CurrentKind() == MsgKind::System;
  SystemMsgRecord named{};
  if (!PushStore::PushGetNoticedSystemMsg(msgId, static_cast<DWORD>(kRowLimit), markRead ? 1 : 0, &named)) return;
  // Its place: below the rows of newer messages, in the store's order.
  LONG position = 0;
  for (const ComPtr<SystemMsgItemCtrl>& row : rows_) {
    const SystemMsg* msg = row->Msg();
    if (!msg || msg->Time() < named.time || (msg->Time() == named.time && msg->MsgId() < named.msgId)) break;
    ++position;
  }
  if (static_cast<std::size_t>(position) < kRowLimit) AddRow(&named, position);
}

bool SystemMsgPage::Shows(DWORD msgId) const {
  // A row destroyed with its container holds no message any more.
  for (std::size_t i = 0; i < rowIds_.size(); ++i)
    if (rowIds_[i] == msgId && rows_[i]->Msg() && rows_[i]->Msg()->MsgId() == msgId) return true;
  return false;
}

void SystemMsgPage::DestroyRow(std::size_t index) {
  ComPtr<SystemMsgItemCtrl> row = rows_[index];
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  rowIds_.erase(rowIds_.begin() + static_cast<std::ptrdiff_t>(index));
  row->Destroy();
}

void SystemMsgPage::ClearAll() {
  std::vector<ComPtr<SystemMsgItemCtrl>> rows = std::move(rows_);
  rows_.clear();
  rowIds_.clear();
  for (const ComPtr<SystemMsgItemCtrl>& row : rows) row->Destroy();
}

std::vector<SystemMsgItemCtrl*> SystemMsgPage::Rows() const {
  std::vector<SystemMsgItemCtrl*> view;
  for (const ComPtr<SystemMsgItemCtrl>& row : rows_) view.push_back(row.Get());
  return view;
}

void SystemMsgPage::OnPushCommand(const PushCommand* command) {
  if (!command || !(command->kind & ToNumber(PushKindBit::System))) return;
  if (command->events & ToNumber(PushEventBit::New)) {
    AddNamedMessage(command->msgId);
  } else if (command->events & ToNumber(PushEventBit::Removed)) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->MatchMsg(command->msgId, command->thirdKey) == 0) {
        DestroyRow(i);
        return;
      }
    }
  }
}
