#include "lists/MsgPage.h"

#include "lists/MyShareMsgPage.h"
#include "lists/PlaceholderMsgPage.h"
#include "lists/ShareMsgPage.h"
#include "lists/SystemMsgPage.h"

// The dynamic tab keeps the placeholder until its page is built.
std::unique_ptr<MsgPage> MakeMsgPage(MsgKind kind) {
  switch (kind) {
    case MsgKind::System:
      return std::make_unique<SystemMsgPage>();
    case MsgKind::Share:
      return std::make_unique<ShareMsgPage>();
    case MsgKind::MyShare:
      return std::make_unique<MyShareMsgPage>();
    default:
      return std::make_unique<PlaceholderMsgPage>();
  }
}
