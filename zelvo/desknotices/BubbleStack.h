// The bubbles: a small frameless window of the UI framework per notice at the
// top right of the screen, newest on top, at most three; the last shown one
// counts the notices waiting behind it. A bubble goes when its time is up
// (never while the pointer is over it), when it is clicked, or by its close
// button; the owner hears which.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/KVRunLoop.h>

namespace DeskNotices {

class BubbleStack {
 public:
  enum class End { Expired, Dismissed, Clicked };
  struct Content {
    std::uint32_t id = 0;
    std::string appName;
    std::string summary;
    std::string body;
    std::filesystem::path icon;          // empty: none
    std::optional<std::uint32_t> showMs;  // nothing: until dismissed
  };
  using EndListener = std::function<void(std::uint32_t id, End end)>;

  static constexpr int kShownAtMost = 3;
  static constexpr LONG kWidth = 320;
  static constexpr LONG kHeight = 84;
  static constexpr LONG kGap = 8;

  // screenWidth: where the right edge is. With a shot folder every change of
  // the stack is also drawn to <folder>/bubble-<id>.png for each shown bubble.
  BubbleStack(LONG screenWidth, EndListener listener, std::filesystem::path shotFolder = {});
  ~BubbleStack();
  BubbleStack(const BubbleStack&) = delete;
  BubbleStack& operator=(const BubbleStack&) = delete;

  // Shows the notice, or replaces its bubble's content in place.
  void Show(const Content& content);
  // Takes the bubble away without telling the listener.
  void Remove(std::uint32_t id);
  bool Has(std::uint32_t id) const;
  // The window of a shown bubble (tests point and click at it).
  IGFWin* Window(std::uint32_t id) const;
  std::size_t Waiting() const;

 private:
  struct Bubble;
  void Layout();
  void StartTimer(Bubble& bubble);
  void Finish(std::uint32_t id, End end);
  Bubble* Find(std::uint32_t id) const;
  void Build(Bubble& bubble);
  void Drop(Bubble& bubble);

  LONG screenWidth_;
  EndListener listener_;
  std::filesystem::path shotFolder_;
  std::deque<std::unique_ptr<Bubble>> bubbles_;  // newest first
};

}  // namespace DeskNotices
