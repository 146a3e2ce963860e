// The cookie archive "LoginCookie", the export text and the encoded import.

#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gateway/Base64codeFunc.h"
#include "gateway/CookieManager.h"
#include "platform/CookieJar.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

using platform::Cookie;

// Each test gets its own cookie jar on the headless clock, put on the platform before the base
// class's SetUp runs.
class CookieManagerTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    jar_ = std::make_shared<platform::CookieJar>(platform().clock);
    platform().cookieJar = jar_;
    HeadlessTest::SetUp();
  }
  static Cookie cookie(std::string name, std::string value, std::string domain) {
    Cookie c;
    c.name = std::move(name);
    c.value = std::move(value);
    c.domain = std::move(domain);
    return c;
  }
  std::shared_ptr<platform::CookieJar> jar_;
};

TEST_F(CookieManagerTest, SaveAndSetRestoreEveryCookieAsItWas) {
  // The value holds separators, quotes and non-ASCII text, and every optional attribute is set, so
  // each field must survive the archive.
  Cookie full = cookie("session_key", "k=v; \"quoted\" 中", ".example.org");
  full.path = "/external-session";
  full.expires = clock().now() + 3600;
  full.secure = true;
  full.httpOnly = true;
  jar_->setCookie(cookie("remoteuserid", "u-7", "gw.example.org"));
  jar_->setCookie(full);
  const auto before = jar_->cookies();

  // saveCookie writes the jar under "LoginCookie" and flushes it; setCookie rebuilds the jar from
  // that key.
  ASSERT_TRUE(CookieManager::saveCookie());
  EXPECT_TRUE(prefs().persisted().count("LoginCookie")) << "flushed";
  jar_->deleteAll();
  CookieManager::setCookie();
  EXPECT_EQ(jar_->cookies(), before);

  // It survives a restart of the application.
  restart();
  // The jar is emptied again after the restart, so the cookies can only come back from the
  // persisted archive.
  jar_->deleteAll();
  CookieManager::setCookie();
  EXPECT_EQ(jar_->cookies(), before);
}

TEST_F(CookieManagerTest, SetCookieIgnoresAnAbsentOrUnreadableArchive) {
  jar_->setCookie(cookie("a", "1", "example.org"));
  CookieManager::setCookie();
  // Invalid JSON, an object where a list is expected, and a list whose entries are not named
  // cookies: each leaves the jar's single cookie untouched.
  for (const char* archive : {"not json", "{\"name\":\"x\"}", "[1, {\"value\":\"no name\"}]"}) {
    prefs().setValue("LoginCookie", std::string(archive));
    CookieManager::setCookie();
    ASSERT_EQ(jar_->cookies().size(), 1u) << archive;
  }
}

TEST_F(CookieManagerTest, DeleteCookieEmptiesTheJarAndTheArchive) {
  jar_->setCookie(cookie("a", "1", "example.org"));
  CookieManager::saveCookie();
  CookieManager::deleteCookie();
  EXPECT_TRUE(jar_->cookies().empty());
  // The key is gone from the in-memory preferences and from what was persisted.
  EXPECT_FALSE(prefs().valueForKey("LoginCookie"));
  EXPECT_FALSE(prefs().persisted().count("LoginCookie"));
}

TEST_F(CookieManagerTest, ExportAndEncodedImportRoundTrip) {
  jar_->setCookie(cookie("remoteuser", "alice", "gw.example.org"));
  jar_->setCookie(cookie("session_key", "sk-1", ".example.org"));
  const auto exported = CookieManager::getCookieString();
  ASSERT_TRUE(exported);
  EXPECT_NE(exported->find('\n'), std::string::npos) << "pretty-printed";
  const auto list = nlohmann::json::parse(*exported);
  ASSERT_EQ(list.size(), 2u);
  // Each cookie exports as a dictionary keyed by the platform cookie property names; the path
  // shows as "/" because cookie() sets none.
  EXPECT_EQ(list[0], (nlohmann::json{{"NSHTTPCookieDomain", "gw.example.org"},
                                     {"NSHTTPCookieName", "remoteuser"},
                                     {"NSHTTPCookieValue", "alice"},
                                     {"NSHTTPCookiePath", "/"}}));

  jar_->deleteAll();
  jar_->setCookie(cookie("stale", "x", "other.org"));
  // The import takes the exported text enciphered and base64-encoded by base64StringFromText; it
  // replaces the whole jar, so the cookie set just before is dropped.
  CookieManager::decodeCookieAndSet(Base64codeFunc::base64StringFromText(*exported));
  const auto cookies = jar_->cookies();
  ASSERT_EQ(cookies.size(), 2u) << "the stale cookie is gone";
  EXPECT_EQ(cookies[0].name, "remoteuser");
  EXPECT_EQ(cookies[1].domain, ".example.org");
  EXPECT_TRUE(prefs().persisted().count("LoginCookie")) << "saved after the import";
}

TEST_F(CookieManagerTest, ImportOfUndecodableTextLeavesNoCookies) {
  // Text that is not base64, base64 of text that is not JSON, and a cookie without a domain each
  // empty the jar, and an empty list is archived.
  for (const std::string& text : {std::string("%%% not base64"),
                                  Base64codeFunc::base64StringFromText("not json"),
                                  Base64codeFunc::base64StringFromText(
                                      R"([{"NSHTTPCookieName":"n","NSHTTPCookieValue":"no domain"}])")}) {
    jar_->setCookie(cookie("a", "1", "example.org"));
    CookieManager::decodeCookieAndSet(text);
    EXPECT_TRUE(jar_->cookies().empty()) << text;
    EXPECT_EQ(prefs().stringForKey("LoginCookie"), "[]");
  }
}

}  // namespace
}  // namespace quizdeck
