/*
 * Checks that redactSecrets strips passwords, session keys, tokens, service tickets and hand-off
 * credentials from a log line while keeping the text around them, and that it leaves ordinary
 * lines byte for byte. It also checks that control characters are escaped. The table cases call
 * redactSecrets directly, while the LogCapture cases go through info and debug, so both the bare
 * function and the logging path are covered. Last, it checks consoleLevelFor, which picks the
 * console level from a setting string and a release flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Log.h"

namespace quizdeck::log {
namespace {

// Each case pairs a line with a fragment that must vanish and a fragment that must survive. A
// redactor that blanks the whole line fails the kept check, just as a lax one fails the secret
// check.
TEST(LogRedactionTest, NoLineCarriesAPasswordSessionKeyOrToken) {
  struct Case {
    const char* name;
    std::string line;
    std::string secret;  // must be gone
    std::string kept;    // must stay
  };
  const std::string key = "0123456789abcdef0123456789abcdef";
  // Several secrets are broken by a space, by percent-encoding or by CR/LF, and the fragment
  // checked is the part after the break. The masking must therefore run past the break instead of
  // stopping at it, as with "pa55 w0rd", where "w0rd" must also go.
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
      {"password with a space", "POST body username=alice&password=pa55 w0rd", "w0rd", "username=alice"},
      {"hand-off password with a space", "open url:quizdeck://x*&*alice*&*pa55 w0rd", "w0rd", "quizdeck://x"},
      {"quoted password with a space", R"(saved {"preLoginUserPSW":"pa55 w0rd","n":1})", "w0rd", R"("n":1)"},
      {"service ticket", "finish load:https://gw/cas/x?ticket=ST-12-aBcD9xYz&n=1", "aBcD9xYz", "n=1"},
      {"service ticket in a path", "should load:https://gw/proxy/ST-12-aBcD9xYz/next", "aBcD9xYz", "/next"},
      {"percent-encoded hand-off", "open url:quizdeck://login%2A%26%2Aalice%2a%26%2apa55word", "pa55word",
       "quizdeck://login"},
      {"percent-encoded equals", "body username%3Dalice%26password%3Dpa55word", "pa55word", "username%3Dalice"},
      {"quoted value split by CR/LF", R"({"password":"pa55)" "\r\n" R"(w0rd","n":1})", "w0rd", R"("n":1)"},
      {"value split by a real CR/LF", "password=pa55\r\nw0rd", "w0rd", "password="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string redacted = redactSecrets(c.line);
    // npos means the fragment occurs nowhere in the result; on failure the redacted text is
    // printed, so the leak can be seen.
    EXPECT_EQ(redacted.find(c.secret), std::string::npos) << redacted;
    EXPECT_NE(redacted.find(c.kept), std::string::npos) << redacted;
  }
}

// These lines mention words such as sessionKey, undefinedKey and external-session, but no value
// stands in a secret position, so matching cannot fire on a word alone.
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

// Where the code knows a value is secret it says so, and the value goes
// wherever it stands in the line and however it is encoded there.
TEST(LogRedactionTest, SecretsNamedByTheCallAreMaskedInEveryForm) {
  LogCapture capture;
  const std::string password = "p&ss w0rd!";
  // The same password reaches the line four ways: as a secret() argument, as a percent-encoded
  // plain argument, form-encoded inside the format string itself, and as a raw plain argument.
  // Every one of these must be masked once the call has named the value secret.
  info("retry sign-on with {} for https://sso/cas?u=alice&pw={}&f=p%26ss+w0rd%21 raw {}", secret(password),
       "p%26ss%20w0rd%21", password);
  ASSERT_EQ(capture.lines().size(), 1u);
  const std::string line = capture.lines()[0];
  // Checking separate fragments catches a partial leak, such as one encoding surviving after
  // another was masked.
  for (const char* form : {"w0rd", "p%26ss", "p&ss"}) EXPECT_EQ(line.find(form), std::string::npos) << line;
  EXPECT_NE(line.find("retry sign-on with ***"), std::string::npos) << line;
  EXPECT_NE(line.find("https://sso/cas?u=alice"), std::string::npos) << line;

  // A secret that masking cannot take out of the line withholds the line.
  EXPECT_EQ(redactSecrets("key ****** here", {std::string_view("****")}).find("****"), std::string::npos);
  // Short or empty secrets are masked where they stand, and nothing breaks.
  EXPECT_EQ(redactSecrets("pin 42 of 4242", {std::string_view("42"), std::string_view()}), "pin *** of ***");
}

TEST(LogRedactionTest, ControlCharactersCannotSplitOrForgeALine) {
  // A raw newline would let the text after it pass for a new entry with its own timestamp, so it
  // is written out as a backslash followed by n.
  EXPECT_EQ(redactSecrets("user alice\n12:00:00 info signed on as admin"),
            "user alice\\n12:00:00 info signed on as admin");
  // The explicit length 6 keeps the NUL inside the string. NUL and DEL become hex escapes and the
  // tab becomes a backslash-t.
  EXPECT_EQ(redactSecrets(std::string("a\0b\x7f\tc", 6)), "a\\x00b\\x7f\\tc");
}

TEST(LogRedactionTest, CapturedLinesAreRedactedToo) {
  LogCapture capture;
  // The hand-off value arrives as a format argument, not inside the format string, and must still
  // be redacted before capture.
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
  // An empty or unrecognised setting falls back on the build kind: info for release and debug
  // otherwise. A recognised level name is used as given in either build.
  for (const auto& c : cases) EXPECT_EQ(consoleLevelFor(c.setting, c.release), c.level) << c.setting << c.release;
}

}  // namespace
}  // namespace quizdeck::log
