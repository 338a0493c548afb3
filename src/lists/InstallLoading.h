// The turning picture a row shows in its action button's place while an app
// it asked for installs. The row paints it itself, so it repaints the row for
// every frame while it turns.
#pragma once

#include <cstdint>
#include <functional>

#include <zelvo/gf/GFInterfaces.h>
#include <zelvo/groundwork/ComBase.h>

class InstallLoading {
 public:
  InstallLoading() = default;
  ~InstallLoading() { Stop(); }
  InstallLoading(const InstallLoading&) = delete;
  InstallLoading& operator=(const InstallLoading&) = delete;

  // Loads "loading.gif" of the package and starts it; false when it cannot be
  // had, or turns already.
  bool Start(std::function<void()> repaint);
  void Stop();
  IGFElement* Element() const { return element_.Get(); }
  // At a 30 by 30 square centred on the button.
  void DrawOver(GFCanvas* canvas, IGFControl* button) const;

 private:
  static constexpr std::uint32_t kFrameMs = 100;
  ComPtr<IGFElement> element_;
  std::uint64_t timer_ = 0;
};

// The desktop helper's box that tells the user an install failed.
void ShowInstallFailedBox(GFNativeWindow owner);

// An install the row asked for has ended: a failure shows the box once, when
// the row showed the install turning; the picture stops, and `installing` is
// cleared also when the picture could not be had, so that the row's button is
// never kept hidden after the install.
void EndInstall(InstallLoading& loading, bool& installing, bool succeeded, GFNativeWindow owner);
