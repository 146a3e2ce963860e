/*
 * Checks how QZExam, QZQuestion, QZResult and QZUser fill their fields from JSON through fromJson
 * and initWithDictionary, and read them back through valueForKey and dictionary. The cases pin the
 * conversion rules. Text fields take numbers and objects as their JSON text, and integer and
 * boolean fields accept numbers, texts and booleans. Millisecond times become whole seconds
 * truncated toward zero, and a status becomes both a text and a numeric code. Unknown keys and
 * nulls are logged and seen through log::LogCapture rather than failing, and a non-object input
 * yields an empty record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "core/QZResult.h"
#include "core/QZUser.h"
#include "support/Log.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

using json = nlohmann::json;
using testing::HeadlessTest;

class RecordsTest : public HeadlessTest {};

// The times are in milliseconds, and effecttime, passscore and times arrive as texts while status
// and examlib are numbers.
TEST_F(RecordsTest, ExamFromServiceItemFillsEveryField) {
  const auto exam = QZExam::fromJson(json::parse(R"({
    "examid": "E100", "paperid": "P7", "examname": "安全规程", "starttime": 1765000000000,
    "endtime": 1765003600500, "effecttime": "90", "status": 3, "totalscore": 100, "total": 2.5,
    "introduce": "intro", "url": "http://h/p.zip", "passscore": "60", "notice": "n",
    "times": "3", "examlib": 1, "deviceid": "ABC", "shieldResult": true})"));
  EXPECT_EQ(exam.examid, "E100");
  EXPECT_EQ(exam.paperid, "P7");
  EXPECT_EQ(exam.examname, "安全规程");
  EXPECT_EQ(exam.starttime, platform::Date{1765000000});
  // 1765003600500 ms becomes 1765003600 s: the half second is dropped.
  EXPECT_EQ(exam.endtime, platform::Date{1765003600});
  EXPECT_EQ(exam.effecttime, "90");
  // The numeric status 3 is kept both as the text "3" and as the code 3u.
  EXPECT_EQ(exam.status, "3");
  EXPECT_EQ(exam.examStatus, 3u);
  EXPECT_EQ(exam.totalscore, 100.0);
  // numberText prints a whole value without a decimal point, and 2.5 as written.
  EXPECT_EQ(OAKEntity::numberText(*exam.totalscore), "100");
  EXPECT_EQ(OAKEntity::numberText(*exam.total), "2.5");
  EXPECT_EQ(exam.introduce, "intro");
  EXPECT_EQ(exam.url, "http://h/p.zip");
  EXPECT_EQ(exam.passscore, "60");
  EXPECT_EQ(exam.notice, "n");
  EXPECT_EQ(exam.times, 3);
  EXPECT_EQ(exam.examlib, 1);
  EXPECT_EQ(exam.deviceid, "ABC");
  EXPECT_TRUE(exam.shieldResult);
}

TEST_F(RecordsTest, StatusAsTextOrNumberSetsTextAndCode) {
  struct Case {
    json value;
    std::string text;
    std::uint64_t code;
    std::string label;
  };
  // 6.7 becomes code 6 by truncation, and a leading space is accepted. -1 wraps to the largest
  // uint64. A text without digits gives code 0, which reads as the running label. The largest
  // int64 is kStatusNotFound.
  const std::vector<Case> cases = {
      {"6", "6", 6, "考试结束"},
      {6, "6", 6, "考试结束"},
      {6.7, "6.7", 6, "考试结束"},
      {" 4", " 4", 4, "审批中"},
      {-1, "-1", std::numeric_limits<std::uint64_t>::max(), "未知"},
      {"-1", "-1", std::numeric_limits<std::uint64_t>::max(), "未知"},
      {"abc", "abc", 0, "考试中"},
      {9223372036854775807LL, "9223372036854775807", QZExam::kStatusNotFound, "- -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto exam = QZExam::fromJson(json{{"status", c.value}});
    EXPECT_EQ(exam.status, c.text);
    EXPECT_EQ(exam.examStatus, c.code);
    EXPECT_EQ(QZExam::descForExamStatus(exam), c.label);
  }
  // Without a status key the text stays empty, but the code is 0, so the label is still that of
  // code 0.
  const auto withoutStatus = QZExam::fromJson(json{{"examid", "E"}});
  EXPECT_FALSE(withoutStatus.status);
  EXPECT_EQ(withoutStatus.examStatus, 0u);
  EXPECT_EQ(QZExam::descForExamStatus(withoutStatus), "考试中");
}

TEST_F(RecordsTest, MillisecondTimesDropTheSubSecondPartTowardZero) {
  struct Case {
    json milliseconds;
    double seconds;
  };
  // -1999 ms is -1.999 s and becomes -1, while -999 ms becomes 0 rather than -1: truncation toward
  // zero, not floor. Texts and doubles of milliseconds follow the same rule.
  const std::vector<Case> cases = {
      {1765000000000LL, 1765000000}, {1765000000999LL, 1765000000}, {"1765000000999", 1765000000},
      {1765000000999.0, 1765000000}, {-1999, -1},                   {-999, 0},
      {-1000, -1},                   {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.milliseconds.dump());
    const auto exam = QZExam::fromJson(json{{"starttime", c.milliseconds}, {"endtime", c.milliseconds}});
    EXPECT_EQ(exam.starttime, platform::Date{c.seconds});
    EXPECT_EQ(exam.endtime, platform::Date{c.seconds});
    // QZResult's submit_time goes through the same millisecond conversion.
    const auto result = QZResult::fromJson(json{{"submit_time", c.milliseconds}});
    EXPECT_EQ(result.submittime, platform::Date{c.seconds});
  }
}

TEST_F(RecordsTest, NumbersAndTextsConvertForIntegerAndBooleanFields) {
  struct Case {
    json value;
    std::int64_t integer;
    bool boolean;
  };
  // Numbers truncate toward zero (3.9 to 3, -2.9 to -2), and texts take their leading number ("
  // 12x" to 12). Both saturate at the int64 maximum. Booleans are true for nonzero numbers and for
  // texts such as "true" and "YES", even though their integer is 0; "no", "0" and "abc" are false.
  const std::vector<Case> cases = {
      {3, 3, true},       {"3", 3, true},       {3.9, 3, true},   {-2.9, -2, true},  {"-2", -2, true},
      {"0", 0, false},    {0, 0, false},        {true, 1, true},  {false, 0, false}, {"abc", 0, false},
      {"true", 0, true},  {"YES", 0, true},     {"no", 0, false}, {" 12x", 12, true},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max(), true},
      {1e30, std::numeric_limits<std::int64_t>::max(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    // The same value goes into every field, so integer and boolean conversion are checked for both
    // classes at once.
    const auto exam = QZExam::fromJson(json{{"times", c.value}, {"examlib", c.value}, {"shieldResult", c.value}});
    EXPECT_EQ(exam.times, c.integer);
    EXPECT_EQ(exam.examlib, c.integer);
    EXPECT_EQ(exam.shieldResult, c.boolean);
    const auto result = QZResult::fromJson(json{{"queslib", c.value}, {"shieldResult", c.value}});
    EXPECT_EQ(result.queslib, c.integer);
    EXPECT_EQ(result.shieldResult, c.boolean);
  }
}

TEST_F(RecordsTest, NonTextValuesOfTextFieldsBecomeTheirText) {
  // testid, sequence and score arrive as numbers and are stored as their text.
  const auto question = QZQuestion::fromJson(json::parse(
      R"({"testid": 12345, "sequence": 3, "score": 2.5, "correct": "AB", "type": "radio",
          "answer": {"a": "YQ=="}})"));
  EXPECT_EQ(question.testid, "12345");
  EXPECT_EQ(question.sequence, "3");
  EXPECT_EQ(question.score, "2.5");
  EXPECT_EQ(question.correct, "AB");
  EXPECT_EQ(question.type, "radio");
  // An answer delivered as an object is kept as its JSON text, still usable.
  EXPECT_EQ(question.answer, R"({"a":"YQ=="})");
  // dictionary() reads the stored JSON text back as an answer object and builds the upload value
  // from it.
  EXPECT_EQ(question.dictionary()["answer"], "a");
}

TEST_F(RecordsTest, UnknownKeysAreLoggedAndTheRestIsFilled) {
  struct Case {
    std::string line;
    std::function<bool()> filled;
  };
  log::LogCapture capture;
  // One input mixing keys of different records: each class logs the keys that are not its own and
  // still fills those it knows.
  const json input = {{"foo", 1}, {"examid", "E1"}, {"testid", "T1"}, {"oid", "O1"}};
  const auto exam = QZExam::fromJson(input);
  const auto question = QZQuestion::fromJson(input);
  const auto result = QZResult::fromJson(input);
  const auto user = QZUser::fromJson(input);
  const std::vector<Case> cases = {
      {"key(QZExam.foo) is not found", [&] { return exam.examid == "E1"; }},
      {"key(QZExam.testid) is not found", [&] { return exam.examid == "E1"; }},
      {"key(QZQuestion.examid) is not found", [&] { return question.testid == "T1"; }},
      {"key(QZResult.foo) is not found", [&] { return result.examid == "E1"; }},
      {"key(QZUser.examid) is not found", [&] { return user.oid == "O1"; }},
  };
  // Lines are read after all four fromJson calls, so the log must hold every expected line
  // together.
  const auto lines = capture.lines();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
    // Each expected line is paired with a field of the same record, showing parsing went on past
    // the unknown key.
    EXPECT_TRUE(c.filled());
  }
}

TEST_F(RecordsTest, NonObjectGivesAnEmptyRecordAndTheLogLine) {
  // A number, a string, an array and null are all refused. Each fromJson call logs one line, hence
  // two per value.
  for (const json& value : {json(1), json("examid"), json::array({json{{"examid", "E"}}}), json(nullptr)}) {
    SCOPED_TRACE(value.dump());
    // A fresh capture per value keeps each iteration's lines apart.
    log::LogCapture capture;
    const auto exam = QZExam::fromJson(value);
    const auto user = QZUser::fromJson(value);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"object init failed, not dictionary", "object init failed, not dictionary"}));
    EXPECT_FALSE(exam.examid);
    EXPECT_EQ(exam.examStatus, 0u);
    EXPECT_FALSE(user.login);
  }
}

TEST_F(RecordsTest, NullLeavesNumbersAtTheirValueAndClearsTexts) {
  log::LogCapture capture;
  auto exam = QZExam::fromJson(json{{"examid", "E"}, {"times", 4}, {"shieldResult", true}, {"status", 6},
                                    {"starttime", 1000}, {"totalscore", 80}});
  // On an existing record, null clears an optional text such as examid but leaves numbers,
  // booleans, status and times as they were, logging some of those keys.
  exam.initWithDictionary(json{{"examid", nullptr}, {"times", nullptr}, {"shieldResult", nullptr},
                               {"status", nullptr}, {"starttime", nullptr}, {"totalscore", nullptr}});
  EXPECT_FALSE(exam.examid);
  EXPECT_EQ(exam.times, 4);
  EXPECT_TRUE(exam.shieldResult);
  EXPECT_EQ(exam.status, "6");
  EXPECT_EQ(exam.examStatus, 6u);
  // The 1000 ms set earlier is still 1 s.
  EXPECT_EQ(exam.starttime, platform::Date{1});
  EXPECT_EQ(exam.totalscore, 80.0);
  EXPECT_TRUE(capture.contains("key(QZExam.times) is null"));
  EXPECT_TRUE(capture.contains("key(QZExam.status) is null"));

  // On a fresh result, nulls leave texts empty and numbers at zero.
  const auto fresh = QZResult::fromJson(json{{"totalscore", nullptr}, {"queslib", nullptr}, {"status", nullptr}});
  EXPECT_FALSE(fresh.totalscore);
  EXPECT_EQ(fresh.queslib, 0);
  EXPECT_FALSE(fresh.status);
  EXPECT_EQ(fresh.resultStatus, 0u);
}

TEST_F(RecordsTest, ValueForKeyReadsFieldsAndNothingForUnknownKeys) {
  // endtime of 5000 ms reads back as the double 5.0. Unset optional texts give JSON null, unset
  // booleans false, and unknown keys no value at all.
  const auto exam = QZExam::fromJson(json{{"examid", "E"}, {"examlib", 2}, {"endtime", 5000}});
  EXPECT_EQ(exam.valueForKey("examid"), json("E"));
  EXPECT_EQ(exam.valueForKey("examlib"), json(2));
  EXPECT_EQ(exam.valueForKey("endtime"), json(5.0));
  EXPECT_EQ(exam.valueForKey("paperid"), json(nullptr));
  EXPECT_EQ(exam.valueForKey("shieldResult"), json(false));
  EXPECT_EQ(exam.valueForKey("nosuchkey"), std::nullopt);
  // valueForKey works on field names, and QZUser keeps loginname in login, so this key gives no
  // value.
  EXPECT_EQ(QZUser().valueForKey("loginname"), std::nullopt);
}

TEST_F(RecordsTest, ResultScoresAreSinglePrecisionWithOneDecimal) {
  struct Case {
    json value;
    std::string text;
  };
  // Scores are stored as text with one decimal: 90.56 gives 90.6, 85 gives 85.0, and a non-number
  // text gives 0.0.
  const std::vector<Case> cases = {
      {"90.56", "90.6"}, {90.56, "90.6"}, {85, "85.0"}, {"85", "85.0"},
      {0, "0.0"},        {"abc", "0.0"},
      // As single-precision numbers 99.95 is 99.9499969... and 0.15 is
      // 0.1500000059...; double precision would give "100.0" and "0.1".
      {99.95, "99.9"},   {0.15, "0.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const auto result = QZResult::fromJson(json{{"totalscore", c.value}, {"objscore", c.value}});
    EXPECT_EQ(result.totalscore, c.text);
    EXPECT_EQ(result.objscore, c.text);
  }
}

TEST_F(RecordsTest, ResultAndUserTakeTheirOwnKeys) {
  // QZResult reads exam_name and submit_time into examname and submittime, and turns examid 42
  // into text.
  const auto result = QZResult::fromJson(json::parse(
      R"({"exam_name": "期末", "submit_time": 1765000000123, "status": "3", "examid": 42, "queslib": 1})"));
  EXPECT_EQ(result.examname, "期末");
  EXPECT_EQ(result.submittime, platform::Date{1765000000});
  EXPECT_EQ(result.status, "3");
  EXPECT_EQ(result.resultStatus, 3u);
  EXPECT_EQ(result.examid, "42");
  EXPECT_EQ(result.queslib, 1);

  // QZUser maps loginname to login and name to realName; every other key fills the field of the
  // same name.
  const auto user = QZUser::fromJson(json::parse(
      R"({"loginname": "wang", "name": "王小明", "mobile": "13800000000", "company": "C", "organization": "O",
          "station": "S", "department": "D", "email": "e@x", "account": "acc", "photo": "photos/w.png", "oid": "9"})"));
  EXPECT_EQ(user.login, "wang");
  EXPECT_EQ(user.realName, "王小明");
  EXPECT_EQ(user.mobile, "13800000000");
  EXPECT_EQ(user.company, "C");
  EXPECT_EQ(user.organization, "O");
  EXPECT_EQ(user.station, "S");
  EXPECT_EQ(user.department, "D");
  EXPECT_EQ(user.email, "e@x");
  EXPECT_EQ(user.account, "acc");
  EXPECT_EQ(user.photo, "photos/w.png");
  EXPECT_EQ(user.oid, "9");
}

}  // namespace
}  // namespace quizdeck
