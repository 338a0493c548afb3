#include "lists/MsgPage.h"

#include "lists/DynamicMsgPage.h"
#include "lists/PlaceholderMsgPage.h"
#include "lists/SystemMsgPage.h"

// The share and my-share tabs get their pages here as they are built.
std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind) {
  if (kind == MsgKind::System) return std::make_unique<SystemMsgPage>();
  if (kind == MsgKind::Dynamic) return std::make_unique<DynamicMsgPage>();
  return std::make_unique<PlaceholderMsgPage>();
}
