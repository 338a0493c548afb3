#include "lists/ComposedAvatars.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>

#include <zelvo/gf/GFClassIds.h>
#include <zelvo/groundwork/KVFileSystem.h>
#include <zelvo/groundwork/KVRunLoop.h>
#include <zelvo/libs/LinkedPlatformApi.h>

#include "lists/RowActions.h"

namespace {

std::size_t compositions = 0;

ComPtr<IGFElement> Compose(IGFElement* avatar, IGFElement* frame, LONG side, LONG inset) {
  GFCanvas* canvas = CreateCanvas(side, side, 0);
  if (!canvas) return nullptr;
  ++compositions;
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

// What a file is now, as far as a picture read from it cares: one replaced or
// rewritten differs in its inode, size or times. Nothing when it cannot be
// looked at.
struct FileLook {
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileLook&) const = default;

  static std::optional<FileLook> Of(std::u16string_view path) {
    const std::string native = FS::ResolvePathOrEmpty(std::u16string(path).c_str());
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0) return std::nullopt;
    auto ns = [](const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileLook{st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
  }
};

// The avatars composed from files, for every row: by avatar file, frame file,
// size and inset, with what both files were when composed.
class KeptAvatars {
 public:
  IGFElement* Get(ComposedAvatars::Picture avatar, ComposedAvatars::Picture frame, LONG side, LONG inset) {
    const Key key{std::u16string(avatar.file), std::u16string(frame.file), side, inset};
    const std::uint64_t turn = KVRunLoop::Instance().TurnNumber();
    auto found = kept_.find(key);
    if (found != kept_.end() && found->second.turn != turn) {
      // Once a turn: the files may have been rewritten since.
      if (found->second.avatarLook != FileLook::Of(avatar.file) ||
          found->second.frameLook != FileLook::Of(frame.file)) {
        kept_.erase(found);
        found = kept_.end();
      } else {
        found->second.turn = turn;
      }
    }
    if (found == kept_.end()) {
      // A canvas refused now may be given later: only compositions are kept.
      ComPtr<IGFElement> image = Compose(avatar.element, frame.element, side, inset);
      if (!image) return nullptr;
      if (kept_.size() >= kAtMost) kept_.clear();
      Kept composed{std::move(image), FileLook::Of(avatar.file), FileLook::Of(frame.file), turn};
      found = kept_.emplace(key, std::move(composed)).first;
    }
    return found->second.image.Get();
  }
  void Forget() { kept_.clear(); }

 private:
  // Enough for every friend of a page at each size a row draws.
  static constexpr std::size_t kAtMost = 96;
  using Key = std::tuple<std::u16string, std::u16string, LONG, LONG>;
  struct Kept {
    ComPtr<IGFElement> image;
    std::optional<FileLook> avatarLook, frameLook;
    std::uint64_t turn = 0;  // when the files were last looked at
  };
  std::map<Key, Kept> kept_;
};

// Never destroyed: the app lets the avatars go at its unload (which may come
// from another static's destructor at exit), not at the end of the process.
KeptAvatars& Kept() {
  static KeptAvatars* kept = new KeptAvatars;
  return *kept;
}

}  // namespace

std::size_t ComposedAvatars::Compositions() {
  return compositions;
}

void ComposedAvatars::ForgetKept() {
  Kept().Forget();
}

IGFElement* ComposedAvatars::Get(Picture avatar, Picture frame, LONG side, LONG inset) {
  if (!avatar.element || !frame.element || side <= 0) return nullptr;
  const Key key{avatar.element, frame.element, side, inset};
  auto found = composed_.find(key);
  if (found == composed_.end()) {
    ComPtr<IGFElement> image;
    if (!avatar.file.empty() && !frame.file.empty()) {
      image = ComPtr<IGFElement>(Kept().Get(avatar, frame, side, inset));
    } else {
      image = Compose(avatar.element, frame.element, side, inset);
    }
    found = composed_.emplace(key, std::move(image)).first;
  }
  return found->second.Get();
}

void ComposedAvatars::DrawAt(GFCanvas* canvas, POINT at, Picture avatar, Picture frame, LONG side, LONG inset) {
  IGFElement* image = Get(avatar, frame, side, inset);
  if (!image) return;
  const RECT square{at.x, at.y, at.x + side, at.y + side};
  image->DrawAt(canvas, &square);
}

RECT ComposedAvatars::DrawInSquare(GFCanvas* canvas, const RECT& square, Picture avatar, Picture frame,
                                   Picture hoveredFrame, bool hovered, LONG growth) {
  if (!hovered) {
    DrawAt(canvas, POINT{square.left, square.top}, avatar, frame, square.right - square.left);
    return square;
  }
  const RECT grown{square.left - growth, square.top - growth, square.right + growth, square.bottom + growth};
  DrawAt(canvas, POINT{grown.left, grown.top}, avatar, hoveredFrame, grown.right - grown.left, growth);
  return grown;
}
