#include "lists/PlaceholderMsgPage.h"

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
