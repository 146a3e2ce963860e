#pragma once
// Small computations several screens share: the date texts of the lists, the
// exam clock's text, whether an answer holds anything, the objective score
// computed before submission, and whether an attempt belongs to another
// device.
//
// Pure functions of their inputs, except that the date texts read the local
// time zone from platform::clock() and hasChangedDevice reads the session's
// device identifier. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/QZQuestion.h"
#include "platform/Preferences.h"

namespace quizdeck {

class Utility final {
 public:
  // A date pattern in the Unicode syntax, limited to the fields the client
  // uses: yyyy, yy, MM, dd, HH, mm, ss; other characters stand for
  // themselves. Works in the device's time zone.
  class DateFormatter final {
   public:
    explicit DateFormatter(std::string pattern) : pattern_(std::move(pattern)) {}
    const std::string& pattern() const { return pattern_; }
    // The date in local time (whole seconds, rounded down).
    std::string stringFromDate(platform::Date date) const;
    // The local time the text names, or nothing unless the whole text
    // matches the pattern with a real calendar date and time of day.
    std::optional<platform::Date> dateFromString(std::string_view text) const;

   private:
    std::string pattern_;
  };

  Utility() = default;
  Utility(const Utility&) = delete;
  Utility& operator=(const Utility&) = delete;

  // Created on first request; reset with the other shared instances.
  static Utility& sharedInstence();

  // "MM/dd HH:mm" in local time: exam start and end in lists.
  std::string dateStringWithDate(platform::Date date) const;
  // "yy/MM/dd HH:mm" in local time: submission time in results.
  std::string dateString2WithDate(platform::Date date) const;
  // Parses "yyyy-MM-dd HH:mm:ss" in local time; nothing if it does not match.
  std::optional<platform::Date> dateFromString(std::string_view text) const;

  // The clock text: whole minutes with at least two digits, ":", two-digit
  // seconds (599 → "09:59", 6000 → "100:00"); hours are never split off. A
  // negative count (the clock never shows one) reads as "00:00".
  static std::string timeStringWithTimeInterval(std::int64_t seconds);

  // The values of an answer object run together as they stand (Base64); the
  // result is empty exactly when nothing is answered. An absent text, or one
  // that is not a JSON object, gives the empty text.
  static std::string cookAnswer(const std::optional<std::string>& answer);

  // The objective score: the sum, over "radio" and "checkbox" questions whose
  // `correct` text equals the decoded answer values joined in natural order,
  // of each `score` read as a single-precision number; formatted with no
  // decimals ("%0.0f": an exact half goes to the even neighbour).
  static std::string getObjScore(const std::vector<QZQuestion>& questions);

  // True unless `deviceId` equals the session's device identifier; an
  // absent id counts as another device.
  static bool hasChangedDevice(const std::optional<std::string>& deviceId);

  // The objective answer as compared with `correct`: the Base64 values of the
  // answer object ordered by natural order, decoded and run together. Values
  // that are not Base64 texts are left out; a text that is not a JSON object
  // gives the empty text.
  static std::string joinedObjectiveAnswer(const std::optional<std::string>& answer);

  const DateFormatter dateFormatter1{"yyyy-MM-dd HH:mm:ss"};
  const DateFormatter dateFormatter2{"MM/dd HH:mm"};
  const DateFormatter dateFormatter3{"yy/MM/dd HH:mm"};
};

}  // namespace quizdeck
