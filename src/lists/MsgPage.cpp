/*
 * Picks the concrete page for a message kind; a kind outside the four cases falls past the switch
 * to the placeholder page, so the caller never gets null.
 */
#include "lists/MsgPage.h"

#include "lists/DynamicMsgPage.h"
#include "lists/MyShareMsgPage.h"
#include "lists/PlaceholderMsgPage.h"
#include "lists/ShareMsgPage.h"
#include "lists/SystemMsgPage.h"

std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind) {
  switch (kind) {
    case MsgKind::System:
      return std::make_unique<SystemMsgPage>();
    case MsgKind::Share:
      return std::make_unique<ShareMsgPage>();
    case MsgKind::MyShare:
      return std::make_unique<MyShareMsgPage>();
    case MsgKind::Dynamic:
      return std::make_unique<DynamicMsgPage>();
  }
  return std::make_unique<PlaceholderMsgPage>();
}
