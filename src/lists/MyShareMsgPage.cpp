#include "lists/MyShareMsgPage.h"

#include <memory>
#include <optional>
#include <string>

#include "host/UsageReports.h"
#include "lists/FirstRecords.h"
#include "model/RelativeTimeText.h"
#include "pushstore/MsgCenterHub.h"
#include "pushstore/PushStore.h"

MyShareMsgPage::MyShareMsgPage()
    : loadTimer_(new CKVTimerCallback<MyShareMsgPage>(this, &MyShareMsgPage::OnLoadTimer)) {}

MyShareMsgPage::~MyShareMsgPage() {
  ClearAll();
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
  if (loadTimer_) {
    loadTimer_->Detach();
    KVTimer::EraseTimerCallback(loadTimer_.Get(), KVTimer::kAllIds);
    loadTimer_.Reset();
  }
}

bool MyShareMsgPage::Init(IGFElement* container) {
  if (!container || !loadTimer_) return false;
  container_ = ComPtr<IGFElement>(container);
  KVTimer::SetTimeout(kLoadDelayMs, loadTimer_.Get(), 0);
  MsgCenterHub::Instance().AddObserver(this);
  UsageReports::ButtonReport(UsageReports::kMySharesPageShown);
  return true;
}

int MyShareMsgPage::OnLoadTimer(DWORD) {
  LoadAll();
  return 0;
}

void MyShareMsgPage::LoadAll() {
  if (!container_) return;
  // The rows' times read mostly alike: each text is formatted once.
  const TimeTextsBatch timeTexts;
  container_->BeginUpdate();
  AddFirstRecords<MsgGroupRecord>(
      kRowLimit,
      // Every item of a group: the store would keep its oldest, and the row's
      // time is its newest share's.
      [](DWORD asked, MsgGroupRecord** list) { return PushStore::GetMyShareMsg(asked, 0, list); },
      PushStore::FreeMyLocalShareMsgGroupList, [this](const MsgGroupRecord* group) { AddRow(group, -1); },
      [this] { return rows_.Size() >= kRowLimit; });
  container_->EndUpdate();
}

void MyShareMsgPage::AddRow(const MsgGroupRecord* group, LONG position) {
  if (!group || !container_) return;
  auto msg = std::make_unique<MyShareMsg>();
  // A row out of view makes no avatars (nor my share's app logo); it asks for
  // them once seen.
  msg->LeaveLooksForLater();
  if (!msg->Build(group)) return;
  ComPtr<MyShareMsgItemCtrl> row = MakeComObject<MyShareMsgItemCtrl>();
  row->SetMsg(std::move(msg));
  // A row without friends stays listed, showing nothing, so that ClearAll and
  // RemoveRows still reach it in the container.
  row->Create(container_.Get(), 0);
  rows_.Add(std::move(row), container_.Get(), position);
}

void MyShareMsgPage::RemoveRows(DWORD appId, DWORD shareKind, const char* descriptionKey, DWORD thirdKey) {
  rows_.DestroyFirst([&](MyShareMsgItemCtrl& row) {
    return row.MatchMsg(appId, shareKind, descriptionKey, thirdKey) == 0;
  });
}

void MyShareMsgPage::ClearAll() {
  // One layout of the container at the end, not one for each row taken out.
  if (container_) container_->BeginUpdate();
  rows_.DestroyAll();
  if (container_) container_->EndUpdate();
}

std::vector<MyShareMsgItemCtrl*> MyShareMsgPage::Rows() const {
  return rows_.View();
}

void MyShareMsgPage::OnPushCommand(const PushCommand* command) {
  if (!command || !(command->kind & ToNumber(PushKindBit::MyShare))) return;
  if (command->events & ToNumber(PushEventBit::New)) {
    // Copied at once: the store keeps its text only until its next call.
    std::optional<std::string> key;
    if (const char* desc = PushStore::getAppDesc()) key = desc;
    const char* keyText = key ? key->c_str() : nullptr;
    MsgGroupRecord* groups = nullptr;
    const DWORD count = PushStore::GetMyShareMsgForApp(command->appId, command->shareKind, kNewShareItemLimit,
                                                       &groups, keyText);
    if (count == 0 || !groups) return;
    RemoveRows(ShareGroupAppId(groups[0]), ShareGroupShareKind(groups[0]), keyText, 0);
    AddRow(&groups[0], 0);
    PushStore::FreeMyLocalShareMsgGroupList(groups);
  } else if (command->events & ToNumber(PushEventBit::Removed)) {
    RemoveRows(command->appId, command->shareKind, nullptr, command->thirdKey);
  }
}
