// A change of the screen's size reaches the app as "ResolutionChange" through
// the host's event path, while the session's listener lives.
#include <gtest/gtest.h>

#include <zelvo/gf/GFApi.h>

#include "apphost/AppHost.h"
#include "apphost/DisplayResizeEvents.h"

namespace {

TEST(DisplayResizeEvents, EachResizeIsSentToTheAppWithItsSizeUntilTheListenerGoes) {
  AppHost host;
  std::vector<std::u16string> delivered;
  host.SetDelivery([&delivered](IHostPacket* packet) {
    WCHAR name[64] = {};
    packet->GetName(name, 64);
    delivered.emplace_back(name);
    return true;
  });
  {
    DisplayResizeEvents events(host);
    GFInjectDisplayResize(1280, 1024);
    GFInjectDisplayResize(800, 600);
  }
  GFInjectDisplayResize(640, 480);
  EXPECT_EQ(host.Journal().Lines(), (std::vector<std::string>{"event ResolutionChange i32:1280 i32:1024",
                                                              "event ResolutionChange i32:800 i32:600"}));
  EXPECT_EQ(delivered, (std::vector<std::u16string>{u"ResolutionChange", u"ResolutionChange"}));
}

}  // namespace
