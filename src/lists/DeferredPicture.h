// A row's picture whose file is read when the row first draws it after being
// told the file: the rows of a list that never come into view decode nothing,
// and a row far down decodes its picture when it is scrolled to.
#pragma once

#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

struct PartPainter;

class DeferredPicture {
 public:
  // A stretched picture, drawn at the best quality.
  DeferredPicture();

  // The file to show from the next drawing on; read again then even when it
  // is the file shown now (it may have changed on disk).
  void Show(std::u16string path);
  void Draw(const PartPainter& painter, const RECT& rect);
  void Release() { element_ = nullptr; }

 private:
  ComPtr<IGFElement> element_;
  std::u16string path_;
  bool toRead_ = false;
};
