#include "core/QZExam.h"

#include "core/OAKUserManager.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

constexpr Color kRed = Color::rgb(255, 45, 81);
constexpr Color kOrange = Color::rgb(245, 124, 0);
// The platform's light grey (white at two thirds).
constexpr Color kLightGrey = Color::white(2.0 / 3.0);

enum class Tone { running, unsubmitted, idle };

struct StatusLook {
  const char* label;
  Tone tone;
};

// An attempt was started (code 2) and not submitted. On another device, while
// the exam window is still open, a special exam may be taken up again there,
// so it shows as running; everywhere else the attempt waits for its answers.
StatusLook lookOfStartedAttempt(const QZExam& exam) {
  const bool hasDevice = exam.deviceid && !exam.deviceid->empty();
  if (hasDevice && *exam.deviceid != OAKUserManager::sharedInstence().UDID() && exam.endtime &&
      platform::clock().now() < exam.endtime->secondsSince1970) {
    return exam.examlib != 0 ? StatusLook{"未交卷", Tone::unsubmitted} : StatusLook{"考试中", Tone::running};
  }
  return {"未交卷", Tone::unsubmitted};
}

StatusLook lookOf(const QZExam& exam) {
  switch (exam.examStatus) {
    case 0:
    case 1: return {"考试中", Tone::running};
    case 2: return lookOfStartedAttempt(exam);
    case 3: return {"即将开始", Tone::idle};
    case 4: return {"审批中", Tone::idle};
    case 5: return {"审批拒绝", Tone::idle};
    case 6: return {"考试结束", Tone::idle};
    case 7: return {"未参考", Tone::idle};
    case QZExam::kStatusNotFound: return {"- -", Tone::idle};
    default: return {"未知", Tone::idle};
  }
}

}  // namespace

QZExam QZExam::fromJson(const nlohmann::json& dictionary) {
  QZExam exam;
  exam.initWithDictionary(dictionary);
  return exam;
}

void QZExam::setValue(const nlohmann::json& value, const std::string& key) {
  if (key == "status") {
    if (value.is_null()) {
      log::debug("key(QZExam.status) is null");
      return;
    }
    status = textFrom(value, key);
    if (auto code = uint64From(value, key)) examStatus = *code;
    return;
  }
  OAKEntity::setValue(value, key);
}

std::string QZExam::descForExamStatus(const QZExam& exam) { return lookOf(exam).label; }

std::array<Color, 2> QZExam::colorForExamStatus(const QZExam& exam) {
  switch (lookOf(exam).tone) {
    case Tone::running: return {kOrange, kOrange};
    case Tone::unsubmitted: return {kRed, kRed};
    case Tone::idle: break;
  }
  // The marker takes the navigation bar's colour; without a theme it is clear,
  // as a view without a background colour would be.
  return {kLightGrey, OAKThemeManager::colorForNaviBarBarTint().value_or(Color::white(0, 0))};
}

const OAKEntity::PropertyTable& QZExam::properties() const {
  static const PropertyTable table = {
      textProperty("examid", &QZExam::examid),
      textProperty("paperid", &QZExam::paperid),
      textProperty("examname", &QZExam::examname),
      dateProperty("starttime", &QZExam::starttime),
      dateProperty("endtime", &QZExam::endtime),
      textProperty("effecttime", &QZExam::effecttime),
      textProperty("status", &QZExam::status),
      numberProperty("totalscore", &QZExam::totalscore),
      numberProperty("total", &QZExam::total),
      textProperty("introduce", &QZExam::introduce),
      textProperty("url", &QZExam::url),
      textProperty("passscore", &QZExam::passscore),
      textProperty("notice", &QZExam::notice),
      uint64Property("examStatus", &QZExam::examStatus),
      int64Property("times", &QZExam::times),
      int64Property("examlib", &QZExam::examlib),
      textProperty("deviceid", &QZExam::deviceid),
      boolProperty("shieldResult", &QZExam::shieldResult),
  };
  return table;
}

}  // namespace quizdeck
