// What the main window asks of the page of each tab: it is made empty, filled
// into its container once, emptied when its kind has no message left, and it
// follows the store's changes as an observer until it is deleted.
#pragma once

#include <memory>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/pushrelay/MsgKind.h>

#include "pushstore/MsgObserver.h"

class MsgPage : public MsgObserver {
 public:
  // Loads the kind's messages into container and starts observing the hub;
  // false for a null container.
  virtual bool Init(IGFElement* container) = 0;
  // Removes every row.
  virtual void ClearAll() = 0;
  // The window is about to mark the page's kind read because it shows the
  // page; the store's notices of that mark follow on later turns. shownAgain:
  // the page was shown before, and another tab since.
  virtual void WillMarkShownRead(bool /*shownAgain*/) {}
  // True when the page shows a row of a message it read from the store; false
  // also when it cannot say.
  virtual bool ShowsRows() const { return false; }
  // Stops observing the hub; rows left in the container go with it.
  ~MsgPage() override = default;
};

// The page of a kind's tab.
std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind);
