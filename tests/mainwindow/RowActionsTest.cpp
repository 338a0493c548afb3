// Where a web link may go and what it carries, and the detail page's launch
// text.
#include <gtest/gtest.h>

#include "host/PlatformAccess.h"
#include "lists/RowActions.h"

namespace {

// One link and the host UrlHost must read from it; an empty host is expected where the text is not
// a full http or https link.
struct HostCase {
  const char16_t* url;
  const char* host;
};

TEST(ItemCtrlLinks, HostIsReadAsABrowserReadsIt) {
  // User info before an "@" is not the host, but a backslash ends the host as a slash does, so the
  // fourth link goes to elsewhere.example. Case, port and a trailing dot do not reach the result.
  const HostCase cases[] = {
      {u"https://zelvo.example/a", "zelvo.example"},
      {u"HTTPS://ZELVO.EXAMPLE:8443/x", "zelvo.example"},
      {u"http://zelvo.example@elsewhere.example/", "elsewhere.example"},
      {u"https://elsewhere.example\\@zelvo.example/", "elsewhere.example"},
      {u"https://zelvo.example.elsewhere.example/", "zelvo.example.elsewhere.example"},
      {u"https://zelvo.example./", "zelvo.example"},
      {u"https://zelvo.example?x=1", "zelvo.example"},
      {u"javascript:alert(1)", ""},
      {u"file:///etc/passwd", ""},
      {u"ftp://zelvo.example/", ""},
      {u"zelvo.example/news", ""},
      {u"https:zelvo.example", ""},
  };
  for (const HostCase& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host)
        << std::string(c.url, c.url + std::char_traits<char16_t>::length(c.url));
  }
}

TEST(ItemCtrlLinks, RefusedLinksGiveNoUrlAndAnEmptyOneIsBlank) {
  EXPECT_EQ(WebPageUrl(u"", WebPageOption::kAll), u"about:blank");
  EXPECT_EQ(WebPageUrl(u"javascript:alert(1)", WebPageOption::kAll), u"");
  // Only an empty address becomes about:blank; an about: address passed in is refused.
  EXPECT_EQ(WebPageUrl(u"about:config", WebPageOption::kAll), u"");
  EXPECT_EQ(WebPageUrl(u"https://elsewhere.example/", WebPageOption::kNothing),
            u"https://elsewhere.example/");
}

TEST(ItemCtrlLinks, DetailPageLaunchTextNamesTheSourceBelowFifteen) {
  EXPECT_EQ(AppDetailLaunchText(42, StartSource::kSystem), u"zelvo_appid=42&startSource=msg_center_system");
  EXPECT_EQ(AppDetailLaunchText(42, StartSource::kShare), u"zelvo_appid=42&startSource=msg_center_share");
  // From 15 on the startSource part is dropped whole, not left empty.
  EXPECT_EQ(AppDetailLaunchText(42, 15), u"zelvo_appid=42");
}

}  // namespace
