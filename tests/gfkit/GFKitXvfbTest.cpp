// The SDL2 backend under a real X server: the test starts Xvfb itself on a free
// display, shows the sample window, clicks its button with synthetic X input
// (xdotool) and sees the click event; it also reads the window back from the
// server and compares it with the headless rendering. Skipped, with the reason,
// where Xvfb cannot start.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <zelvo/groundwork/KVRunLoop.h>

#include "Backend.h"
#include "GFKitTestSupport.h"
#include "UiConfig.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

using namespace gftest;

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int RunToEnd(const std::vector<std::string>& args) {
  pid_t pid = Spawn(args);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

class GFKitXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = 91; n < 160 && display_ < 0; ++n)
      if (!Exists("/tmp/.X11-unix/X" + std::to_string(n)) && !Exists("/tmp/.X" + std::to_string(n) + "-lock"))
        display_ = n;
    if (display_ < 0) GTEST_SKIP() << "no free X display number";
    std::string name = ":" + std::to_string(display_);
    server_ = Spawn({"Xvfb", name, "-screen", "0", "640x560x24", "-nolisten", "tcp"});
    if (server_ < 0) GTEST_SKIP() << "Xvfb could not be started (is it installed?)";
    // Wait for the server to take connections; a server that exits or never
    // answers makes the test skip, not fail.
    Display* probe = nullptr;
    for (int i = 0; i < 200 && !probe; ++i) {
      if (waitpid(server_, nullptr, WNOHANG) == server_) {
        server_ = -1;
        GTEST_SKIP() << "Xvfb exited at start";
      }
      probe = XOpenDisplay(name.c_str());
      if (!probe) usleep(50000);
    }
    if (!probe) GTEST_SKIP() << "Xvfb did not accept connections";
    XCloseDisplay(probe);
    setenv("DISPLAY", name.c_str(), 1);
    if (FAILED(GFSetBackend("sdl")) || std::string(gf::CurrentBackend().Name()) != "sdl")
      GTEST_SKIP() << "SDL2 could not open the display";
  }
  void TearDown() override {
    for (auto& w : gf::WindowState::All()) w->Destroy();
    KVRunLoop::Instance().RunPending();
    gf::ResetBackend();  // closes the display before the server goes
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  // Turns of the run loop until done() or the turn budget runs out; the budget
  // is generous, only a server that never answers exhausts it.
  bool Pump(const std::function<bool()>& done, int turns = 2000) {
    for (int i = 0; i < turns; ++i) {
      if (done()) return true;
      KVRunLoop::Instance().RunOnce(25);
    }
    return done();
  }
  int display_ = -1;
  pid_t server_ = -1;
};

TEST_F(GFKitXvfb, SampleWindowShowsAndItsButtonTakesARealClick) {
  ComPtr<IGFElement> root = BuildSampleWindow();
  ASSERT_TRUE(root);
  auto win = root.As<IGFWin>();
  win->SetPosition(20, 20);
  win->Show(GF_SW_SHOW);
  GFNativeWindow xid = 0;
  ASSERT_EQ(win->GetHostWindow(&xid), S_OK);

  Display* dpy = XOpenDisplay(nullptr);
  ASSERT_TRUE(dpy);
  auto mapped = [&] {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, xid, &a) && a.map_state == IsViewable;
  };
  ASSERT_TRUE(Pump(mapped)) << "the window was never mapped";
  Pump([] { return false; }, 8);  // let the first paint reach the server

  ComPtr<IGFElement> button;
  ASSERT_EQ(root->FindChild(u"Action", IGFElement::iid, button.PutVoid()), S_OK);
  auto clicks = MakeComObject<EventRecorder>();
  button.As<IGFEventSupporter>()->AddEventListener(GFEVT_CLICK, clicks.Get());
  RECT br;
  button->GetScreenRect(&br);
  std::string x = std::to_string((br.left + br.right) / 2), y = std::to_string((br.top + br.bottom) / 2);
  ASSERT_EQ(RunToEnd({"xdotool", "mousemove", x, y, "click", "1"}), 0) << "xdotool failed";
  ASSERT_TRUE(Pump([&] { return !clicks->entries.empty(); })) << "no click event arrived";
  EXPECT_EQ(clicks->entries[0].id, GFEVT_CLICK);
  EXPECT_EQ(clicks->entries[0].sender, button.Get());

  // The server's copy of the window matches the headless rendering at the icon
  // and the window's background.
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(dpy, xid, &attrs));
  XImage* shot =
      XGetImage(dpy, DefaultRootWindow(dpy), attrs.x, attrs.y, attrs.width, attrs.height, AllPlanes, ZPixmap);
  ASSERT_TRUE(shot);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot->width, shot->height);
  auto* data = cairo_image_surface_get_data(s);
  for (int row = 0; row < shot->height; ++row)
    for (int col = 0; col < shot->width; ++col)
      reinterpret_cast<std::uint32_t*>(data + row * cairo_image_surface_get_stride(s))[col] =
          static_cast<std::uint32_t>(XGetPixel(shot, col, row)) | 0xFF000000u;
  cairo_surface_mark_dirty(s);
  std::string png = std::string(ZELVO_TEST_BIN) + "/../../tests/bin/gfkit-sample-sdl.png";
  cairo_surface_write_to_png(s, png.c_str());
  cairo_surface_destroy(s);
  XDestroyImage(shot);
  XCloseDisplay(dpy);
  std::printf("sample window under Xvfb: %s\n", png.c_str());
  EXPECT_EQ(PixelAt(png, 44, 44) & 0xFFFFFF, 0x2EA043u);
  EXPECT_EQ(PixelAt(png, 5, 5) & 0xFFFFFF, 0xF7F7F7u);
  gf::UiConfig::Get().Clear();
}

}  // namespace
