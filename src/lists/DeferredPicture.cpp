/*
 * Show only stores the path and raises a flag; the next Draw loads the file and clears it, so
 * several Shows between paints cost one read.
 */
#include "lists/DeferredPicture.h"

#include "lists/MsgItemCtrlBase.h"
#include "lists/RowActions.h"

DeferredPicture::DeferredPicture() : element_(MakeRowPicture({})) {
  if (element_) element_->SetDrawQuality(GF_QUALITY_BEST);
}

void DeferredPicture::Show(std::u16string path) {
  path_ = std::move(path);
  toRead_ = true;
}

void DeferredPicture::Draw(const PartPainter& painter, const RECT& rect) {
  // Null after Release.
  if (!element_) return;
  if (toRead_) {
    element_->SetImageFile(path_.c_str());
    toRead_ = false;
  }
  painter.Draw(element_.Get(), rect);
}
