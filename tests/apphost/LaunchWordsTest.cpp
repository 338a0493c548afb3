// The platform's notice of a launch names the app from the world and never
// shows the launch text.
#include <gtest/gtest.h>

#include "core/LaunchWords.h"

namespace {

// Runs LaunchWords::ForLaunch over a table of app ids and launch texts, with a small made-up world
// to look names up in, and compares the whole title and line. Exact comparison is what proves that
// no part of the launch text leaks into the notice.
TEST(LaunchWords, NameTheAppAndNeverTheLaunchText) {
  // Covers the three outcomes of a lookup: a name, an empty name and no entry. The last two both
  // lead to "an app".
  const LaunchWords::AppName world = [](std::uint32_t id) -> std::optional<std::string> {
    if (id == 2010) return "Sky Racer";
    if (id == 2011) return "";
    return std::nullopt;
  };
  // For kAppDetailsApp the name comes from zelvo_appid in the text, not from the launched id. An
  // id of 9 is readable but unknown, giving "an app"; 99999999999 doesn't fit 32 bits and counts
  // as no id, as an empty value does.
  const struct {
    std::uint32_t app;
    std::u16string text;
    const char* title;
    const char* line;
  } cases[] = {
      {2010, u"mode=app&pushParam=from=system&app=2010&startSource=msg_center_system", "Starting Sky Racer",
       "From a system message in the message center"},
      {2010, u"", "Starting Sky Racer", ""},
      {2010, u"mode=app&startSource=tray", "Starting Sky Racer", ""},
      {4242, u"mode=app&startSource=msg_center_share", "Starting an app", "From a friend's share in the message center"},
      {2011, u"mode=app", "Starting an app", ""},
      {LaunchWords::kAppDetailsApp, u"zelvo_appid=2010&startSource=msg_center_dynamic",
       "Opening the details of Sky Racer", "From the message center's app news"},
      {LaunchWords::kAppDetailsApp, u"zelvo_appid=9", "Opening the details of an app", ""},
      {LaunchWords::kAppDetailsApp, u"zelvo_appid=99999999999", "Opening an app's details", ""},
      {LaunchWords::kAppDetailsApp, u"zelvo_appid=&", "Opening an app's details", ""},
      {LaunchWords::kAppDetailsApp, u"", "Opening an app's details", ""},
  };
  for (const auto& c : cases) {
    const LaunchWords::Notice notice = LaunchWords::ForLaunch(c.app, c.text, world);
    EXPECT_EQ(notice.title, c.title);
    EXPECT_EQ(notice.line, c.line);
  }
  // An empty function is allowed as the world, and even a known id then gets the general title.
  EXPECT_EQ(LaunchWords::ForLaunch(2010, u"mode=app", nullptr).title, "Starting an app") << "no world";
}

}  // namespace
