#include "platform/CookieJar.h"

#include <gtest/gtest.h>

#include "platform/headless/VirtualClock.h"

namespace quizdeck {
namespace {

using platform::Cookie;
using platform::CookieChange;
using platform::CookieJar;

class CookieJarTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::headless::VirtualClock> clock_ =
      std::make_shared<platform::headless::VirtualClock>(1'000'000.0);
  CookieJar jar_{clock_};
};

TEST_F(CookieJarTest, SendsCookiesOnlyToTheirHostsPathsAndSchemes) {
  jar_.setCookie({"host", "1", "sso.example.org", "/", {}, false, false});
  jar_.setCookie({"dom", "2", ".example.org", "/", {}, false, false});
  jar_.setCookie({"cas", "3", "sso.example.org", "/cas", {}, false, false});
  jar_.setCookie({"sec", "4", ".example.org", "/", {}, true, false});
  jar_.setCookie({"ip", "5", "127.0.0.1", "/", {}, false, false});
  struct Case {
    const char* url;
    const char* header;
  };
  const Case cases[] = {
      {"http://sso.example.org/", "host=1; dom=2"},
      {"http://SSO.example.org/cas/login?x=1", "cas=3; host=1; dom=2"},
      {"http://sso.example.org/cashier", "host=1; dom=2"},
      {"https://sso.example.org/cas", "cas=3; host=1; dom=2; sec=4"},
      {"http://gw.example.org/", "dom=2"},
      {"http://example.org", "dom=2"},
      {"http://badexample.org/", ""},
      {"http://sub.sso.example.org/", "dom=2"},
      {"http://127.0.0.1:8765/x", "ip=5"},
      {"http://localhost:8765/x", ""},
      {"file:///etc/passwd", ""},
      {"not a url", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jar_.cookieHeaderForUrl(c.url), c.header) << c.url;
  }
}

TEST_F(CookieJarTest, ParsesSetCookieAndRefusesOtherSites) {
  const std::string from = "http://sso.example.org/cas/login";
  jar_.setCookiesFromResponse(from, {
      "CASTGC=TGT-1; Path=/cas; HttpOnly",
      "KELUser=u1; Domain=.example.org; Max-Age=60",
      "theme=dark",
      "evil=1; Domain=attacker.net",
      "evil2=1; Domain=org.example",
      "old=1; Expires=Thu, 01 Jan 1970 00:00:10 GMT",
      "=novalue",
      "garbage",
  });
  const auto cookies = jar_.cookies();
  ASSERT_EQ(cookies.size(), 3u);
  EXPECT_EQ(cookies[0].name, "CASTGC");
  EXPECT_EQ(cookies[0].domain, "sso.example.org");
  EXPECT_EQ(cookies[0].path, "/cas");
  EXPECT_TRUE(cookies[0].httpOnly);
  EXPECT_FALSE(cookies[0].expires);
  EXPECT_EQ(cookies[1].domain, ".example.org");
  EXPECT_EQ(cookies[1].expires, 1'000'060.0);
  EXPECT_EQ(cookies[2].path, "/cas");  // the directory of the request path

  const auto dated = jar_.parseSetCookie(from, "a=b; expires=Wed, 09 Jun 2021 10:18:14 GMT");
  ASSERT_TRUE(dated && dated->expires);
  EXPECT_EQ(*dated->expires, 1623233894.0);
  const auto twoDigitYear = jar_.parseSetCookie(from, "a=b; expires=Wednesday, 09-Jun-21 10:18:14 GMT");
  ASSERT_TRUE(twoDigitYear && twoDigitYear->expires);
  EXPECT_EQ(*twoDigitYear->expires, 1623233894.0);
}

TEST_F(CookieJarTest, ReplacesInPlaceExpiresWithTheClockAndDeletes) {
  jar_.setCookie({"a", "1", "h.org", "/", {}, false, false});
  jar_.setCookie({"b", "1", "h.org", "/", 1'000'010.0, false, false});
  jar_.setCookie({"a", "2", "H.ORG", "/", {}, false, false});
  ASSERT_EQ(jar_.cookies().size(), 2u);
  EXPECT_EQ(jar_.cookies()[0].value, "2");
  clock_->advance(10);
  EXPECT_EQ(jar_.cookieHeaderForUrl("http://h.org/"), "a=2");
  // A response that expires a cookie deletes it.
  jar_.setCookiesFromResponse("http://h.org/", {"a=gone; Max-Age=0"});
  EXPECT_TRUE(jar_.cookies().empty());
  jar_.setCookie({"c", "1", "h.org", "/", {}, false, false});
  EXPECT_TRUE(jar_.deleteCookie({"c", "", "h.org", "/", {}, false, false}));
  EXPECT_FALSE(jar_.deleteCookie({"c", "", "h.org", "/", {}, false, false}));
}

TEST_F(CookieJarTest, ObserversLearnEveryChangeWithItsSource) {
  std::vector<std::pair<CookieChange::Kind, const void*>> seen;
  const int bridge = 0;
  const auto id = jar_.addObserver([&](const CookieChange& c) { seen.emplace_back(c.kind, c.source); });
  jar_.setCookie({"a", "1", "h.org", "/", {}, false, false}, &bridge);
  jar_.setCookiesFromResponse("http://h.org/", {"b=2"});
  jar_.deleteAll();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::make_pair(CookieChange::Kind::Set, static_cast<const void*>(&bridge)));
  EXPECT_EQ(seen[1], std::make_pair(CookieChange::Kind::Set, static_cast<const void*>(nullptr)));
  EXPECT_EQ(seen[3].first, CookieChange::Kind::Deleted);
  jar_.removeObserver(id);
  jar_.setCookie({"a", "1", "h.org", "/", {}, false, false});
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace
}  // namespace quizdeck
