// The app's share window request reaching the share manager as the sender wrote it.
#include <gtest/gtest.h>

#include "ZelvoState.h"
#include "host/FakeLibraries.h"
#include "lists/ShareWindowRequest.h"
#include "support/TestRoot.h"

namespace {

TEST(ShareDesk, RequestArrivesDecodedInThePlatformJournal) {
  ExpectInChild([] {
    TestRoot root;
    root.InstallPlatform();
    root.UseAsBinPath();
    ShareWindowRequest request;
    request.appId = 300;
    request.shareKind = 2;
    SetRequestText(request.words, sizeof request.words, u"来玩 \"this\"");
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

}  // namespace
