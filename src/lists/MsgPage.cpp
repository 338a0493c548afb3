#include "lists/MsgPage.h"

#include "lists/PlaceholderMsgPage.h"
#include "lists/SystemMsgPage.h"

// The share, my-share and dynamic tabs get their pages here as they are built.
std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind) {
  if (kind == MsgKind::System) return std::make_unique<SystemMsgPage>();
  return std::make_unique<PlaceholderMsgPage>();
}
