// The page of a tab whose rows are not built yet: it keeps to the page's part
// of the bargain (observes the hub while it lives) and shows nothing.
#pragma once

#include "lists/MsgPage.h"

class PlaceholderMsgPage : public MsgPage {
 public:
  ~PlaceholderMsgPage() override;
  bool Init(IGFElement* container) override;
  void ClearAll() override {}
  void OnPushCommand(const PushCommand*) override {}

 private:
  ComPtr<IGFElement> container_;
};
