// The desktop widget. For now it keeps only its lifecycle; its content is built
// on the UI framework.
#pragma once

class MsgWidget {
 public:
  MsgWidget() = default;
  // Tears down whatever is still set up, also when Shutdown was never called.
  ~MsgWidget();
  MsgWidget(const MsgWidget&) = delete;
  MsgWidget& operator=(const MsgWidget&) = delete;

  bool Create();
  // Idempotent; copes with a widget that was never created.
  void Shutdown();

  // The widget has gone from the screen: tells the module, which deletes this
  // object. Nothing may touch `this` after the call.
  void OnClosed();

  bool IsCreated() const { return created_; }

 private:
  bool created_ = false;
};
