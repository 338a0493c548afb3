#include "lists/ComposedAvatars.h"

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "lists/RowActions.h"

namespace {

ComPtr<IGFElement> Compose(IGFElement* avatar, IGFElement* frame, LONG side, LONG inset) {
  GFCanvas* canvas = CreateCanvas(side, side, 0);
  if (!canvas) return nullptr;
  SetCanvasFilter(canvas, kCanvasFilterSmooth);
  const RECT inner{inset, inset, side - inset, side - inset};
  const RECT whole{0, 0, side, side};
  avatar->DrawAt(canvas, &inner);
  frame->DrawAt(canvas, &whole);
  ComPtr<IGFElement> image = MakeGFElementOf(CLSID_GFImage);
  if (image) {
    const GFTexture* texture = CanvasToTexture(canvas);
    if (!texture || FAILED(image->SetTexture(texture))) image = nullptr;
  }
  ReleaseCanvas(canvas);
  return image;
}

}  // namespace

IGFElement* ComposedAvatars::Get(IGFElement* avatar, IGFElement* frame, LONG side, LONG inset) {
  if (!avatar || !frame || side <= 0) return nullptr;
  const Key key{avatar, frame, side, inset};
  auto found = composed_.find(key);
  if (found == composed_.end()) found = composed_.emplace(key, Compose(avatar, frame, side, inset)).first;
  return found->second.Get();
}

void ComposedAvatars::DrawAt(GFCanvas* canvas, POINT at, IGFElement* avatar, IGFElement* frame, LONG side,
                             LONG inset) {
  IGFElement* image = Get(avatar, frame, side, inset);
  if (!image) return;
  const RECT square{at.x, at.y, at.x + side, at.y + side};
  image->DrawAt(canvas, &square);
}

RECT ComposedAvatars::DrawInSquare(GFCanvas* canvas, const RECT& square, IGFElement* avatar, IGFElement* frame,
                                   IGFElement* hoveredFrame, bool hovered, LONG growth) {
  if (!hovered) {
    DrawAt(canvas, POINT{square.left, square.top}, avatar, frame, square.right - square.left);
    return square;
  }
  const RECT grown{square.left - growth, square.top - growth, square.right + growth, square.bottom + growth};
  DrawAt(canvas, POINT{grown.left, grown.top}, avatar, hoveredFrame, grown.right - grown.left, growth);
  return grown;
}
