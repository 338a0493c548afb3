#include "lists/SystemMsgPage.h"

#include <memory>

#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

SystemMsgPage::~SystemMsgPage() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  rows_.clear();
}

bool SystemMsgPage::Init(IGFElement* container) {
  if (!container) return false;
  container_ = ComPtr<IGFElement>(container);
  LoadAll();
  MsgCenterHub::Instance().AddObserver(this);
  return true;
}

void SystemMsgPage::LoadAll() {
  // The page shows the store's first kRowLimit messages that make a row, so it
  // asks for that many, and for more only when some made none: a store of any
  // size opens as fast as a small one.
  container_->BeginUpdate();
  DWORD asked = kRowLimit, taken = 0;
  while (rows_.size() < kRowLimit) {
    SystemMsgRecord* records = nullptr;
    const DWORD count = PushStore::PushGetSystemMsg(asked, &records, 0);
    if (!records) break;
    for (DWORD i = taken; i < count && rows_.size() < kRowLimit; ++i) AddRow(&records[i], -1);
    PushStore::PushFreeSystemMsgList(records);
    if (count < asked) break;
    taken = count;
    asked *= 2;
  }
  container_->EndUpdate();
}

void SystemMsgPage::AddRow(const SystemMsgRecord* record, LONG position) {
  if (!record || !container_) return;
  auto msg = std::make_unique<SystemMsg>();
  if (!msg->Build(record)) return;
  ComPtr<SystemMsgItemCtrl> row = MakeComObject<SystemMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // Only rows the container took are listed: ClearAll reaches a row through
  // the container's destroy.
  if (FAILED(row->Create(container_.Get(), 0))) return;
  if (position >= 0) {
    row->SetHidden(0);
    container_->SetChildIndex(row.Get(), position);
    rows_.insert(rows_.begin(), row);
  } else {
    rows_.push_back(row);
  }
  if (rows_.size() > kRowLimit) DestroyRow(rows_.size() - 1);
}

void SystemMsgPage::DestroyRow(std::size_t index) {
  ComPtr<SystemMsgItemCtrl> row = rows_[index];
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  row->Destroy();
}

void SystemMsgPage::ClearAll() {
  std::vector<ComPtr<SystemMsgItemCtrl>> rows = std::move(rows_);
  rows_.clear();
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
    SystemMsgRecord* records = nullptr;
    const DWORD count = PushStore::PushGetSystemMsg(1, &records, 0);
    if (count == 0 || !records) return;
    if (MsgCenterHub::Instance().CurrentKind() == MsgKind::System) {
      PushStore::PushUpdateSystemMsgReadState(records[0].msgId, 1);
    }
    AddRow(&records[0], 0);
    PushStore::PushFreeSystemMsgList(records);
  } else if (command->events & ToNumber(PushEventBit::Removed)) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i]->MatchMsg(command->msgId, command->thirdKey) == 0) {
        DestroyRow(i);
        return;
      }
    }
  }
}
