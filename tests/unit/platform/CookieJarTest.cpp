/*
 * Exercises CookieJar against a VirtualClock, so expiry is checked by advancing time instead of
 * waiting. The tests cover which stored cookies a URL receives by host, path and scheme, and
 * parsing Set-Cookie headers from a response. They also cover replacement and deletion, observer
 * notifications with their source pointer, public-suffix refusal, per-domain and total bounds with
 * oldest-first eviction, and observer removal across threads. Each test starts from the fixture's
 * empty jar.
 */
#include "platform/CookieJar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/headless/VirtualClock.h"

namespace quizdeck {
namespace {

using platform::Cookie;
using platform::CookieChange;
using platform::CookieJar;

class CookieJarTest : public ::testing::Test {
 protected:
  // The clock starts at 1,000,000 seconds, so Max-Age and explicit expiry values below are that
  // base plus an offset. The jar reads the same clock.
  std::shared_ptr<platform::headless::VirtualClock> clock_ =
      std::make_shared<platform::headless::VirtualClock>(1'000'000.0);
  CookieJar jar_{clock_};
};

TEST_F(CookieJarTest, SendsCookiesOnlyToTheirHostsPathsAndSchemes) {
  // In these literals the fifth field is the optional expiry and the sixth flags the https-only
  // cookie, as the sec row's results show.
  jar_.setCookie({"host", "1", "sso.example.org", "/", {}, false, false});
  jar_.setCookie({"dom", "2", ".example.org", "/", {}, false, false});
  jar_.setCookie({"cas", "3", "sso.example.org", "/cas", {}, false, false});
  jar_.setCookie({"sec", "4", ".example.org", "/", {}, true, false});
  jar_.setCookie({"ip", "5", "127.0.0.1", "/", {}, false, false});
  struct Case {
    const char* url;
    const char* header;
  };
  // Host matching ignores case, and path /cas does not match /cashier. A leading-dot domain
  // matches the bare domain and any subdomain, but not a host that merely ends in the same
  // letters. A cookie for an IP address never reaches localhost, and non-http or unparsable URLs
  // get nothing.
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
  // Only three of the eight headers are stored. The rest are refused for naming an unrelated
  // domain, a reversed domain, an expiry before the clock's start, an empty name, or having no '='
  // at all.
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
  // Max-Age=60 is added to the clock's 1,000,000, giving 1,000,060.
  EXPECT_EQ(cookies[1].expires, 1'000'060.0);
  EXPECT_EQ(cookies[2].path, "/cas");  // the directory of the request path

  // Two spellings of the same date, one with a four-digit year and one with a two-digit year, are
  // expected to give the same epoch seconds.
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
  // Same name and path with the domain in upper case replaces cookie a instead of adding a third
  // cookie, and a keeps its first position in cookies().
  jar_.setCookie({"a", "2", "H.ORG", "/", {}, false, false});
  ASSERT_EQ(jar_.cookies().size(), 2u);
  EXPECT_EQ(jar_.cookies()[0].value, "2");
  // After 10 seconds the clock equals b's expiry of 1,000,010, and b is no longer sent, so a
  // cookie is already expired at that exact time.
  clock_->advance(10);
  EXPECT_EQ(jar_.cookieHeaderForUrl("http://h.org/"), "a=2");
  // A response that expires a cookie deletes it.
  jar_.setCookiesFromResponse("http://h.org/", {"a=gone; Max-Age=0"});
  EXPECT_TRUE(jar_.cookies().empty());
  jar_.setCookie({"c", "1", "h.org", "/", {}, false, false});
  // The probe has an empty value yet still deletes the stored cookie, so matching uses name,
  // domain and path. A second delete finds nothing and returns false.
  EXPECT_TRUE(jar_.deleteCookie({"c", "", "h.org", "/", {}, false, false}));
  EXPECT_FALSE(jar_.deleteCookie({"c", "", "h.org", "/", {}, false, false}));
}

TEST_F(CookieJarTest, ObserversLearnEveryChangeWithItsSource) {
  std::vector<std::pair<CookieChange::Kind, const void*>> seen;
  const int bridge = 0;
  // Records each change's kind and source. The source is the pointer passed as setCookie's second
  // argument, and it is null for cookies from responses.
  const auto id = jar_.addObserver([&](const CookieChange& c) { seen.emplace_back(c.kind, c.source); });
  jar_.setCookie({"a", "1", "h.org", "/", {}, false, false}, &bridge);
  jar_.setCookiesFromResponse("http://h.org/", {"b=2"});
  jar_.deleteAll();
  // Four changes: two sets, then deleteAll reporting one deletion for each of the two stored
  // cookies.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::make_pair(CookieChange::Kind::Set, static_cast<const void*>(&bridge)));
  EXPECT_EQ(seen[1], std::make_pair(CookieChange::Kind::Set, static_cast<const void*>(nullptr)));
  EXPECT_EQ(seen[3].first, CookieChange::Kind::Deleted);
  jar_.removeObserver(id);
  jar_.setCookie({"a", "1", "h.org", "/", {}, false, false});
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(CookieJarTest, NoCookieForAPublicSuffix) {
  struct Case {
    const char* from;
    const char* setCookie;
    const char* probe;  // an unrelated site under the same suffix
    bool storedForProbe;
  };
  // Each row sets a Domain attribute naming a public suffix, or in the last row a registrable
  // domain, and probes a different site under it. Only the last row may reach its probe.
  const Case cases[] = {
      {"http://sso.example.com/", "a=1; Domain=com", "http://bank.com/", false},
      {"http://sso.example.com/", "a=1; Domain=.com", "http://bank.com/", false},
      {"http://a.example.com.cn/", "a=1; Domain=com.cn", "http://b.com.cn/", false},
      {"http://me.github.io/", "a=1; Domain=github.io", "http://you.github.io/", false},
      {"http://sso.example.com/", "a=1; Domain=example.com", "http://www.example.com/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setCookie);
    jar_.deleteAll();
    jar_.setCookiesFromResponse(c.from, {c.setCookie});
    EXPECT_EQ(!jar_.cookieHeaderForUrl(c.probe).empty(), c.storedForProbe);
  }
  // Nor through the store side (the web engine, an archive).
  jar_.deleteAll();
  // setCookie applies the same suffix rule as responses, so both leading-dot suffix domains are
  // dropped.
  jar_.setCookie({"a", "1", ".com", "/", {}, false, false});
  jar_.setCookie({"b", "1", ".co.uk", "/", {}, false, false});
  EXPECT_TRUE(jar_.cookies().empty());
  // A host that is itself a suffix keeps a host-only cookie.
  jar_.setCookiesFromResponse("http://github.io/", {"c=1; Domain=github.io"});
  EXPECT_EQ(jar_.cookieHeaderForUrl("http://github.io/"), "c=1");
  EXPECT_EQ(jar_.cookieHeaderForUrl("http://me.github.io/"), "");
}

TEST_F(CookieJarTest, TheJarIsBoundedPerDomainAndInTotalOldestFirstOut) {
  std::vector<CookieChange> deleted;
  jar_.addObserver([&](const CookieChange& c) {
    if (c.kind == CookieChange::Kind::Deleted) deleted.push_back(c);
  });
  // The loop bound is inclusive, giving kMaxCookiesPerDomain + 1 distinct cookies for one host,
  // which forces exactly one eviction: the oldest, c0.
  for (std::size_t i = 0; i <= CookieJar::kMaxCookiesPerDomain; ++i) {
    jar_.setCookiesFromResponse("http://flood.example.org/", {"c" + std::to_string(i) + "=1"});
  }
  EXPECT_EQ(jar_.cookiesForUrl("http://flood.example.org/").size(), CookieJar::kMaxCookiesPerDomain);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].cookie.name, "c0");
  // Replacing a stored cookie makes no room.
  jar_.setCookiesFromResponse("http://flood.example.org/", {"c1=2"});
  EXPECT_EQ(deleted.size(), 1u);

  jar_.deleteAll();
  deleted.clear();
  jar_.setCookie({"first", "1", "keep.example.org", "/", {}, false, false});
  // With first already stored, this fills the jar to exactly kMaxCookies, using a new host for
  // each cookie so the per-domain bound is never reached.
  for (std::size_t i = 1; i < CookieJar::kMaxCookies; ++i) {
    jar_.setCookie({"n", "1", "h" + std::to_string(i) + ".example.net", "/", {}, false, false});
  }
  ASSERT_TRUE(deleted.empty());
  // One past the total bound evicts the oldest cookie in the whole jar, even though it belongs to
  // another domain.
  jar_.setCookie({"last", "1", "new.example.org", "/", {}, false, false});
  EXPECT_EQ(jar_.cookies().size(), CookieJar::kMaxCookies);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].cookie.name, "first");

  // A value of kMaxCookieBytes characters is too large to store. The header is empty because first
  // was already evicted above.
  jar_.setCookie({"big", std::string(CookieJar::kMaxCookieBytes, 'x'), "keep.example.org", "/", {}, false, false});
  EXPECT_EQ(jar_.cookieHeaderForUrl("http://keep.example.org/"), "");
}

TEST_F(CookieJarTest, RemovedObserverIsNoLongerRunning) {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  // The observer sleeps so that removeObserver is called while it is still running on the other
  // thread. Removal is expected to block until that call returns.
  const auto id = jar_.addObserver([&](const CookieChange&) {
    entered = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    finished = true;
  });
  // A response's cookie arrives on the request queue's thread.
  std::thread queue([&] { jar_.setCookie({"a", "1", "h.org", "/", {}, false, false}); });
  while (!entered) std::this_thread::yield();
  jar_.removeObserver(id);
  EXPECT_TRUE(finished) << "removeObserver returned while the observer still ran";
  queue.join();

  // An observer may remove itself without waiting for itself.
  CookieJar::ObserverId self = 0;
  int calls = 0;
  // self is captured by reference and assigned when addObserver returns, before any change fires.
  // The callback removes itself without waiting on itself, and the second setCookie no longer
  // reaches it.
  self = jar_.addObserver([&](const CookieChange&) {
    ++calls;
    jar_.removeObserver(self);
  });
  jar_.setCookie({"b", "1", "h.org", "/", {}, false, false});
  jar_.setCookie({"c", "1", "h.org", "/", {}, false, false});
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quizdeck
