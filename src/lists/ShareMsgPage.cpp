#include "lists/ShareMsgPage.h"

#include <memory>

#include "host/UsageReports.h"
#include "lists/FirstRecords.h"
#include "model/RelativeTimeText.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

ShareMsgPage::~ShareMsgPage() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  rows_.Forget();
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
  // The rows' times read mostly alike: each text is formatted once.
  const TimeTextsBatch timeTexts;
  container_->BeginUpdate();
  AddFirstRecords<MsgGroupRecord>(
      kRowLimit,
      // Only the friends a row keeps: the store hands out a group's newest.
      [](DWORD asked, MsgGroupRecord** list) {
        return PushStore::PushGetShareMsg(asked, ShareMsg::kEntryLimit, list, 0);
      },
      PushStore::PushFreeShareMsgGroupList, [this](const MsgGroupRecord* group) { AddRow(group, -1); },
      [this] { return rows_.Size() >= kRowLimit; });
  container_->EndUpdate();
}

void ShareMsgPage::AddRow(const MsgGroupRecord* group, LONG position) {
  if (!group || !container_) return;
  auto msg = std::make_unique<ShareMsg>();
  // A row out of view makes no avatars; it asks for them once seen.
  msg->LeaveLooksForLater();
  if (!msg->Build(group)) return;
  ComPtr<ShareMsgItemCtrl> row = MakeComObject<ShareMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // A row whose parts could not be made (a share without friends) is still
  // the container's child, so it stays listed for RemoveRows and ClearAll to
  // reach; it shows nothing.
  row->Create(container_.Get(), 0);
  rows_.Add(std::move(row), container_.Get(), position);
}

void ShareMsgPage::RemoveRows(DWORD appId, DWORD shareKind, DWORD thirdKey) {
  rows_.DestroyFirst([&](ShareMsgItemCtrl& row) { return row.MatchMsg(appId, shareKind, thirdKey) == 0; });
}

void ShareMsgPage::ClearAll() {
  // One layout of the container at the end, not one for each row taken out.
  if (container_) container_->BeginUpdate();
  rows_.DestroyAll();
  if (container_) container_->EndUpdate();
}

std::vector<ShareMsgItemCtrl*> ShareMsgPage::Rows() const {
  return rows_.View();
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
