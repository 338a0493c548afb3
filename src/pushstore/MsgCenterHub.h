// The hub between the push store and the app's windows. It holds the current
// message kind, which outlives the windows: a launch without a kind shows the
// tab of the kind set last.
#pragma once

#include "pushstore/MsgKind.h"

class MsgCenterHub {
 public:
  static MsgCenterHub& Instance();

  // Numbers outside 1..4 are ignored.
  void SetCurrentKind(long long number);
  MsgKind CurrentKind() const { return currentKind_; }

 private:
  MsgCenterHub() = default;
  MsgKind currentKind_ = MsgKind::Dynamic;
};
