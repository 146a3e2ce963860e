#pragma once
// QZExam: one exam assigned to the user, as the exam list service reports it,
// and the table that turns its status code into the list's label and colours.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/OAKEntity.h"
#include "uikit/Color.h"

namespace quizdeck {

class QZExam final : public OAKEntity {
 public:
  // The status code the service uses for "no status found".
  static constexpr std::uint64_t kStatusNotFound =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

  QZExam() = default;
  // A record filled from an exam item of the service (see OAKEntity for the
  // conversions). Anything but an object gives an empty record (logged).
  static QZExam fromJson(const nlohmann::json& dictionary);

  const char* className() const override { return "QZExam"; }
  // "starttime"/"endtime" are milliseconds since 1970; "status" sets both the
  // text `status` and the code `examStatus`.
  void setValue(const nlohmann::json& value, const std::string& key) override;

  // The label of the exam's state in the exam list ("考试中", "未交卷", ...).
  static std::string descForExamStatus(const QZExam& exam);
  // The colours of that label: element 0 the label's text, element 1 the
  // status marker beside it. States that need no action (3 and above) show
  // light grey text with the theme's "naviBarBarTintColor" marker.
  static std::array<Color, 2> colorForExamStatus(const QZExam& exam);

  std::optional<std::string> examid;
  std::optional<std::string> paperid;
  std::optional<std::string> examname;
  std::optional<platform::Date> starttime;
  std::optional<platform::Date> endtime;
  std::optional<std::string> effecttime;  // minutes allowed for one attempt
  std::optional<std::string> status;      // the status value as text
  std::optional<double> totalscore;       // full marks; numberText() shows it
  std::optional<double> total;            // number of questions
  std::optional<std::string> introduce;
  std::optional<std::string> url;  // download address of the paper package
  std::optional<std::string> passscore;
  std::optional<std::string> notice;  // set from the list reply, not the item
  std::uint64_t examStatus = 0;
  std::int64_t times = 0;    // attempt limit of a practice exam; < 1 unlimited
  std::int64_t examlib = 0;  // 0 special exam, other values practice exam
  std::optional<std::string> deviceid;  // device the attempt was started from
  bool shieldResult = false;            // scores withheld from the user

 protected:
  const PropertyTable& properties() const override;
};

}  // namespace quizdeck
