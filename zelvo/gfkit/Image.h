// Decoded pictures: one or more frames as Cairo surfaces (GIF animations keep
// every frame and its delay), or a nine-slice frame read from a ".gft" file that
// stretches to any rectangle.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include <zelvo/gf/GFMessages.h>

#include "SlicePiece.h"

namespace gf {

class Image {
 public:
  struct Frame {
    cairo_surface_t* surface = nullptr;
    int delayMs = 0;
  };
  ~Image();

  // Native paths. A ".gft" file is a nine-slice frame (docs/gfkit/gft.md).
  // A file is decoded once while it stays as it was (same size and change
  // time): every element showing it shares the one decoded picture, which is
  // never changed after it is made. The cache keeps the most recently used
  // pictures up to kCacheBytes of pixels.
  static std::shared_ptr<Image> LoadFile(const std::string& path, bool allFrames);
  static constexpr size_t kCacheBytes = 32u << 20;
  // The picture a path the app passes names (see Paths.h). A path is resolved
  // and its file looked at once per turn of the run loop and per paint: the
  // rows one turn makes share that look, and a file changed on disk shows
  // from the next turn.
  static std::shared_ptr<Image> LoadPath(const std::u16string& path, bool allFrames);
  // LoadPath without decoding: the picture when it is decoded already and its
  // file unchanged, nothing when it would have to be decoded. *found says
  // whether the file is there at all.
  // The path as the element was given it (zero-terminated, not null).
  static std::shared_ptr<Image> PeekPath(const char16_t* path, bool allFrames, bool* found);
  // Forgets every cached picture (elements keep theirs); a new decode follows.
  static void ClearCache();
  // Ends the turn's looks: the next LoadPath looks at its file again.
  static void ForgetLooks();
  // How many times a file was decoded, for the tests and the benchmarks.
  static size_t FileDecodes();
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
  static std::shared_ptr<Image> DecodeFile(const std::string& path, bool allFrames);
  static std::shared_ptr<Image> LoadGft(const std::string& path);
  size_t PixelBytes() const;
  // Each frame whole, or the nine pieces of a nine-slice frame, row by row,
  // and then the frame whole.
  void MakePieces();
  std::vector<Frame> frames_;
  std::vector<SlicePiece> pieces_;
  bool nineSlice_ = false;
  int slice_[4] = {};  // left, top, right, bottom insets
};

}  // namespace gf
