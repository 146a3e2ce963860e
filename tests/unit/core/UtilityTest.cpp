/*
 * Tests the `Utility` helpers. The clock text counts whole minutes and seconds. `cookAnswer` turns
 * a JSON answer object into text. `getObjScore` totals the points of the radio and checkbox
 * questions answered right, by comparing Base64 values joined in sorted order. Local-time date
 * formatting and parsing are driven by the headless clock's UTC offset. `hasChangedDevice`
 * compares with the user manager's UDID. The pure functions use plain `TEST`; the date cases need
 * the `HeadlessTest` fixture for `clock()`.
 */
#include <gtest/gtest.h>

#include "core/OAKUserManager.h"
#include "core/Utility.h"
#include "support/Base64.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

// Minutes never roll into hours: 3600 seconds gives "60:00" and 6000 gives "100:00". Negative
// input is clamped to "00:00".
TEST(UtilityClockTest, MinutesAreNeverSplitIntoHours) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "00:00"},    {9, "00:09"},    {59, "00:59"},   {61, "01:01"},   {599, "09:59"},
      {600, "10:00"},  {3599, "59:59"}, {3600, "60:00"}, {6000, "100:00"}, {-5, "00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(Utility::timeStringWithTimeInterval(seconds), text) << seconds;
}

// The answer is a JSON object of Base64 strings. The result is empty when the answer is absent,
// not JSON, not an object, or has only empty values. With a single non-empty value, that value
// comes back unchanged.
TEST(UtilityAnswerTest, CookedAnswerIsEmptyExactlyWhenNothingIsAnswered) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, ""},
      {"{}", ""},
      {R"({"a":"","b":""})", ""},
      {R"({"a":"QQ=="})", "QQ=="},
      {R"({"a":"","b":"Qw=="})", "Qw=="},
      {"not json", ""},
      {R"(["QQ=="])", ""},
  };
  for (const auto& [answer, cooked] : cases) EXPECT_EQ(Utility::cookAnswer(answer), cooked) << answer.value_or("(absent)");
}

// Builds a question carrying only the four fields that scoring reads. The score is kept as text,
// as it arrives.
QZQuestion question(const char* type, std::optional<std::string> correct, std::optional<std::string> answer,
                    const char* score) {
  QZQuestion q;
  q.type = type;
  q.correct = std::move(correct);
  q.answer = std::move(answer);
  q.score = score;
  return q;
}

// Only radio and checkbox questions score. An absent or unparseable answer with an empty correct
// string counts as a match. The total is read as single-precision and rounded half to even: 2.5 +
// 1 = 3.5 gives "4", while 2.5 alone gives "2". In the unreadable case, "abc" adds nothing and "
// 1" is still read as 1.
TEST(UtilityScoreTest, ObjectiveScoreCases) {
  const std::string a = support::base64Encode("A");  // "QQ==" orders before "Qw=="
  const std::string c = support::base64Encode("C");
  // The keys are deliberately reversed (k2 holds A, k1 holds C). Key order would join "CA", but
  // value order joins "AC".
  const std::string ac = R"({"k2":")" + a + R"(","k1":")" + c + R"("})";
  const std::string onlyA = R"({"x":")" + a + R"("})";
  const struct {
    const char* name;
    std::vector<QZQuestion> questions;
    const char* score;
  } cases[] = {
      {"no questions", {}, "0"},
      {"only text questions", {question("text", "AC", ac, "5")}, "0"},
      {"checkbox AC joins by value order", {question("checkbox", "AC", ac, "3")}, "3"},
      {"order matters", {question("checkbox", "CA", ac, "3")}, "0"},
      {"case matters", {question("checkbox", "ac", ac, "3")}, "0"},
      {"unanswered radio with empty correct", {question("radio", "", "{}", "2")}, "2"},
      {"unanswered radio", {question("radio", "A", "{}", "2")}, "0"},
      {"absent answer and correct", {question("radio", std::nullopt, std::nullopt, "2")}, "0"},
      {"absent answer, empty correct", {question("radio", "", std::nullopt, "2")}, "2"},
      {"3.5 goes to the even 4", {question("radio", "A", onlyA, "2.5"), question("checkbox", "AC", ac, "1")}, "4"},
      {"2.5 goes to the even 2", {question("radio", "A", onlyA, "2.5")}, "2"},
      {"read as single precision", {question("radio", "A", onlyA, "2.50000001")}, "2"},
      {"unreadable score", {question("radio", "A", onlyA, "abc"), question("radio", "A", onlyA, " 1")}, "1"},
      {"wrong and right mixed",
       {question("radio", "C", onlyA, "10"), question("radio", "A", onlyA, "10"), question("text", "", "{}", "9")},
       "10"},
      {"damaged answer text", {question("radio", "", "{broken", "4")}, "4"},
  };
  for (const auto& tc : cases) EXPECT_EQ(Utility::getObjScore(tc.questions), tc.score) << tc.name;
}

TEST(UtilityScoreTest, DigitRunsOrderByValueAndBadBase64IsSkipped) {
  // The Base64 forms are ordered, not the decoded texts.
  EXPECT_EQ(Utility::joinedObjectiveAnswer(R"({"a":"Qw==","b":"QQ==","c":"Qg=="})"), "ABC");
  // A value that fails Base64 decoding, or one that is not a string (the `7` below), is dropped,
  // and the rest still join.
  EXPECT_EQ(Utility::joinedObjectiveAnswer(R"({"a":"QQ==","b":"*bad*"})"), "A");
  EXPECT_EQ(Utility::joinedObjectiveAnswer(R"({"a":"QQ==","b":7})"), "A");
}

// A separate fixture, so the date cases can set the headless clock's UTC offset.
class UtilityDateTest : public testing::HeadlessTest {};

// At +8 hours, 1765000000.9 shows as 13:46, with the fraction dropped, and epoch 0 shows as 08:00.
// At -5 hours the same instants show as 00:46 and as the previous day's 19:00. Parsing treats the
// text as local time, so each zone's own text maps back to 1765000000.
TEST_F(UtilityDateTest, DateTextsAreInTheLocalZone) {
  auto& utility = Utility::sharedInstence();
  const platform::Date date{1765000000.9};  // 2025-12-06 05:46:40 UTC
  clock().setUtcOffset(8 * 3600);
  EXPECT_EQ(utility.dateStringWithDate(date), "12/06 13:46");
  EXPECT_EQ(utility.dateString2WithDate(date), "25/12/06 13:46");
  EXPECT_EQ(utility.dateString2WithDate(platform::Date{0}), "70/01/01 08:00");
  EXPECT_EQ(utility.dateFromString("2025-12-06 13:46:40"), platform::Date{1765000000});
  clock().setUtcOffset(-5 * 3600);
  EXPECT_EQ(utility.dateStringWithDate(date), "12/06 00:46");
  EXPECT_EQ(utility.dateString2WithDate(platform::Date{0}), "69/12/31 19:00");
  EXPECT_EQ(utility.dateFromString("2025-12-06 00:46:40"), platform::Date{1765000000});
}

// Feb 29 parses in leap year 2024 but not in 2023. Out-of-range fields, a missing seconds part,
// trailing text, one-digit months, two-digit years, other separators and empty input all give
// nullopt.
TEST_F(UtilityDateTest, ParsingNeedsTheWholePatternAndARealDate) {
  auto& utility = Utility::sharedInstence();
  EXPECT_EQ(utility.dateFromString("2024-02-29 23:59:59"), platform::Date{1709222399});
  for (const char* text : {"2023-02-29 00:00:00", "2025-13-01 00:00:00", "2025-12-06 24:00:00", "2025-12-06 13:46",
                           "2025-12-06 13:46:40 ", "2025-1-06 13:46:40", "25-12-06 13:46:40", "", "2025/12/06 13:46:40"}) {
    EXPECT_EQ(utility.dateFromString(text), std::nullopt) << text;
  }
}

// Only the exact session UDID counts as the same device. Absent, empty and all-zero identifiers
// all count as changed.
TEST_F(UtilityDateTest, DeviceChangeComparesWithTheSessionIdentifier) {
  const std::string own = OAKUserManager::sharedInstence().UDID();
  EXPECT_FALSE(Utility::hasChangedDevice(own));
  EXPECT_TRUE(Utility::hasChangedDevice(std::string("00000000-0000-0000-0000-000000000000")));
  EXPECT_TRUE(Utility::hasChangedDevice(std::nullopt));
  EXPECT_TRUE(Utility::hasChangedDevice(std::string()));
}

}  // namespace
}  // namespace quizdeck
