#include "lists/ShareMsgPage.h"

#include <memory>

#include "host/UsageReports.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

ShareMsgPage::~ShareMsgPage() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  rows_.clear();
}

bool ShareMsgPage::Init(IGFElement* container) {
  if (!container) return false;
  container_ = ComPtr<IGFElement>(container);
  LoadAll();
  MsgCenterHub::Instance().AddObserver(this);
  UsageReports::ButtonReport(UsageReports::kSharePageShown);
  return true;
}

void ShareMsgPage::LoadAll() {
  MsgGroupRecord* groups = nullptr;
  const DWORD count = PushStore::PushGetShareMsg(0, 0, &groups, 0);
  if (count == 0 || !groups) return;
  container_->BeginUpdate();
  for (DWORD i = 0; i < count; ++i) AddRow(&groups[i], -1);
  container_->EndUpdate();
  PushStore::PushFreeShareMsgGroupList(groups);
}

void ShareMsgPage::AddRow(const MsgGroupRecord* group, LONG position) {
  if (!group || !container_) return;
  auto msg = std::make_unique<ShareMsg>();
  if (!msg->Build(group)) return;
  ComPtr<ShareMsgItemCtrl> row = MakeComObject<ShareMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // A row whose parts could not be made (a share without friends) is still
  // the container's child, so it stays listed for RemoveRows and ClearAll to
  // reach; it shows nothing.
  row->Create(container_.Get(), 0);
  if (position >= 0) {
    row->SetHidden(0);
    container_->SetChildIndex(row.Get(), position);
    rows_.insert(rows_.begin(), row);
  } else {
    rows_.push_back(row);
  }
  if (rows_.size() > kRowLimit) DestroyRow(rows_.size() - 1);
}

void ShareMsgPage::DestroyRow(std::size_t index) {
  ComPtr<ShareMsgItemCtrl> row = rows_[index];
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  row->Destroy();
}

void ShareMsgPage::RemoveRows(DWORD appId, DWORD shareKind, DWORD thirdKey) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->MatchMsg(appId, shareKind, thirdKey) == 0) {
      DestroyRow(i);
      return;
    }
  }
}

void ShareMsgPage::ClearAll() {
  std::vector<ComPtr<ShareMsgItemCtrl>> rows = std::move(rows_);
  rows_.clear();
  for (const ComPtr<ShareMsgItemCtrl>& row : rows) row->Destroy();
}

std::vector<ShareMsgItemCtrl*> ShareMsgPage::Rows() const {
  std::vector<ShareMsgItemCtrl*> view;
  for (const ComPtr<ShareMsgItemCtrl>& row : rows_) view.push_back(row.Get());
  return view;
}

void ShareMsgPage::OnPushCommand(const PushCommand* command) {
  if (!command || !(command->kind & ToNumber(PushKindBit::Share))) return;
  if (command->events & ToNumber(PushEventBit::New)) {
    MsgGroupRecord* groups = nullptr;
    const DWORD count =
        PushStore::PushGetShareMsgForApp(command->appId, command->shareKind, ShareMsg::kEntryLimit, &groups, 0);
    if (count == 0 || !groups) return;
    if (MsgCenterHub::Instance().CurrentKind() == MsgKind::Share) {
      PushStore::PushUpdateShareMsgReadState(command->appId, command->shareKind, 1, command->thirdKey);
    }
    RemoveRows(ShareGroupAppId(groups[0]), ShareGroupShareKind(groups[0]), 0);
    AddRow(&groups[0], 0);
    PushStore::PushFreeShareMsgGroupList(groups);
  } else if (command->events & ToNumber(PushEventBit::Removed)) {
    RemoveRows(command->appId, command->shareKind, command->thirdKey);
  }
}
