// Friends' avatars as the share rows draw them: the avatar under a frame,
// composed off screen with the platform's canvas library into an image
// element of its own. A row keeps each avatar it composed by its elements,
// frame, size and inset until the friends are read again (their avatars are
// new elements then), so painting a row makes no canvas and no element.
//
// An avatar showing a head picture file under a frame file is also kept for
// every row and every later window, by the two files, the size and the inset,
// while neither file changed (each looked at once per turn of the loop): rows
// of the same friends, and the next open of the window, compose nothing anew.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>
#include <zelvo/groundwork/KVTypes.h>

class ComposedAvatars {
 public:
  // A picture element, and the file it shows when it shows one file (empty:
  // only the element knows what it shows).
  struct Picture {
    IGFElement* element = nullptr;
    std::u16string_view file{};
  };

  // The avatar drawn `inset` pixels in from every side of a side x side
  // square, the frame over the whole square; null without an avatar or a
  // frame, or when the canvas library gives no canvas.
  IGFElement* Get(Picture avatar, Picture frame, LONG side, LONG inset = 0);
  // Draws Get's image at the square whose top left is `at`.
  void DrawAt(GFCanvas* canvas, POINT at, Picture avatar, Picture frame, LONG side, LONG inset = 0);
  // Draws the avatar at its square under `frame`; hovered, `growth` pixels
  // further out on every side under `hoveredFrame`, the avatar kept at the
  // square's size. The square it was drawn at.
  RECT DrawInSquare(GFCanvas* canvas, const RECT& square, Picture avatar, Picture frame, Picture hoveredFrame,
                    bool hovered, LONG growth);
  // Forgets every avatar this row composed (those kept for every row stay).
  void Clear() { composed_.clear(); }
  std::size_t Count() const { return composed_.size(); }

  // How many avatars were composed in this process, for every row.
  static std::size_t Compositions();
  // Lets the avatars kept for every row go (at unload, and as the framework's
  // caches are dropped): the next rows compose theirs anew.
  static void ForgetKept();

 private:
  using Key = std::tuple<IGFElement*, IGFElement*, LONG, LONG>;
  std::map<Key, ComPtr<IGFElement>> composed_;
};
