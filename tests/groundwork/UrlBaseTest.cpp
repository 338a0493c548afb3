/*
 * Covers building web addresses with encoded parameters and handing them to the opener. The opener
 * is never let through to a real browser: a hook collects the addresses in one test and a log file
 * named by an environment variable in the other, and each test undoes its redirection at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <zelvo/groundwork/UrlBase.h>

#include "TestPrint.h"
#include "support/TempDir.h"

namespace {
using Util::UrlBase::CFormatUrl;

TEST(GroundworkUrl, BuilderAppendsEncodedParameters) {
  // The separator depends on the base: "?" when there is no query, "&" after an existing one,
  // nothing after a bare "?". A fragment must stay last, so parameters go in before "#top".
  struct {
    const char16_t* base;
    const char16_t* want;
  } cases[] = {
      {u"http://x.test/page", u"http://x.test/page?UIN=10001&KEY=a%20b%26c%3D%E4%B8%AD&LANG=2052"},
      {u"http://x.test/page?a=1", u"http://x.test/page?a=1&UIN=10001&KEY=a%20b%26c%3D%E4%B8%AD&LANG=2052"},
      {u"http://x.test/page?", u"http://x.test/page?UIN=10001&KEY=a%20b%26c%3D%E4%B8%AD&LANG=2052"},
      {u"http://x.test/p#top", u"http://x.test/p?UIN=10001&KEY=a%20b%26c%3D%E4%B8%AD&LANG=2052#top"},
  };
  for (const auto& c : cases) {
    CFormatUrl url(c.base);
    // Values are encoded as UTF-8 bytes, so U+4E2D becomes %E4%B8%AD, and an encoded "&" or "="
    // cannot split the query.
    url.AddParamFormat(u"UIN", u"%lu", DWORD{10001}).AddParam(u"KEY", u"a b&c=\u4e2d");
    url.AddParamFormat(u"LANG", u"%lu", DWORD{2052});
    EXPECT_EQ(url.GetUrl(), c.want);
  }
  EXPECT_EQ(Util::UrlBase::EscapeUrlComponent(u"Az09-._~/?"), u"Az09-._~%2F%3F");
}

TEST(GroundworkUrl, OpenerIsRedirectedAndOnlyWebUrlsAreOpened) {
  std::vector<std::string> opened;
  Util::UrlBase::SetOpenUrlHook([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Schemes are compared without regard to case; an option, a path or an empty text has no scheme
  // and is refused.
  struct {
    const char16_t* url;
    bool opens;
  } cases[] = {
      {u"https://x.test/a?b=1", true},
      {u"HTTP://x.test", true},
      {u"about:blank", true},
      {u"file:///etc/passwd", false},
      {u"--help", false},
      {u"javascript:alert(1)", false},
      {u"", false},
      {u"/usr/bin/xterm", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::UrlBase::OpenUrlWithDefBrowser(c.url) != 0, c.opens) << CKVStringW(c.url).ToUtf8();
  // The refused addresses must not reach the hook at all, not merely return 0.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://x.test/a?b=1", "HTTP://x.test", "about:blank"}));
  // The hook refers to the local vector, so it must go before the test returns.
  Util::UrlBase::SetOpenUrlHook(nullptr);
}

TEST(GroundworkUrl, EnvironmentCanRedirectTheOpenerToAFile) {
  TempDir dir;
  std::string log = dir.Path() + "/opened.txt";
  setenv("GROUNDWORK_OPEN_URL_LOG", log.c_str(), 1);
  // Quotes, spaces and semicolons must arrive in the log unchanged, as plain text on one line.
  EXPECT_TRUE(Util::UrlBase::OpenUrlWithDefBrowser(u"https://x.test/'; rm -rf ~ #"));
  EXPECT_TRUE(Util::UrlBase::OpenUrlWithDefBrowser(u"http://x.test/2"));
  EXPECT_TRUE(Util::UrlBase::OpenUrlWithDefBrowser(u"http://x.test/3?UIN=7&KEY=0a1b2c&LANG=2052"));
  unsetenv("GROUNDWORK_OPEN_URL_LOG");
  EXPECT_EQ(TempDir::Read(log),
            "https://x.test/'; rm -rf ~ #\nhttp://x.test/2\nhttp://x.test/3?UIN=7&KEY=<redacted>&LANG=2052\n")
      << "the sign-in key is never written down";
}

}  // namespace
