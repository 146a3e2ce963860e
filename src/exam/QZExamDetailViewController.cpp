/*
 * Drives the exam entry screen. setExam fills the detail rows and notice, restores the agreement
 * and asks the server where the exam is taken, which sets the start button's state. That state
 * chooses what a tap does: retry the query, download the paper, or check the entry time, register
 * the start and push the question pager. The network callbacks hold the screen weakly, except the
 * platform query, which keeps it until answered.
 */
#include "exam/QZExamDetailViewController.h"

#include <algorithm>

#include "core/OAKUserManager.h"
#include "core/QZHTTPEngine.h"
#include "core/Utility.h"
#include "exam/QZExamNotifications.h"
#include "exam/QZExamQuestionViewController.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {
// A missing or unparsable duration counts as 0 minutes. std::stod reads a leading number, so "90"
// gives 90 and "abc" gives 0.
double minutesOf(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return std::stod(*text);
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

QZExamDetailViewController::QZExamDetailViewController() : startButton_(std::make_unique<QZProgressButton>()) {
  setHidesBottomBarWhenPushed(true);
  startButton_->changed.connect([this] { notifyChanged(); });
}

QZExamDetailViewController::~QZExamDetailViewController() = default;

std::shared_ptr<QZExamDetailViewController> QZExamDetailViewController::self() {
  // Valid only while the screen is owned by a shared_ptr.
  return std::static_pointer_cast<QZExamDetailViewController>(shared_from_this());
}

void QZExamDetailViewController::viewDidLoad() {
  setTitle(kTitle);
  OAKBarButtonItem back;
  back.imageName = kBackImage;
  back.image = OAKThemeManager::themeImage(kBackImage);
  back.accessibilityLabel = kBackLabel;  // an image-only button: named for assistive technology
  back.action = [this] { tapBack(); };
  setLeftBarButtonItem(back);
}

void QZExamDetailViewController::setExam(const QZExam& exam) {
  exam_ = exam;
  // The view is loaded before the button is wired and the query starts.
  loadViewIfNeeded();
  startButton_->setDelegate(std::weak_ptr<QZProgressButtonDelegate>(self()));
  startButton_->setEnabled(false);
  getExamPlatform();
  notice_ = exam_.notice && !exam_.notice->empty() ? *exam_.notice : std::string(kDefaultNotice);
  // Reset for each exam, then restored only when a stored entry time was actually read.
  accepted_ = false;
  // Entered before: the agreement was given then. Unknown (the store cannot
  // be read): the candidate agrees again.
  const auto entered = QZDatabase::sharedInstence().getExamTakenDateWithExamId(exam_.examid.value_or(""));
  if (entered && entered.value()) accepted_ = true;
  fillRows();
  notifyChanged();
}

void QZExamDetailViewController::fillRows() {
  auto& utility = Utility::sharedInstence();
  auto date = [&](const std::optional<platform::Date>& value) {
    return value ? utility.dateStringWithDate(*value) : std::string();
  };
  titles_ = {"考试科目名称", "考试时间", "考试历时", "卷面分值", "题目数量", "考试类型"};
  // Empty fields still get their unit; a missing duration shows just "分钟".
  values_ = {exam_.examname.value_or(""),
             date(exam_.starttime) + "-" + date(exam_.endtime),
             exam_.effecttime.value_or("") + "分钟",
             (exam_.totalscore ? OAKEntity::numberText(*exam_.totalscore) : std::string()) + "分",
             (exam_.total ? OAKEntity::numberText(*exam_.total) : std::string()) + "题",
             exam_.examlib != 0 ? "练习考试" : "专项考试"};
  // Only exams with examlib 1 get the attempts row: fewer than 1 reads as unlimited, and 3 shows
  // "3次".
  if (exam_.examlib == 1) {
    titles_.push_back("限制次数");
    values_.push_back(exam_.times < 1 ? std::string("不限制") : std::to_string(exam_.times) + "次");
  }
  rows_.clear();
  for (std::size_t i = 0; i < titles_.size(); ++i) rows_.push_back(QZExamDetailCell::make(titles_[i], values_[i], screenWidth_));
}

void QZExamDetailViewController::setScreenSize(double width, double height) {
  screenWidth_ = width;
  screenHeight_ = height;
  fillRows();
  notifyChanged();
}

double QZExamDetailViewController::noticeHeight() const {
  const double fontSize = OAKThemeManager::fontForTextTitle().value_or(Font{15}).pointSize;
  return platform::textMetrics().heightForText(notice_, screenWidth_ - 20, fontSize) + 20;
}

Rect QZExamDetailViewController::tableFrame() const {
  return {0, 0, screenWidth_, screenHeight_ - 64 - kStartButtonHeight};
}

Rect QZExamDetailViewController::startButtonFrame() const {
  return {0, screenHeight_ - 64 - kStartButtonHeight, screenWidth_, kStartButtonHeight};
}

void QZExamDetailViewController::tapAccept() {
  if (!acceptEnabled_) return;
  accepted_ = !accepted_;
  notifyChanged();
}

void QZExamDetailViewController::tapBack() {
  // This reference keeps the screen alive through the pop that releases it.
  auto keep = shared_from_this();
  if (auto* nav = navigationController()) nav->popToRootViewController(true);
}

void QZExamDetailViewController::getExamPlatform() {
  startButton_->setState(querying);
  startButton_->setEnabled(true);
  auto keep = self();  // the query keeps the screen until it answered
  QZHTTPEngine::sharedInstence().getExamPlatformWithExam(
      exam_.examid, exam_.examlib,
      [keep](const nlohmann::json& payload) {
        const auto data = payload.is_object() && payload.contains("data") ? payload["data"] : nlohmann::json();
        // A data value of "1" or 1 means the exam is taken on a PC. The button stays in that
        // state, and taps on it are ignored.
        if ((data.is_string() && data == "1") || (data.is_number_integer() && data == 1)) {
          keep->startButton_->setState(onPC);
          return;
        }
        // Any other answer picks start or download by whether the paper is already on the device.
        keep->startButton_->setEnabled(true);
        keep->configureButton();
        platform::presenter().dismissProgress();
      },
      [keep](const KELRequestError& error) {
        log::debug("exam platform query failed: {} {}", error.messageCode, error.message);
        // A failed query leaves the button in queryFailed, where a tap retries.
        keep->startButton_->setState(queryFailed);
      });
}

void QZExamDetailViewController::configureButton() {
  startButton_->setState(QZFileManager::sharedInstence().isQuestionsDownloadedWithExam(exam_) ? start : download);
}

void QZExamDetailViewController::progressButtonClicked() {
  const auto state = startButton_->state();
  // Retrying needs no agreement; the downloading and PC states ignore the tap.
  if (state == queryFailed) {
    getExamPlatform();
    return;
  }
  if (state == downloading || state == onPC) return;
  auto& presenter = platform::presenter();
  // Downloading and starting both require the agreement.
  if (!accepted_) {
    presenter.showError(kNotAccepted);
    return;
  }
  if (state == download) {
    downloadPackage();
  } else if (state == start) {
    const auto taken = QZDatabase::sharedInstence().getExamTakenDateWithExamId(exam_.examid.value_or(""));
    if (!taken) {
      // Whether its time has run out is unknown: it is not started.
      log::warn("entry time of exam {} not read: {}", exam_.examid.value_or(""), taken.reason());
      presenter.showError(kRecordUnreadable);
      return;
    }
    // The time check applies only when the exam was entered before on this device.
    if (taken.value() && exam_.deviceid && *exam_.deviceid == OAKUserManager::sharedInstence().UDID()) {
      const double elapsed = platform::clock().now() - taken.value()->secondsSince1970;
      // For example, a 90-minute exam entered 6000 seconds ago gives 6000 > 5400, so with examlib
      // 0 it is refused as over. Other exam types may still enter.
      if (elapsed > minutesOf(exam_.effecttime) * 60 && exam_.examlib == 0) {
        presenter.showError(kExamOver);
        return;
      }
    }
    startExam();
  }
}

void QZExamDetailViewController::downloadPackage() {
  // The agreement cannot be toggled while the package downloads; success unlocks it.
  acceptEnabled_ = false;
  startButton_->setState(downloading);
  std::weak_ptr<QZExamDetailViewController> weak = self();
  QZFileManager::sharedInstence().downloadExamWithExam(
      exam_,
      [weak](double fraction) {
        if (auto screen = weak.lock()) screen->startButton_->setProgress(fraction);
      },
      [weak](const nlohmann::json&) {
        if (auto screen = weak.lock()) {
          screen->startButton_->setState(start);
          screen->acceptEnabled_ = true;
          screen->notifyChanged();
        }
      },
      [weak](const KELRequestError& error) {
        if (auto screen = weak.lock()) screen->downloadFailed(error);
      });
}

void QZExamDetailViewController::downloadFailed(const KELRequestError& error) {
  startButton_->setState(download);
  if (error.messageCode == requestcode::kShowMessage) {
    platform::presenter().showError(error.message);
  } else if (error.messageCode == requestcode::kLostConnection) {
    platform::presenter().showError(kCheckNetwork);
  } else {
    platform::presenter().showError(kDownloadFailed);
  }
  // The button returns to the download state but reads as a retry.
  startButton_->setTitle(kRedownloadTitle);
  notifyChanged();
}

void QZExamDetailViewController::startExam() {
  // starting_ prevents a second request while one is pending; both callbacks clear it.
  if (starting_) return;
  starting_ = true;
  std::weak_ptr<QZExamDetailViewController> weak = self();
  QZHTTPEngine::sharedInstence().takeExam(
      exam_.examid, exam_.paperid,
      [weak](const std::string&) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->starting_ = false;
        auto& db = QZDatabase::sharedInstence();
        // The exam and its entry time are stored before the pager opens. A later visit then
        // restores the agreement and can check the elapsed time.
        db.insertExam(screen->exam_);
        db.updateExamTakenTimeForExam(screen->exam_.examid.value_or(""));
        auto pager = std::make_shared<QZExamQuestionViewController>();
        pager->setScreenSize(screen->screenWidth_, screen->screenHeight_);
        pager->setExam(screen->exam_);
        if (auto* nav = screen->navigationController()) nav->pushViewController(pager, true);
      },
      [weak, examId = exam_.examid.value_or("")](const KELRequestError& error) {
        auto screen = weak.lock();
        if (screen) screen->starting_ = false;
        // A reassigned paper drops its local files, leaves the screen and posts the exam as
        // submitted.
        if (error.messageCode == requestcode::kPaperReassigned) {
          platform::presenter().showError(kPaperReassigned);
          QZFileManager::sharedInstence().deleteFileWithExamId(examId);
          if (screen) screen->tapBack();
          events::post(platform::notificationCenter(), events::ExamSubmitted{});
          return;
        }
        // Any other failure shows the server's message and leaves the screen as it was.
        platform::presenter().showError(error.message);
      });
}

}  // namespace quizdeck
