// zelvo-msgbox <style> <caption> <text>: shows the desktop helper's message box
// on the display and prints the answer of the button chosen. Without a display
// it prints 0 at once: no button was chosen.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <zelvo/gf/GFApi.h>
#include <zelvo/groundwork/KVRunLoop.h>

#include "MessageBoxWindow.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zelvo-msgbox <style> <caption> <text>\n");
    return 2;
  }
  const DWORD style = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 0));
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || GFSetBackend("sdl") != S_OK) {
    std::printf("0\n");
    return 3;
  }
  auto box = DeskAide::MessageBoxWindow::Make(argv[3], argv[2], style, 360, 240);
  if (!box) {
    std::printf("0\n");
    return 1;
  }
  box->Window()->Show(GF_SW_SHOW);
  box->Window()->BringToFront();
  KVRunLoop& loop = KVRunLoop::Instance();
  while (!box->Answer()) loop.RunOnce(100);
  std::printf("%d\n", *box->Answer());
  return 0;
}
