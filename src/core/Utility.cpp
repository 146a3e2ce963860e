/*
 * Implements the shared helpers: a small date formatter, the exam clock text, and the answer
 * decoding behind the objective score. The formatter writes and reads a fixed set of pattern
 * fields and uses the platform clock's UTC offset. stringFromDate and dateFromString walk the
 * pattern with fieldAt. getObjScore compares joinedObjectiveAnswer with each question's correct
 * text. sharedInstence gives the one Utility, which holds the three formatters.
 */
#include "core/Utility.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/OAKUserManager.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/Base64.h"
#include "support/JsonReader.h"
#include "support/NaturalOrder.h"

namespace quizdeck {
namespace {

using namespace std::chrono;

struct LocalFields {
  int year, month, day, hour, minute, second;
};

LocalFields localFields(platform::Date date) {
  // floor rather than truncation, so a time before 1970 with a fraction goes to the earlier whole
  // second.
  const double utc = std::floor(date.secondsSince1970);
  // The local offset is added to the UTC seconds, and the sum is then broken down as if it were
  // UTC; std::chrono does the calendar arithmetic.
  const auto local = static_cast<std::int64_t>(utc) + platform::clock().utcOffsetAt(utc);
  const sys_seconds instant{seconds{local}};
  // floor<days> keeps negative instants on the right day; what remains is the time of day.
  const auto day = floor<days>(instant);
  const year_month_day ymd{day};
  const hh_mm_ss time{instant - day};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count())};
}

// The pattern's field at `at`, if any: its letters and width.
std::string_view fieldAt(std::string_view pattern, std::size_t at) {
  // yyyy is tried before yy, so a four-letter year is not read as two two-letter fields.
  for (std::string_view field : {"yyyy", "yy", "MM", "dd", "HH", "mm", "ss"}) {
    if (pattern.substr(at, field.size()) == field) return field;
  }
  return {};
}

void appendPadded(std::string& out, int value, int width) {
  char buffer[16];
  // %0*d pads with zeros up to `width`; a wider value is written in full, so year 12345 takes five
  // digits.
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out += buffer;
}

// Reads exactly `width` digits.
std::optional<int> readDigits(std::string_view text, std::size_t& at, std::size_t width) {
  // Too few characters left gives nothing, and `at` moves only when all the digits are read.
  if (text.size() - at < width) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  at += width;
  return value;
}

// NSString-style floatValue: leading white space, an optional sign, then the
// longest number; anything unreadable gives 0.
float floatValue(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::string_view s = *text;
  // Only these four white-space characters are skipped.
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
    s.remove_prefix(1);
  }
  // from_chars accepts a leading '-' but not '+', so the plus is removed here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  float value = 0;
  // from_chars stops at the first character that cannot continue the number, so "12abc" gives 12.
  // No digits, or a value out of range, returns an error, which gives 0.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  return error == std::errc() && std::isfinite(value) ? value : 0.0f;
}

}  // namespace

std::string Utility::DateFormatter::stringFromDate(platform::Date date) const {
  const LocalFields f = localFields(date);
  std::string out;
  for (std::size_t at = 0; at < pattern_.size();) {
    const std::string_view field = fieldAt(pattern_, at);
    if (field == "yyyy") appendPadded(out, f.year, 4);
    else if (field == "yy") appendPadded(out, ((f.year % 100) + 100) % 100, 2);
    else if (field == "MM") appendPadded(out, f.month, 2);
    else if (field == "dd") appendPadded(out, f.day, 2);
    else if (field == "HH") appendPadded(out, f.hour, 2);
    else if (field == "mm") appendPadded(out, f.minute, 2);
    else if (field == "ss") appendPadded(out, f.second, 2);
    else out += pattern_[at];
    at += field.empty() ? 1 : field.size();
  }
  return out;
}

std::optional<platform::Date> Utility::DateFormatter::dateFromString(std::string_view text) const {
  // Fields absent from the pattern default to 2000-01-01 00:00:00, and yy is read as 20yy.
  int yearValue = 2000, monthValue = 1, dayValue = 1, hour = 0, minute = 0, second = 0;
  std::size_t pos = 0;
  for (std::size_t at = 0; at < pattern_.size();) {
    const std::string_view field = fieldAt(pattern_, at);
    if (field.empty()) {
      // A literal character of the pattern must match the text exactly.
      if (pos >= text.size() || text[pos] != pattern_[at]) return std::nullopt;
      ++pos;
      ++at;
      continue;
    }
    const auto value = readDigits(text, pos, field.size());
    if (!value) return std::nullopt;
    if (field == "yyyy") yearValue = *value;
    else if (field == "yy") yearValue = 2000 + *value;
    else if (field == "MM") monthValue = *value;
    else if (field == "dd") dayValue = *value;
    else if (field == "HH") hour = *value;
    else if (field == "mm") minute = *value;
    else if (field == "ss") second = *value;
    at += field.size();
  }
  // Text left over after the pattern is rejected.
  if (pos != text.size()) return std::nullopt;
  const year_month_day ymd{year{yearValue}, month{static_cast<unsigned>(monthValue)},
                           day{static_cast<unsigned>(dayValue)}};
  // ymd.ok() rejects impossible dates such as 31 February, and month 0 or 13 as well.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const auto local = static_cast<double>(
      (sys_days{ymd}.time_since_epoch() + hours{hour} + minutes{minute} + seconds{second}).count());
  // The offset belongs to the instant, which the offset itself moves: ask
  // twice so a local time next to a zone change lands on the right side.
  const auto& clock = platform::clock();
  double utc = local - static_cast<double>(clock.utcOffsetAt(local));
  utc = local - static_cast<double>(clock.utcOffsetAt(utc));
  return platform::Date{utc};
}

Utility& Utility::sharedInstence() {
  static platform::SharedInstance<Utility> instance;
  return instance.get();
}

std::string Utility::dateStringWithDate(platform::Date date) const { return dateFormatter2.stringFromDate(date); }

std::string Utility::dateString2WithDate(platform::Date date) const { return dateFormatter3.stringFromDate(date); }

std::optional<platform::Date> Utility::dateFromString(std::string_view text) const {
  return dateFormatter1.dateFromString(text);
}

std::string Utility::timeStringWithTimeInterval(std::int64_t seconds) {
  // A negative count is clamped to 0 and shows "00:00".
  const std::int64_t s = std::max<std::int64_t>(seconds, 0);
  // a is tens of minutes, b units of minutes, r seconds. Example: 599 gives a=0, b=9, r=59,
  // written "09:59". 6000 gives a=10, b=0, r=0, written "100:00".
  const std::int64_t a = s / 600;
  const std::int64_t b = (s - 600 * a) / 60;
  const std::int64_t r = s - 600 * a - 60 * b;
  return std::to_string(a) + std::to_string(b) + ":" + std::to_string(r / 10) + std::to_string(r - 10 * (r / 10));
}

std::string Utility::cookAnswer(const std::optional<std::string>& answer) {
  const auto object = support::JsonReader::parse(answer.value_or(std::string()));
  if (!object.is_object()) return std::string();
  std::string joined;
  // Values come in the object's key order, which nlohmann::json keeps sorted. Null values add
  // nothing; other non-string values add their compact JSON text.
  for (const auto& value : object) {
    if (value.is_string()) {
      joined += value.get_ref<const std::string&>();
    } else if (!value.is_null()) {
      // error_handler_t::replace substitutes invalid UTF-8 instead of throwing.
      joined += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  return joined;
}

std::string Utility::joinedObjectiveAnswer(const std::optional<std::string>& answer) {
  const auto object = support::JsonReader::parse(answer.value_or(std::string()));
  if (!object.is_object()) return std::string();
  std::vector<std::string> values;
  for (const auto& value : object) {
    if (value.is_string()) values.push_back(value.get<std::string>());
  }
  // stable_sort in natural order, so equal values keep their key order.
  std::stable_sort(values.begin(), values.end(), support::NaturalLess{});
  std::string joined;
  for (const auto& value : values) {
    // A value that does not decode is skipped and adds nothing.
    if (auto text = support::base64DecodeToString(value)) joined += *text;
  }
  return joined;
}

std::string Utility::getObjScore(const std::vector<QZQuestion>& questions) {
  double total = 0;
  for (const auto& question : questions) {
    // Only radio and checkbox questions can add to the score.
    if (question.type != "radio" && question.type != "checkbox") continue;
    // A question without a correct text never scores.
    if (question.correct && *question.correct == joinedObjectiveAnswer(question.answer)) {
      total += static_cast<double>(floatValue(question.score));
    }
  }
  char buffer[64];
  // Example: scores "1.5" and "1" total 2.5, which "%0.0f" writes as "2".
  std::snprintf(buffer, sizeof buffer, "%0.0f", total);
  return buffer;
}

bool Utility::hasChangedDevice(const std::optional<std::string>& deviceId) {
  return !deviceId || *deviceId != OAKUserManager::sharedInstence().UDID();
}

}  // namespace quizdeck
