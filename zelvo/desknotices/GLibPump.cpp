#include "GLibPump.h"

#include <glib.h>

namespace DeskNotices {

// The thread holds the context for good: GLib wakes a context's poll only when
// some thread owns it, and the work other threads queue there (GDBus's calls)
// must wake this loop.
GLibPump::GLibPump() {
  g_main_context_acquire(g_main_context_default());
  hook_ = KVRunLoop::Instance().AddBeforeWaitHook([this] { BeforeWait(); });
}

GLibPump::~GLibPump() {
  KVRunLoop& loop = KVRunLoop::Instance();
  loop.RemoveBeforeWaitHook(hook_);
  for (KVRunLoop::WatchId watch : watches_) loop.RemoveWatch(watch);
  g_main_context_release(g_main_context_default());
}

void GLibPump::RunReady() {
  GMainContext* context = g_main_context_default();
  for (int turns = 0; turns < 1000 && g_main_context_iteration(context, FALSE); ++turns) {
  }
}

void GLibPump::BeforeWait() {
  RunReady();
  // The context's descriptors change as GLib's sources come and go: taken again
  // each turn. A ready one needs nothing of its own: the next turn's hook runs it.
  KVRunLoop& loop = KVRunLoop::Instance();
  for (KVRunLoop::WatchId watch : watches_) loop.RemoveWatch(watch);
  watches_.clear();
  GMainContext* context = g_main_context_default();
  gint priority = 0;
  g_main_context_prepare(context, &priority);
  GPollFD fds[32];
  gint timeout = -1;
  const gint count = g_main_context_query(context, G_MAXINT, &timeout, fds, 32);
  for (gint i = 0; i < count && i < 32; ++i) {
    short events = 0;
    if (fds[i].events & G_IO_IN) events |= POLLIN;
    if (fds[i].events & G_IO_OUT) events |= POLLOUT;
    watches_.push_back(loop.AddWatch(fds[i].fd, events, [](int, short) {}));
  }
  // The context must see the poll's outcome, or it keeps its sources waiting.
  g_main_context_check(context, priority, fds, 0);
}

}  // namespace DeskNotices

