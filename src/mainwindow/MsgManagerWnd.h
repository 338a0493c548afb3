// The main window with its four tabs. For now it keeps only its lifecycle and
// the tab it was asked to show; its content is built on the UI framework.
#pragma once

#include <optional>

#include "pushstore/MsgKind.h"

class MsgManagerWnd {
 public:
  MsgManagerWnd() = default;
  // Tears down whatever is still set up, also when Destroy was never called.
  ~MsgManagerWnd();
  MsgManagerWnd(const MsgManagerWnd&) = delete;
  MsgManagerWnd& operator=(const MsgManagerWnd&) = delete;

  bool Create();
  // Brings the window forward on the tab of `kind`. Does nothing for a window
  // whose Create failed.
  void Activate(MsgKind kind);
  // Idempotent; copes with a window that was never created.
  void Destroy();

  // The window has gone from the screen (the user closed it): tells the module,
  // which deletes this object. Nothing may touch `this` after the call.
  void OnClosed();

  bool IsCreated() const { return created_; }
  std::optional<MsgKind> ShownKind() const { return shownKind_; }

 private:
  bool created_ = false;
  std::optional<MsgKind> shownKind_;
};
