#include <gtest/gtest.h>

#include <string>

#include "support/Log.h"

namespace quizdeck::log {
namespace {

TEST(LogRedactionTest, NoLineCarriesAPasswordSessionKeyOrToken) {
  struct Case {
    const char* name;
    std::string line;
    std::string secret;  // must be gone
    std::string kept;    // must stay
  };
  const std::string key = "0123456789abcdef0123456789abcdef";
  const Case cases[] = {
      {"hand-off address", "open url:quizdeck://signon*&*alice*&*pa55word", "pa55word", "open url:quizdeck://signon"},
      {"hand-off name too", "open url:quizdeck://x*&*alice*&*pa55word", "alice", "quizdeck://x"},
      {"form body", "POST body username=alice&password=pa55word", "pa55word", "username=alice"},
      {"query", "should load:https://sso/cas/login?pwd=pa55word&x=1", "pa55word", "x=1"},
      {"JSON field", R"(saved {"preLoginUserPSW":"pa55word"})", "pa55word", "saved"},
      {"session cookie", "cookie session_key=" + key + "; Path=/", key, "Path=/"},
      {"camel case", "sessionKey: " + key, key, "sessionKey"},
      {"cookie header", "Cookie: remoteuserid=u1; session_key=" + key, key, "Cookie:"},
      {"service call", "POST http://gw/external-gateway/" + key + "/40007/40016/qzdeck.x/snapshot/ab12", key,
       "/40007/40016/qzdeck.x/snapshot/"},
      {"session-key request", "GET http://gw/external-gateway/40007/u1/" + key, key, "external-gateway/40007/u1/"},
      {"token parameter", "GET /r?token=" + key + "&id=9", key, "id=9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string redacted = redactSecrets(c.line);
    EXPECT_EQ(redacted.find(c.secret), std::string::npos) << redacted;
    EXPECT_NE(redacted.find(c.kept), std::string::npos) << redacted;
  }
}

TEST(LogRedactionTest, OrdinaryLinesPassUnchanged) {
  const std::string lines[] = {
      "获取sessionKey失败:The request timed out.",
      "key(QZExam.examid) is not found",
      "Set value:3 for undefinedKey:extra",
      "finish load:http://gw.example.org/external-session/40007",
      "files: extraction of /d/exams/E1.zip failed: unsafe entry name",
      "3 tests passed",
  };
  for (const auto& line : lines) EXPECT_EQ(redactSecrets(line), line);
}

TEST(LogRedactionTest, CapturedLinesAreRedactedToo) {
  LogCapture capture;
  debug("open url:{}", "quizdeck://a*&*alice*&*pa55word");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].find("pa55word"), std::string::npos);
}

TEST(LogLevelTest, ReleaseBuildsStartAtInfo) {
  struct Case {
    const char* setting;
    bool release;
    Level level;
  } cases[] = {
      {"", true, Level::info},     {"", false, Level::debug},     {"debug", true, Level::debug},
      {"warn", false, Level::warn}, {"bogus", true, Level::info}, {"error", true, Level::error},
  };
  for (const auto& c : cases) EXPECT_EQ(consoleLevelFor(c.setting, c.release), c.level) << c.setting << c.release;
}

}  // namespace
}  // namespace quizdeck::log
