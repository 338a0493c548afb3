#include "lists/MsgPage.h"

#include "lists/PlaceholderMsgPage.h"
#include "lists/ShareMsgPage.h"
#include "lists/SystemMsgPage.h"

// The dynamic tab gets its page here once it is built.
std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind) {
  if (kind == MsgKind::System) return std::make_unique<SystemMsgPage>();
  if (kind == MsgKind::Share) return std::make_unique<ShareMsgPage>();
  return std::make_unique<PlaceholderMsgPage>();
}
