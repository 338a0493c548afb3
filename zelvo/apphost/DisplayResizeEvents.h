// While it lives, a change of the screen's size reaches the hosted app as the
// event "ResolutionChange" (the new width and height), through the host's
// event path, as the platform tells its apps. A session on a display makes one;
// a headless scenario has no display to follow.
#pragma once

#include <zelvo/groundwork/KVTypes.h>

class AppHost;

class DisplayResizeEvents {
 public:
  explicit DisplayResizeEvents(AppHost& host);
  ~DisplayResizeEvents();
  DisplayResizeEvents(const DisplayResizeEvents&) = delete;
  DisplayResizeEvents& operator=(const DisplayResizeEvents&) = delete;

 private:
  static void OnResize(void* self, LONG width, LONG height);

  AppHost& host_;
};
