#include "mainwindow/MsgManagerWnd.h"

#include "hosting/AppModule.h"

MsgManagerWnd::~MsgManagerWnd() { Destroy(); }

bool MsgManagerWnd::Create() {
  created_ = true;
  return true;
}

void MsgManagerWnd::Activate(MsgKind kind) {
  if (!created_) return;
  shownKind_ = kind;
}

void MsgManagerWnd::Destroy() {
  created_ = false;
  shownKind_.reset();
}

void MsgManagerWnd::OnClosed() {
  if (AppModule* module = AppModule::Current()) module->OnMainWndClosed();
}
