#include "lists/PlaceholderMsgPage.h"

#include "lists/SystemMsgPage.h"
#include "pushstore/MsgCenterHub.h"

PlaceholderMsgPage::~PlaceholderMsgPage() {
  if (MsgCenterHub* hub = MsgCenterHub::IfMade()) hub->RemoveObserver(this);
}

bool PlaceholderMsgPage::Init(IGFElement* container) {
  if (!container) return false;
  container_ = ComPtr<IGFElement>(container);
  MsgCenterHub::Instance().AddObserver(this);
  return true;
}

std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind) {
  if (kind == MsgKind::System) return std::make_unique<SystemMsgPage>();
  return std::make_unique<PlaceholderMsgPage>();
}
