/*
 * Turns picture files and bytes into Cairo surfaces, keeps decoded files for reuse, and draws them
 * whole or as nine slices. A path goes first to the looks of the current loop turn, then to a
 * cache checked against the file's stamp, and only then to a decoder: gdk-pixbuf, or LoadGft for a
 * .gft description. The looks and the cache are shared by the process under one mutex, which is
 * not held while a file is decoded. Draw works from pieces_, so MakePieces must run after the
 * frames or the slices are set.
 */
#include "Image.h"

#include "FileStamp.h"
#include "Loop.h"
#include "Paths.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <zelvo/groundwork/KVFileSystem.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string_view>
#include <utility>

namespace gf {
namespace {

// Copies the pixels into a surface the caller owns. Cairo's ARGB32 wants colours already
// multiplied by alpha, with fractions dropped here: (200, 100, 0) at alpha 128 is stored as (100,
// 50, 0), since 200 * 128 / 255 is 100. Rows are found by each side's own stride, as either may
// pad them.
cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf) {
  int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  int channels = gdk_pixbuf_get_n_channels(pixbuf);
  int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards, or it
  // may go on using stale contents.
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guchar* s = src + y * srcStride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
    for (int x = 0; x < w; ++x, s += channels) {
      unsigned a = channels == 4 ? s[3] : 255;
      unsigned r = s[0] * a / 255, g = s[1] * a / 255, b = s[2] * a / 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The number of images in GIF data, by walking its blocks; 0 when it is not a
// well-formed GIF.
size_t GifImageCount(const unsigned char* d, size_t n) {
  if (n < 13 || std::memcmp(d, "GIF", 3) != 0) return 0;
  size_t i = 13;
  // The low three bits give the colour table's size: a value of 7 means 3 * 256 = 768 bytes to
  // step over.
  if (d[10] & 0x80) i += 3u * (1u << ((d[10] & 7) + 1));
  // Returns the index just past the zero byte that ends a run of sub-blocks, or 0 when the data
  // runs out first. 0 cannot be a real position, as walking starts at 13 or later. With a length
  // of 5 at index 20 and the end byte at 26, the result is 27.
  auto skipSubBlocks = [&](size_t at) -> size_t {
    while (at < n && d[at] != 0) at += 1 + d[at];
    return at < n ? at + 1 : 0;
  };
  size_t images = 0;
  while (i < n) {
    if (d[i] == 0x3B) return images;
    if (d[i] == 0x21) {
      if (i + 2 >= n) return 0;
      i = skipSubBlocks(i + 2);
    } else if (d[i] == 0x2C) {
      // The image descriptor takes ten bytes, the last being the flags that tell whether a colour
      // table of its own follows.
      if (i + 10 >= n) return 0;
      size_t at = i + 10;
      if (d[i + 9] & 0x80) at += 3u * (1u << ((d[i + 9] & 7) + 1));
      i = skipSubBlocks(at + 1);  // past the LZW code size
      ++images;
    } else {
      return 0;
    }
    if (i == 0) return 0;
  }
  // Data that stops right after a block, without the trailer byte, still gets its count.
  return images;
}

std::vector<Image::Frame> FramesOf(GdkPixbufAnimation* animation, size_t count) {
  std::vector<Image::Frame> frames;
  // A still picture gets one frame with a delay of 0; so does an animation of which only the first
  // frame is wanted.
  if (gdk_pixbuf_animation_is_static_image(animation) || count < 2) {
    if (GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(animation))
      frames.push_back({SurfaceFromPixbuf(still), 0});
    return frames;
  }
  // Walk the animation on a clock of our own, one frame delay at a time.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal t{0, 0};
  GdkPixbufAnimationIter* it = gdk_pixbuf_animation_get_iter(animation, &t);
  for (size_t k = 0; k < count; ++k) {
    int delay = gdk_pixbuf_animation_iter_get_delay_time(it);
    // The pixels are copied out because the iterator may reuse its pixbuf once it advances. Delays
    // under 20 ms, and the negative one of a frame that stays for good, are stored as 100.
    frames.push_back({SurfaceFromPixbuf(gdk_pixbuf_animation_iter_get_pixbuf(it)), delay < 20 ? 100 : delay});
    if (delay < 0) break;
    // From milliseconds to microseconds: a delay of 40 moves the clock on by 40000.
    g_time_val_add(&t, static_cast<glong>(delay) * 1000);
    gdk_pixbuf_animation_iter_advance(it, &t);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(it);
  return frames;
}

// The loader for the format the data's first bytes name; an unnamed format is
// left to the library to guess, which costs more than many a small decode.
GdkPixbufLoader* LoaderFor(const unsigned char* d, size_t n) {
  static constexpr struct {
    const char* magic;
    size_t length;
    const char* type;
  } kFormats[] = {{"\x89PNG\r\n\x1a\n", 8, "png"}, {"GIF8", 4, "gif"}, {"\xff\xd8\xff", 3, "jpeg"}, {"BM", 2, "bmp"}};
  for (const auto& f : kFormats) {
    if (n < f.length || std::memcmp(d, f.magic, f.length) != 0) continue;
    if (GdkPixbufLoader* typed = gdk_pixbuf_loader_new_with_type(f.type, nullptr)) return typed;
    // The format is known but has no loader of its own here, so the guessing loader below gets its
    // chance.
    break;
  }
  return gdk_pixbuf_loader_new();
}

std::shared_ptr<Image> FromBytes(const unsigned char* data, size_t length, bool allFrames) {
  GdkPixbufLoader* loader = LoaderFor(data, length);
  bool ok = gdk_pixbuf_loader_write(loader, data, length, nullptr);
  // The loader must be closed even after a failed write, so the close comes first in the
  // condition.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  std::vector<Image::Frame> frames;
  if (ok) {
    // The animation belongs to the loader, so its frames are taken before the loader is released.
    // Data that is not a GIF counts 0 images and is raised to one frame.
    if (GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader))
      frames = FramesOf(animation, allFrames ? std::max<size_t>(1, GifImageCount(data, length)) : 1);
  }
  g_object_unref(loader);
  return frames.empty() ? nullptr : Image::WithFrames(std::move(frames));
}

}  // namespace

Image::~Image() {
  for (auto& f : frames_) cairo_surface_destroy(f.surface);
}

int Image::Width() const {
  return frames_.empty() ? 0 : cairo_image_surface_get_width(frames_[0].surface);
}
int Image::Height() const {
  return frames_.empty() ? 0 : cairo_image_surface_get_height(frames_[0].surface);
}

namespace {

// lastUse is a value of the cache's running counter, not a time: the lowest marks the entry that
// has gone unused longest.
struct CachedImage {
  std::shared_ptr<Image> image;
  FileStamp file;  // as it was decoded
  size_t bytes = 0;
  std::uint64_t lastUse = 0;
};

struct ImageCache {
  std::mutex lock;
  // The flag in the key is allFrames: a still decode and an animated one of the same file are
  // separate entries.
  std::map<std::pair<std::string, bool>, CachedImage> entries;
  // This turn's looks, by the path as the app passed it; found without a
  // copy of the path, which every element showing a picture asks with.
  struct LookOrder {
    using is_transparent = void;
    using View = std::pair<std::u16string_view, bool>;
    static View Of(const std::pair<std::u16string, bool>& key) { return {key.first, key.second}; }
    static View Of(const View& key) { return key; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return Of(a) < Of(b);
    }
  };
  // An image here stays alive until the turn ends, even if the cache below drops its entry
  // meanwhile.
  std::map<std::pair<std::u16string, bool>, std::shared_ptr<Image>, LookOrder> looks;
  size_t bytes = 0;
  std::uint64_t uses = 0;
  size_t decodes = 0;
};

ImageCache& Cache() {
  static ImageCache cache;
  return cache;
}

}  // namespace

namespace {

// The picture decoded from the file as it is now; a picture decoded from what
// the file was before is dropped.
std::shared_ptr<Image> Decoded(ImageCache& cache, const std::pair<std::string, bool>& key, const FileStamp& file) {
  std::lock_guard<std::mutex> hold(cache.lock);
  auto found = cache.entries.find(key);
  if (found == cache.entries.end()) return nullptr;
  if (found->second.file == file) {
    found->second.lastUse = ++cache.uses;
    return found->second.image;
  }
  // The bytes are taken off before the erase, which ends the entry they are read from.
  cache.bytes -= found->second.bytes;
  cache.entries.erase(found);
  return nullptr;
}

}  // namespace

std::shared_ptr<Image> Image::LoadFile(const std::string& path, bool allFrames) {
  // The stamp is taken before decoding. If the file is rewritten during the decode, its next stamp
  // differs from the stored one and the picture is decoded afresh.
  const std::optional<FileStamp> file = FileStamp::Of(path);
  if (!file) return nullptr;
  ImageCache& cache = Cache();
  const auto key = std::make_pair(path, allFrames);
  if (std::shared_ptr<Image> kept = Decoded(cache, key, *file)) return kept;
  std::shared_ptr<Image> image = DecodeFile(path, allFrames);
  if (!image) return nullptr;
  std::lock_guard<std::mutex> hold(cache.lock);
  ++cache.decodes;
  const size_t bytes = image->PixelBytes();
  // A picture larger than the whole budget is handed out but not kept, as it would push out
  // everything else and still not fit.
  if (bytes > kCacheBytes) return image;
  cache.entries[key] = CachedImage{image, *file, bytes, ++cache.uses};
  cache.bytes += bytes;
  // The new entry has the highest lastUse, so older ones go first. Dropping an entry only releases
  // the cache's reference; an element that holds the image keeps it.
  while (cache.bytes > kCacheBytes) {
    auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
                                   [](auto& a, auto& b) { return a.second.lastUse < b.second.lastUse; });
    cache.bytes -= oldest->second.bytes;
    cache.entries.erase(oldest);
  }
  return image;
}

namespace {

using LookKey = ImageCache::LookOrder::View;

// This turn's look at a path, when it had one: true, and the picture it gave.
bool LookedAt(ImageCache& cache, const LookKey& key, std::shared_ptr<Image>* image) {
  // The turn's looks end with the turn; the hook is set once, outside the lock.
  [[maybe_unused]] static const bool forgetsEachTurn = (Loop::Get().AtEveryTurnEnd(&Image::ForgetLooks), true);
  std::lock_guard<std::mutex> hold(cache.lock);
  auto seen = cache.looks.find(key);
  if (seen == cache.looks.end()) return false;
  *image = seen->second;
  return true;
}

// A failed load is not remembered, so a path without a picture is tried again at the next request,
// even in the same turn.
void RememberLook(ImageCache& cache, const LookKey& key, const std::shared_ptr<Image>& image) {
  if (!image) return;
  std::lock_guard<std::mutex> hold(cache.lock);
  auto seen = cache.looks.find(key);
  if (seen != cache.looks.end())
    seen->second = image;
  else
    cache.looks.emplace(std::make_pair(std::u16string(key.first), key.second), image);
}

}  // namespace

// Within a turn a path that gave a picture keeps giving the same one without touching the file
// again; a change on disk shows from the next turn on.
std::shared_ptr<Image> Image::LoadPath(const std::u16string& path, bool allFrames) {
  ImageCache& cache = Cache();
  const LookKey key(path, allFrames);
  std::shared_ptr<Image> image;
  if (LookedAt(cache, key, &image)) return image;
  const std::string native = ResolvePath(path);
  image = native.empty() ? nullptr : LoadFile(native, allFrames);
  RememberLook(cache, key, image);
  return image;
}

// Answers without decoding. With found false nothing is known about the path in this turn; with
// found true and a null result the file was looked at but no current decode of it is cached, and
// LoadPath is the call that would make one. The path must not be null, since the key measures its
// length.
std::shared_ptr<Image> Image::PeekPath(const char16_t* path, bool allFrames, bool* found) {
  ImageCache& cache = Cache();
  const LookKey key(path, allFrames);
  std::shared_ptr<Image> image;
  *found = LookedAt(cache, key, &image);
  if (*found) return image;
  // The turn's look the app's own check of the file may have made already.
  FS::FileLook look = FS::LookThisTurn(path);
  if (look.native.empty() || !look.looked) return nullptr;
  *found = true;
  image = Decoded(cache, std::make_pair(std::move(look.native), allFrames), FileStamp::From(look.file));
  RememberLook(cache, key, image);
  return image;
}

// Runs at the end of each turn, so that the next one checks files anew. Decoded pictures stay in
// entries and are reused if their stamps still match.
void Image::ForgetLooks() {
  FS::ForgetTurnLooks();
  ImageCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.looks.clear();
}

void Image::ClearCache() {
  ImageCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.entries.clear();
  cache.looks.clear();
  // Reset together with the entries: a leftover sum would make later loads evict too early. The
  // decode count is left to run on.
  cache.bytes = 0;
  FS::ForgetTurnLooks();
}

size_t Image::FileDecodes() {
  ImageCache& cache = Cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.decodes;
}

// Measures by stride, so row padding counts: a 100 by 50 surface with a stride of 400 is 20000
// bytes, plus whatever its pieces hold themselves.
size_t Image::PixelBytes() const {
  size_t bytes = 0;
  for (const Frame& frame : frames_) {
    bytes += static_cast<size_t>(cairo_image_surface_get_stride(frame.surface)) *
             static_cast<size_t>(cairo_image_surface_get_height(frame.surface));
  }
  for (const SlicePiece& piece : pieces_) bytes += piece.OwnBytes();
  return bytes;
}

std::shared_ptr<Image> Image::DecodeFile(const std::string& path, bool allFrames) {
  // The extension is compared without regard to case, and a file named just ".gft" does not count
  // as one.
  if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".gft") == 0) return LoadGft(path);
  gchar* data = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) return nullptr;
  auto image = length ? FromBytes(reinterpret_cast<unsigned char*>(data), length, allFrames) : nullptr;
  g_free(data);
  return image;
}

std::shared_ptr<Image> Image::LoadBytes(const void* data, size_t length, bool allFrames) {
  if (!data || length == 0) return nullptr;
  return FromBytes(static_cast<const unsigned char*>(data), length, allFrames);
}

// Takes over the surfaces in the frames; the destructor releases them.
std::shared_ptr<Image> Image::WithFrames(std::vector<Frame> frames) {
  std::shared_ptr<Image> image(new Image);
  image->frames_ = std::move(frames);
  image->MakePieces();
  return image;
}

std::shared_ptr<Image> Image::FromTexture(const GFTexture& texture) {
  // Each row must hold at least four bytes a pixel, so a width of 10 needs a stride of 40 or more.
  if (!texture.pixels || texture.width == 0 || texture.height == 0 || texture.stride < texture.width * 4)
    return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, texture.width, texture.height);
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Row by row, since the two strides may differ. The bytes are copied unconverted, so they must
  // already be in Cairo's premultiplied ARGB32 layout.
  for (DWORD y = 0; y < texture.height; ++y)
    std::memcpy(dst + y * stride, texture.pixels + y * texture.stride, texture.width * 4);
  cairo_surface_mark_dirty(surface);
  std::shared_ptr<Image> image(new Image);
  image->frames_.push_back({surface, 0});
  image->MakePieces();
  return image;
}

// "GFT 1", then lines "image <file beside the .gft>" and "slice L T R B".
std::shared_ptr<Image> Image::LoadGft(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line) || line.rfind("GFT 1", 0) != 0) return nullptr;
  std::string imageName;
  // -1 marks a value not given: "slice 4 4" leaves the last two negative, and the file is refused
  // below.
  int slice[4] = {-1, -1, -1, -1};
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "image") {
      // The rest of the line is the name, so it may contain spaces.
      std::getline(words >> std::ws, imageName);
    } else if (key == "slice") {
      words >> slice[0] >> slice[1] >> slice[2] >> slice[3];
    }
  }
  // The name is appended to the .gft's own directory, so a leading slash or two dots in a row
  // anywhere in it are refused, even in a name such as "a..b.png".
  if (imageName.empty() || imageName.find("..") != std::string::npos || imageName[0] == '/') return nullptr;
  for (int s : slice)
    if (s < 0) return nullptr;
  // Keeps the slash: "skins/a.gft" gives "skins/". Without a slash, npos + 1 wraps to 0 and the
  // directory is empty.
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  // Decoded for this frame alone: it becomes a nine-slice picture, which a
  // shared decode of the same file must not.
  auto base = DecodeFile(dir + imageName, false);
  if (!base || base->NineSlice() || slice[0] + slice[2] > base->Width() ||
      slice[1] + slice[3] > base->Height())
    return nullptr;
  base->nineSlice_ = true;
  std::copy(slice, slice + 4, base->slice_);
  // Decoding made a single piece for the plain picture; with the slices set, the pieces have to be
  // cut again.
  base->MakePieces();
  return base;
}

// A plain picture gets one piece per frame, at the frame's index. A nine-slice one gets its cells
// row by row at 0 to 8 and the whole picture at 9; Draw relies on these positions.
void Image::MakePieces() {
  pieces_.clear();
  if (!nineSlice_) {
    pieces_.reserve(frames_.size());
    for (const Frame& f : frames_)
      pieces_.emplace_back(f.surface, 0, 0, cairo_image_surface_get_width(f.surface),
                           cairo_image_surface_get_height(f.surface));
    return;
  }
  const int w = Width(), h = Height();
  // The cuts between columns: for a width of 30 with slices of 10 and 8 they are 0, 10, 22, 30, so
  // the columns are 10, 12 and 8 wide.
  const int xs[4] = {0, slice_[0], w - slice_[2], w};
  const int ys[4] = {0, slice_[1], h - slice_[3], h};
  pieces_.reserve(10);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      pieces_.emplace_back(frames_[0].surface, xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]);
  pieces_.emplace_back(frames_[0].surface, 0, 0, w, h);
}

void Image::Draw(cairo_t* cr, const RECT& rect, DWORD mode, DWORD quality, size_t frame) const {
  if (frames_.empty() || pieces_.empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
  int w = Width(), h = Height();
  cairo_filter_t filter = quality == GF_QUALITY_FAST   ? CAIRO_FILTER_FAST
                          : quality == GF_QUALITY_BEST ? CAIRO_FILTER_BEST
                                                       : CAIRO_FILTER_GOOD;
  // Only a frame's slices wider or taller than the rectangle, or a picture
  // bigger than the rectangle drawn at its own size, can reach past the
  // rectangle; every other piece is clipped to its place inside it already.
  const bool mayOverflow =
      nineSlice_ ? rect.Width() < slice_[0] + slice_[2] || rect.Height() < slice_[1] + slice_[3]
                 : mode != GF_IMAGE_STRETCH && mode != GF_IMAGE_FIT && (w > rect.Width() || h > rect.Height());
  // The pieces may fill with sources of their own: the caller's stays.
  cairo_pattern_t* callers = cairo_pattern_reference(cairo_get_source(cr));
  if (mayOverflow) {
    cairo_save(cr);
    // cairo_save does not cover the path, so one left over from the caller would become part of
    // the clip.
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_clip(cr);
  }
  // A frame number past the end shows the last frame; a nine-slice picture ignores the number.
  const SlicePiece& whole = pieces_[nineSlice_ ? 9 : std::min(frame, pieces_.size() - 1)];
  if (nineSlice_ && rect.Width() == w && rect.Height() == h &&
      SlicePiece::OnWholePixels(cr, rect.left, rect.top, w, h)) {
    // At its own size, on whole pixels, a frame is its picture.
    whole.Draw(cr, rect.left, rect.top, w, h, filter);
  } else if (nineSlice_) {
    // The corners keep their size and the middle takes the rest. For slices of 10 and 8 in a
    // rectangle from 0 to 100 the edges are 0, 10, 92, 100, so the middle column is stretched to
    // 82.
    double dxs[4] = {double(rect.left), double(rect.left + slice_[0]), double(rect.right - slice_[2]),
                     double(rect.right)};
    double dys[4] = {double(rect.top), double(rect.top + slice_[1]), double(rect.bottom - slice_[3]),
                     double(rect.bottom)};
    // Pieces that overlap (slices wider than the rectangle) keep their order.
    SlicePiece::Fills fills(cr);
    // Cells that may overlap are drawn one by one, without the shared fills, so that later ones
    // land on top.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        pieces_[r * 3 + c].Draw(cr, dxs[c], dys[r], dxs[c + 1] - dxs[c], dys[r + 1] - dys[r], filter,
                                mayOverflow ? nullptr : &fills);
    fills.FillAll();
  } else if (mode == GF_IMAGE_STRETCH) {
    whole.Draw(cr, rect.left, rect.top, rect.Width(), rect.Height(), filter);
  } else if (mode == GF_IMAGE_FIT) {
    // The smaller ratio wins, so the whole picture shows: 200 by 100 in a 100 by 100 rectangle
    // gives k = 0.5, a size of 100 by 50 and a gap of 25 above and below.
    double k = std::min(double(rect.Width()) / w, double(rect.Height()) / h);
    double dw = w * k, dh = h * k;
    whole.Draw(cr, rect.left + (rect.Width() - dw) / 2, rect.top + (rect.Height() - dh) / 2, dw, dh, filter);
  } else if (mode == GF_IMAGE_CENTER) {
    // Whole-number division keeps the picture on whole units. A picture 80 wide in a rectangle of
    // 50 starts 15 to the left, and the clip cuts both sides alike.
    whole.Draw(cr, rect.left + (rect.Width() - w) / 2, rect.top + (rect.Height() - h) / 2, w, h, filter);
  } else {
    // Other modes draw at the picture's own size from the top left corner.
    whole.Draw(cr, rect.left, rect.top, w, h, filter);
  }
  if (mayOverflow) cairo_restore(cr);
  // The restore above brings the source back only when there was a save, so it is set here in both
  // cases; then the reference taken before drawing is given up.
  cairo_set_source(cr, callers);
  cairo_pattern_destroy(callers);
}

}  // namespace gf
