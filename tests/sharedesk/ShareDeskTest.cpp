// The app's share window request reaching the share manager as the sender wrote it.
#include <gtest/gtest.h>

#include <zelvo/gf/GFApi.h>
#include <zelvo/gf/GFMessages.h>
#include <zelvo/groundwork/KVRunLoop.h>

#include "ZelvoState.h"
#include "lists/ShareWindowRequest.h"
#include "support/FakeLibraries.h"
#include "support/TestRoot.h"

namespace {

// Follows one request from its fields to the journal line, with the window switch left unset, so
// the single line is the whole effect looked at.
TEST(ShareDesk, RequestArrivesDecodedInThePlatformJournal) {
  ExpectInChild([] {
    TestRoot root;
    root.InstallPlatform();
    root.UseAsBinPath();
    ShareWindowRequest request;
    request.appId = 300;
    request.shareKind = 2;
    SetRequestText(request.words, sizeof request.words, u"来玩 \"this\"");
    // The parameter is given URL-encoded and decoded on the way: %3D becomes an equals sign and
    // the plus a space, giving "level=3 hard". The quotes in the words gain backslashes in the
    // journal instead.
    SetRequestParameter(request, u"level%3D3+hard");
    SetRequestText(request.pictureUrl, sizeof request.pictureUrl, u"http://127.0.0.1/p.png");
    SetRequestText(request.appName, sizeof request.appName, u"Tiles");
    SetRequestText(request.description, sizeof request.description, u"A puzzle");
    ShowShareWindow(request, nullptr);

    const std::vector<std::string> lines = ZelvoState::PlatformJournal::Instance().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "ZDShowWBlogShareWindowEx app=300 kind=2 words=\"来玩 \\\"this\\\"\" parameter=\"level=3 hard\" "
              "picture=\"http://127.0.0.1/p.png\" name=\"Tiles\" desc=\"A puzzle\" owner=none");
  });
}

TEST(ShareDesk, WindowShowsTheShareAndItsButtonsCloseIt) {
  struct Case {
    const char16_t* button;
    const char* line;
  };
  const Case cases[] = {{u"BtnShare", "ShareWindow shared app=300"}, {u"BtnCancel", "ShareWindow cancelled app=300"}};
  for (const Case& c : cases) {
    ExpectInChild([&] {
      TestRoot root;
      root.InstallPlatform();
      root.UseAsBinPath();
      // Set before the request, together with the headless backend, so that the request opens a
      // window that can be clicked without a display.
      setenv("ZELVO_PLATFORM_WINDOWS", "1", 1);
      GFSetBackend("headless");
      ShareWindowRequest request;
      request.appId = 300;
      request.shareKind = 1;
      SetRequestText(request.words, sizeof request.words, u"try it");
      ShowShareWindow(request, nullptr);

      IGFWin* raw = nullptr;
      ASSERT_EQ(GFGetWindows(&raw, 1), 1u);
      // Attach takes over the reference that GFGetWindows handed out without adding another, so
      // the window is released once.
      ComPtr<IGFWin> window = ComPtr<IGFWin>::Attach(raw);
      ComPtr<IGFElement> button;
      ASSERT_TRUE(SUCCEEDED(window->FindChild(c.button, IIDOf<IGFElement>(), button.PutVoid())));
      RECT r;
      button->GetScreenRect(&r);
      // The middle of the button's screen rectangle, so the click lands inside it whatever its
      // size or place.
      const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      GFInjectPointer(window.Get(), GFMSG_MOUSEMOVE, x, y, 0);
      GFInjectPointer(window.Get(), GFMSG_LBUTTONDOWN, x, y, 0);
      GFInjectPointer(window.Get(), GFMSG_LBUTTONUP, x, y, 0);
      // Several turns, because closing the window may take work that is itself posted from an
      // earlier turn.
      for (int turn = 0; turn < 10; ++turn) KVRunLoop::Instance().RunPending();

      const std::vector<std::string> lines = ZelvoState::PlatformJournal::Instance().Lines();
      // The first line is the request and the second the outcome of the button.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[1], c.line);
      EXPECT_EQ(GFGetWindows(nullptr, 0), 0u) << "the window closes itself";
    });
  }
}

}  // namespace
