#include "pushstore/MsgCenterHub.h"

MsgCenterHub& MsgCenterHub::Instance() {
  static MsgCenterHub hub;
  return hub;
}

void MsgCenterHub::SetCurrentKind(long long number) {
  if (auto kind = MsgKindFromNumber(number)) currentKind_ = *kind;
}
