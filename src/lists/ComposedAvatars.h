// Friends' avatars as the share rows draw them: the avatar under a frame,
// composed off screen with the platform's canvas library into an image
// element of its own. Each avatar is composed once per frame, size and inset
// and kept until the friends are read again (their avatars are new elements
// then), so painting a row makes no canvas and no element.
#pragma once

#include <map>
#include <tuple>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVTypes.h>

class ComposedAvatars {
 public:
  // The avatar drawn `inset` pixels in from every side of a side x side
  // square, the frame over the whole square; null without an avatar or a
  // frame, or when the canvas library gives no canvas.
  IGFElement* Get(IGFElement* avatar, IGFElement* frame, LONG side, LONG inset = 0);
  // Draws Get's image at the square whose top left is `at`.
  void DrawAt(GFCanvas* canvas, POINT at, IGFElement* avatar, IGFElement* frame, LONG side, LONG inset = 0);
  // Draws the avatar at its square under `frame`; hovered, `growth` pixels
  // further out on every side under `hoveredFrame`, the avatar kept at the
  // square's size. The square it was drawn at.
  RECT DrawInSquare(GFCanvas* canvas, const RECT& square, IGFElement* avatar, IGFElement* frame,
                    IGFElement* hoveredFrame, bool hovered, LONG growth);
  // Forgets every composed avatar.
  void Clear() { composed_.clear(); }
  std::size_t Count() const { return composed_.size(); }

 private:
  using Key = std::tuple<IGFElement*, IGFElement*, LONG, LONG>;
  std::map<Key, ComPtr<IGFElement>> composed_;
};
