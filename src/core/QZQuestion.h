#pragma once
// QZQuestion: one question of a paper, from the paper package or the local
// database, with the candidate's answer, and its upload form.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/OAKEntity.h"

namespace quizdeck {

class QZQuestion final : public OAKEntity {
 public:
  QZQuestion() = default;
  // A record filled from a question object (any "testid" value becomes its
  // text, so a numeric id gives its decimal text). Anything but an object
  // gives an empty record (logged).
  static QZQuestion fromJson(const nlohmann::json& dictionary);

  const char* className() const override { return "QZQuestion"; }

  // The upload form of the question: {"testid", "score", "answer"}. "testid"
  // and "score" are the record's texts (null when absent). "answer" is built
  // from `answer`, a JSON object whose values are Base64 texts: the values are
  // ordered by support::naturalCompare, decoded, and joined with "," for a
  // "text" question or run together for any other type; nothing answered
  // gives "". Values that cannot be used (not text, not Base64, not UTF-8)
  // are skipped, and an answer that is not a JSON object gives "" (each
  // logged), so a damaged stored answer never stops a submission.
  nlohmann::json dictionary() const;

  std::optional<std::string> testid;
  std::optional<std::string> sequence;  // position in the paper (a number as text)
  std::optional<std::string> correct;   // option values of the right answer, in order
  std::optional<std::string> type;      // "radio", "checkbox", "text" or another kind
  std::optional<std::string> score;     // marks, a decimal number as text
  std::optional<std::string> answer;    // JSON object text of Base64 values; "{}" none

 protected:
  const PropertyTable& properties() const override;
};

}  // namespace quizdeck
