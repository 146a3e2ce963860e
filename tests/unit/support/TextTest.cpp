/*
 * Tests the text helpers: case folding and case-blind comparison limited to ASCII, trimming of
 * every whitespace kind, lenient parsing of a leading integer, number or truth value, and
 * rendering a JSON value as text. It also tests LifeGuard, whose tokens and wrapped callbacks go
 * dead once the guard is destroyed or ended.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "support/LifeGuard.h"
#include "support/Text.h"

namespace quizdeck::support {
namespace {

TEST(TextTest, CaseFoldingTouchesOnlyAsciiLetters) {
  // Multi-byte UTF-8 characters, including Ä and ä, pass through untouched because only the ASCII
  // letters A-Z and a-z change case.
  EXPECT_EQ(toLower("Content-TYPE 试卷 ÄB"), "content-type 试卷 Äb");
  EXPECT_EQ(toUpper("vantor#pässwörd1"), "VANTOR#PäSSWöRD1");
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Set-Cookie", "set-cookie", true}, {"HTTP", "http", true}, {"", "", true},
      {"abc", "abd", false}, {"abc", "ab", false}, {"试卷", "试卷", true},
  };
  for (const auto& c : cases) EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_TRUE(startsWithIgnoringCase("HTTPS://dl.example.org/a.plist", "https://"));
  EXPECT_FALSE(startsWithIgnoringCase("http", "https://"));
}

TEST(TextTest, TrimRemovesEveryKindOfWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(" \t\r\n\f\vpage one\v\f\n\r\t "), "page one");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("x"), "x");
}

TEST(TextTest, LeadingValuesAreReadAsTheServicesWriteThem) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    const char* text;
    std::int64_t integer;
    double number;
    bool truth;
  } cases[] = {
      {"10000", 10000, 10000, true},
      {"  -12abc", -12, -12, true},
      {"+7", 7, 7, true},
      {"2.5", 2, 2.5, true},
      {"0", 0, 0, false},
      {"007", 7, 7, true},
      {"", 0, 0, false},
      {"abc", 0, 0, false},
      {"YES", 0, 0, true},
      {"true", 0, 0, true},
      {"no", 0, 0, false},
      {"false", 0, 0, false},
      {"99999999999999999999", kMax, 1e20, true},
      {"-9223372036854775808", kMin, -9223372036854775808.0, true},
      {"-99999999999999999999", kMin, -1e20, true},
  };
  // Parsing stops at the first character that cannot continue the value, so "  -12abc" gives -12
  // and "2.5" gives the integer 2. Integers beyond range clamp to the int64 limits while
  // leadingNumber keeps the double. meansTrue accepts YES, true and any non-zero leading number.
  for (const auto& c : cases) {
    EXPECT_EQ(leadingInteger(c.text), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.number) << c.text;
    EXPECT_EQ(meansTrue(c.text), c.truth) << c.text;
  }
}

TEST(TextTest, JsonValuesAsText) {
  EXPECT_EQ(jsonText("试卷"), "试卷");
  EXPECT_EQ(jsonText(nullptr), "");
  EXPECT_EQ(jsonText(10000), "10000");
  EXPECT_EQ(jsonText(nlohmann::json::parse(R"({"a":[1,"b"]})")), R"({"a":[1,"b"]})");
  EXPECT_EQ(jsonText(nlohmann::json::array({std::string("\xff")})), "[\"\xEF\xBF\xBD\"]");  // replaced, not thrown
}

TEST(LifeGuardTest, CallbacksRunOnlyWhileTheOwnerLives) {
  int runs = 0;
  LifeGuard::Token token;
  std::function<void(int)> wrapped;
  {
    LifeGuard guard;
    token = guard.token();
    // wrapped runs the lambda only while the guard lives. The call with 5 after the guard's scope
    // is dropped, so runs stays at 2 instead of 7.
    wrapped = guard.guard([&](int n) { runs += n; });
    EXPECT_TRUE(token.alive());
    wrapped(2);
  }
  EXPECT_FALSE(token.alive());
  wrapped(5);
  EXPECT_EQ(runs, 2);

  // end() kills tokens taken earlier without destroying the guard, and a default-constructed token
  // is not alive.
  LifeGuard ended;
  const auto early = ended.token();
  ended.end();
  EXPECT_FALSE(early.alive());
  EXPECT_FALSE(LifeGuard::Token().alive());
}

}  // namespace
}  // namespace quizdeck::support
