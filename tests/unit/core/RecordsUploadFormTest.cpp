/*
 * Checks the upload form that QZQuestion::dictionary builds: exactly testid, score and answer. The
 * stored answer is JSON text of an object whose values are Base64. dictionary decodes each value,
 * orders them by value, not key, and joins them: with commas for text questions and with nothing
 * for every other type. Damaged values are skipped and logged, so the form still serialises.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/QZQuestion.h"
#include "support/Base64.h"
#include "support/Log.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

using json = nlohmann::json;
using testing::HeadlessTest;

class RecordsUploadFormTest : public HeadlessTest {};

// Encodes answer parts the way stored answers carry them, so the cases can state the plain text
// expected back.
std::string b64(const std::string& text) { return support::base64Encode(text); }

TEST_F(RecordsUploadFormTest, AnswerValuesAreOrderedDecodedAndJoinedByType) {
  struct Case {
    const char* name;
    std::string type;
    std::optional<std::string> answer;
    std::string uploaded;
  };
  // Keys play no part in the result; only the values are decoded, ordered and joined.
  const std::vector<Case> cases = {
      {"text joins with commas", "text", json{{"k1", b64("a")}, {"k2", b64("b")}}.dump(), "a,b"},
      {"checkbox runs together", "checkbox", json{{"k1", b64("a")}, {"k2", b64("b")}}.dump(), "ab"},
      {"ordered by value, not key", "checkbox", json{{"k1", b64("b")}, {"k2", b64("a")}}.dump(), "ab"},
      {"single text value has no comma", "text", json{{"only", b64("答案")}}.dump(), "答案"},
      {"radio", "radio", json{{"A", b64("C")}}.dump(), "C"},
      {"other kinds run together", "judge", json{{"x", b64("1")}, {"y", b64("2")}}.dump(), "12"},
      // "Y2" and "Y10" are unpadded Base64 of "c" and "c]": digit runs order
      // by value, so "Y2" comes first although '1' < '2'.
      {"digit runs compare by value", "checkbox", R"({"p":"Y10","q":"Y2"})", "cc]"},
      {"nothing answered", "text", "{}", ""},
      {"absent answer", "text", std::nullopt, ""},
      {"empty text", "checkbox", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QZQuestion question;
    question.testid = "T1";
    question.score = "2.5";
    question.type = c.type;
    question.answer = c.answer;
    // The form holds exactly three keys, and testid and score pass through unchanged.
    EXPECT_EQ(question.dictionary(), (json{{"testid", "T1"}, {"score", "2.5"}, {"answer", c.uploaded}}));
  }
}

TEST_F(RecordsUploadFormTest, DamagedAnswersAreSkippedAndLogged) {
  struct Case {
    const char* name;
    std::string answer;
    std::string uploaded;
  };
  // An answer that is not a JSON object gives an empty upload. Inside an object, a value that is
  // not a text, is not valid Base64 or decodes to invalid UTF-8 is dropped, and the rest still
  // join.
  const std::vector<Case> cases = {
      {"not JSON", "not json", ""},
      {"an array", json::array({b64("a")}).dump(), ""},
      {"a text", json(b64("a")).dump(), ""},
      {"invalid Base64 value", json{{"k1", "!!"}, {"k2", b64("b")}}.dump(), "b"},
      {"Base64 of invalid UTF-8", json{{"k1", "/w=="}, {"k2", b64("b")}}.dump(), "b"},
      {"number value", R"({"k1": 5, "k2": "Yg=="})", "b"},
      {"null value", R"({"k1": null, "k2": "Yg=="})", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::LogCapture capture;
    QZQuestion question;
    question.type = "text";
    question.answer = c.answer;
    const json form = question.dictionary();
    EXPECT_EQ(form["answer"], c.uploaded);
    // Every damaged case has to leave at least one log line.
    EXPECT_FALSE(capture.lines().empty());
    // The form must stay serialisable for the upload.
    EXPECT_NO_THROW((void)form.dump());
  }
}

TEST_F(RecordsUploadFormTest, AbsentIdAndScoreAreNull) {
  // A default question: the missing testid and score become JSON null while answer is still the
  // empty text.
  const json form = QZQuestion().dictionary();
  EXPECT_TRUE(form["testid"].is_null());
  EXPECT_TRUE(form["score"].is_null());
  EXPECT_EQ(form["answer"], "");
  EXPECT_EQ(form.size(), 3u);
}

TEST_F(RecordsUploadFormTest, PackageQuestionWithNumericIdUploadsItsText) {
  // fromJson stores testid 907 as text, and because the type is text the decoded answer parts are
  // joined with a comma.
  const auto question = QZQuestion::fromJson(json::parse(
      R"({"testid": 907, "sequence": 1, "type": "text", "correct": "", "score": "5",
          "answer": "{\"b1\":\"5Lit\",\"b2\":\"5paH\"}"})"));
  EXPECT_EQ(question.dictionary(), (json{{"testid", "907"}, {"score", "5"}, {"answer", "中,文"}}));
}

}  // namespace
}  // namespace quizdeck
