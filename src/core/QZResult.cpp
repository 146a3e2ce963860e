/*
 * Fills a results-list record from a service item. setValue maps the item's snake_case keys and
 * numeric scores onto the record's fields and passes every other key to OAKEntity, whose property
 * table lists the stored names.
 */
#include "core/QZResult.h"

#include <cstdio>

#include "support/Log.h"

namespace quizdeck {

QZResult QZResult::fromJson(const nlohmann::json& dictionary) {
  QZResult result;
  result.initWithDictionary(dictionary);
  return result;
}

std::string QZResult::scoreText(double value) {
  char buffer[64];
  // Narrowing to float before formatting makes the text follow single-precision rounding. 64 bytes
  // suffice, since the largest float prints as 41 characters in "%.1f".
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(static_cast<float>(value)));
  return buffer;
}

void QZResult::setValue(const nlohmann::json& value, const std::string& key) {
  if (key == "submit_time") {
    // An unreadable date leaves submittime as it was rather than clearing it.
    if (auto date = dateFrom(value, key)) submittime = date;
  } else if (key == "exam_name") {
    examname = textFrom(value, key);
  } else if (key == "status") {
    // A null status keeps both `status` and `resultStatus` unchanged.
    if (value.is_null()) {
      log::debug("key(QZResult.status) is null");
      return;
    }
    status = textFrom(value, key);
    // resultStatus changes only when the value reads as an unsigned number; the text form is
    // stored either way.
    if (auto code = uint64From(value, key)) resultStatus = *code;
  } else if (key == "totalscore" || key == "objscore") {
    auto number = numberFrom(value, key);
    // A non-numeric score leaves that field as it was.
    if (!number) return;
    (key == "totalscore" ? totalscore : objscore) = scoreText(*number);
  } else {
    OAKEntity::setValue(value, key);
  }
}

const OAKEntity::PropertyTable& QZResult::properties() const {
  static const PropertyTable table = {
      textProperty("examname", &QZResult::examname),   dateProperty("submittime", &QZResult::submittime),
      textProperty("totalscore", &QZResult::totalscore), textProperty("objscore", &QZResult::objscore),
      textProperty("status", &QZResult::status),       uint64Property("resultStatus", &QZResult::resultStatus),
      textProperty("examid", &QZResult::examid),       int64Property("queslib", &QZResult::queslib),
      boolProperty("shieldResult", &QZResult::shieldResult),
  };
  return table;
}

}  // namespace quizdeck
