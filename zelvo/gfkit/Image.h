// Decoded pictures: one or more frames as Cairo surfaces (GIF animations keep
// every frame and its delay), or a nine-slice frame read from a ".gft" file that
// stretches to any rectangle.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include <zelvo/gf/GFMessages.h>

namespace gf {

class Image {
 public:
  struct Frame {
    cairo_surface_t* surface = nullptr;
    int delayMs = 0;
  };
  ~Image();

  // Native paths. A ".gft" file is a nine-slice frame (docs/gfkit/gft.md).
  static std::shared_ptr<Image> LoadFile(const std::string& path, bool allFrames);
  static std::shared_ptr<Image> LoadBytes(const void* data, size_t length, bool allFrames);
  static std::shared_ptr<Image> FromTexture(const GFTexture& texture);

  int Width() const;
  int Height() const;
  size_t FrameCount() const { return frames_.size(); }
  const Frame& FrameAt(size_t i) const { return frames_[i]; }
  bool NineSlice() const { return nineSlice_; }

  // Draws frame `frame` into rect by the scale mode (GF_IMAGE_*); nine-slice
  // frames always fill rect.
  void Draw(cairo_t* cr, const RECT& rect, DWORD mode, DWORD quality, size_t frame = 0) const;

 private:
  Image() = default;

 public:
  static std::shared_ptr<Image> WithFrames(std::vector<Frame> frames);

 private:
  static std::shared_ptr<Image> LoadGft(const std::string& path);
  std::vector<Frame> frames_;
  bool nineSlice_ = false;
  int slice_[4] = {};  // left, top, right, bottom insets
};

}  // namespace gf
