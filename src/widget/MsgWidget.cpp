#include "widget/MsgWidget.h"

#include "hosting/AppModule.h"

MsgWidget::~MsgWidget() { Shutdown(); }

bool MsgWidget::Create() {
  created_ = true;
  return true;
}

void MsgWidget::Shutdown() { created_ = false; }

void MsgWidget::OnClosed() {
  if (AppModule* module = AppModule::Current()) module->OnWidgetClosed();
}
