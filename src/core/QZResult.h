#pragma once
// QZResult: one submitted exam in the results list.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/OAKEntity.h"

namespace quizdeck {

class QZResult final : public OAKEntity {
 public:
  QZResult() = default;
  // A record filled from a result item of the service. Anything but an
  // object gives an empty record (logged).
  static QZResult fromJson(const nlohmann::json& dictionary);

  const char* className() const override { return "QZResult"; }
  // "submit_time" (milliseconds) sets `submittime`, "exam_name" `examname`;
  // "status" sets `status` and `resultStatus`; "totalscore" and "objscore"
  // are read as single-precision numbers and kept as "%.1f" text.
  void setValue(const nlohmann::json& value, const std::string& key) override;

  // "%.1f" of a score read as single-precision (90.56 → "90.6", 85 → "85.0").
  static std::string scoreText(double value);

  std::optional<std::string> examname;
  std::optional<platform::Date> submittime;
  std::optional<std::string> totalscore;  // one decimal
  std::optional<std::string> objscore;    // one decimal
  std::optional<std::string> status;      // result status value as text
  std::uint64_t resultStatus = 0;
  std::optional<std::string> examid;
  std::int64_t queslib = 0;
  bool shieldResult = false;  // scores withheld from the user

 protected:
  const PropertyTable& properties() const override;
};

}  // namespace quizdeck
