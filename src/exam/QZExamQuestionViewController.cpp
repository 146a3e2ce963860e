/*
 * Runs the exam's question pager: questions come from the exam database or, on first entry, from
 * the package (and are then copied into the database), and at most three web-view pages are kept
 * around the current index. Before every move, the answer of the page being left is asked of its
 * script and stored when the asynchronous reply arrives. A one-shot continuation after that
 * capture drives the last-page notice, the answer card and time-out. Application and clock
 * notifications trigger clock resets and saves, and a repeating timer saves while the pager is
 * shown.
 */
#include "exam/QZExamQuestionViewController.h"

#include <cmath>

#include "core/Utility.h"
#include "exam/QZExamNotifications.h"
#include "platform/Platform.h"
#include "platform/WebView.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {
// A stored answer counts only when Utility::cookAnswer leaves something of it; an answer that
// cooks down to nothing is unanswered.
bool isAnswered(const std::optional<std::string>& answer) {
  return answer.has_value() && !Utility::cookAnswer(answer).empty();
}

// The duration is in minutes; absent or unparsable text gives 0, so the clock then starts at or
// below zero.
double minutesOf(const std::optional<std::string>& text) {
  if (!text) return 0;
  try {
    return std::stod(*text);
  } catch (const std::exception&) {
    return 0;
  }
}
}  // namespace

QZExamQuestionViewController::QZExamQuestionViewController()
    : clockView_(std::make_unique<QZClockView>(Rect{0, 0, 100, 23})) {
  setTitle(kTitle);
  setHidesBottomBarWhenPushed(true);
  stepView_.setDelegate(this);
  // The handlers capture `this`; the destructor removes them while the platform is installed.
  observe();
}

QZExamQuestionViewController::~QZExamQuestionViewController() {
  stepView_.setDelegate(nullptr);
  if (platform::isInstalled()) platform::notificationCenter().removeObserver(this);
}

// shared_from_this: valid only once a shared_ptr owns the pager.
std::shared_ptr<QZExamQuestionViewController> QZExamQuestionViewController::self() {
  return std::static_pointer_cast<QZExamQuestionViewController>(shared_from_this());
}

// A non-object user info, or a missing or non-string "examId", decodes to an empty id.
std::string QZExamQuestionViewController::examIdOf(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) return {};
  auto it = userInfo.find(QZExamNotifications::kExamIdKey);
  return it != userInfo.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void QZExamQuestionViewController::observe() {
  auto& center = platform::notificationCenter();
  center.addObserver(this, QZExamNotifications::kDidBecomeActive,
                     [this](const platform::Notification&) { resetClockView(); });
  // The candidate may not come back: a phone ends background applications
  // and a desktop may crash or lose power, so the page on screen is saved.
  center.addObserver(this, QZExamNotifications::kDidEnterBackground,
                     [this](const platform::Notification&) { saveAnswer(); });
  center.addObserver(this, QZExamNotifications::kWillTerminate,
                     [this](const platform::Notification&) { saveAnswer(); });
  center.addObserver(this, QZExamNotifications::kTimeLess30s,
                     [this](const platform::Notification& note) { timeLess30s(examIdOf(note.userInfo)); });
  center.addObserver(this, QZExamNotifications::kTimeout,
                     [this](const platform::Notification& note) { timeout(examIdOf(note.userInfo)); });
}

void QZExamQuestionViewController::viewDidLoad() {
  OAKBarButtonItem card;
  card.title = kAnswerCardTitle;
  card.imageName = kAnswerCardImage;
  card.image = OAKThemeManager::themeImage(kAnswerCardImage);
  card.action = [this] { answerButtonClicked(); };
  setRightBarButtonItem(card);
  // Refreshes the label for the current index, since setExam may have run before the view loaded.
  updateUIWithIndex(questionIndex_);
}

void QZExamQuestionViewController::viewWillAppear() {
  setBarColor(showUnquestions_);
  // The timer is dropped in viewWillDisappear, so the periodic save runs only while the pager is
  // on screen.
  saveTimer_ = platform::mainLoop().scheduleTimer(kSaveInterval, true, [this] { saveAnswer(); });
}

void QZExamQuestionViewController::viewWillDisappear() {
  saveTimer_.reset();
  // Restores the theme colour so the next screen does not keep the unanswered-mode colour.
  setBarColor(false);
}

void QZExamQuestionViewController::setBarColor(bool unansweredMode) {
  auto* nav = navigationController();
  if (!nav) return;
  nav->barTintColor =
      unansweredMode ? std::optional<Color>(kUnansweredBarColor) : OAKThemeManager::colorForNaviBarBarTint();
  nav->changed.emit();
}

void QZExamQuestionViewController::setExam(const QZExam& exam) {
  exam_ = exam;
  clockView_->setExamId(exam_.examid.value_or(""));
  // Must come before updateUIWithIndex and layoutCells, which count and place pages from the list
  // it fills.
  getQuestions();
  questionIndex_ = 0;
  updateUIWithIndex(0);
  layoutCells();
  resetClockView();
  notifyChanged();
}

void QZExamQuestionViewController::setScreenSize(double width, double height) {
  // A zero width would divide by zero in scrollViewDidScroll. The offset is recomputed so the same
  // page stays in view: index 4 at width 414 gives 1656.
  if (width <= 0) return;
  pageWidth_ = width;
  screenHeight_ = height;
  contentOffset_ = static_cast<double>(questionIndex_) * pageWidth_;
  notifyChanged();
}

void QZExamQuestionViewController::getQuestions() {
  const std::string examId = exam_.examid.value_or("");
  auto& db = QZDatabase::sharedInstence();
  std::vector<QZQuestion> list = db.getQuestionsForExam(examId);
  // Once the database holds questions for the exam, the package is not read again, so stored
  // answers come back on later entries. An unreadable package leaves zero pages.
  if (list.empty()) {
    list = QZFileManager::sharedInstence().questionsForExamWithExamId(exam_.examid, exam_.paperid).value_or(
        std::vector<QZQuestion>{});
    if (!list.empty()) db.insertQuestions(list, examId);
  }
  questions_.clear();
  // The pages, the unanswered list and pending replies share these objects, so a reply writes into
  // the question it was asked for.
  for (auto& question : list) questions_.push_back(std::make_shared<QZQuestion>(std::move(question)));
  unQuestions_.clear();
  answeredQuestions_.clear();
  showUnquestions_ = false;
}

const std::vector<std::shared_ptr<QZQuestion>>& QZExamQuestionViewController::currentList() const {
  return showUnquestions_ ? unQuestions_ : questions_;
}

std::shared_ptr<QZQuestionCell> QZExamQuestionViewController::cellForPage(std::int64_t page) const {
  for (const auto& cell : cells_) {
    if (cell->page == page) return cell;
  }
  return nullptr;
}

std::size_t QZExamQuestionViewController::pendingCaptures() const {
  std::size_t pending = 0;
  for (const auto& cell : cells_) pending += cell->pendingCaptures();
  return pending;
}

void QZExamQuestionViewController::capture(bool leaving, Then then, bool waitAtMost) {
  // Both the reply and the wait timer may call runThen; the shared slot is emptied on the first
  // call, so `then` runs once.
  auto once = std::make_shared<Then>(std::move(then));
  auto runThen = [once] {
    if (!*once) return;
    Then next = std::move(*once);
    *once = nullptr;
    next();
  };
  // These values are taken before the asynchronous reply; captured() compares `mode` with mode_
  // and drops bookkeeping made stale by a mode switch in between.
  const bool unansweredMode = showUnquestions_ && leaving;
  const std::uint64_t mode = mode_;
  const std::int64_t position = questionIndex_;
  const std::string examId = exam_.examid.value_or("");
  // Held weakly, so a pending reply does not keep the pager alive; the answer is still stored.
  std::weak_ptr<QZExamQuestionViewController> weak = self();
  auto cell = cellForPage(questionIndex_);
  const bool asked =
      cell && cell->getAnswer([=](const std::shared_ptr<QZQuestion>& question, const std::optional<std::string>& answer) {
        // The reply belongs to the question whose page was asked; it is
        // stored even when the pager has moved on or gone. An empty reply
        // (no page script) keeps what was stored.
        if (answer && !answer->empty()) {
          question->answer = *answer;
          if (!QZDatabase::sharedInstence().updateAnswer(answer, question->testid.value_or(""), examId)) {
            log::warn("answer of question {} not saved", question->testid.value_or(""));
            platform::presenter().showError(kSaveFailed);
          }
        }
        if (auto pager = weak.lock()) pager->captured(answer, unansweredMode, mode, position);
        runThen();
      });
  // With no page, or a page that could not be asked, the capture counts as "no answer": in
  // unanswered mode the position leaves the answered set.
  if (!asked) {
    captured(std::nullopt, unansweredMode, mode, position);
    runThen();
    return;
  }
  // If the reply is later than kCaptureWait, `then` has already run and the reply only stores the
  // answer and updates the bookkeeping.
  if (waitAtMost) captureWait_ = platform::mainLoop().scheduleTimer(kCaptureWait, false, runThen);
}

void QZExamQuestionViewController::captured(const std::optional<std::string>& answer, bool unansweredMode,
                                            std::uint64_t mode, std::int64_t position) {
  // `position` indexes unQuestions_. With 5 unanswered pages and 2 positions in the set, the label
  // shows "/余3".
  if (!unansweredMode || !showUnquestions_ || mode != mode_) return;
  if (answer && isAnswered(answer)) {
    answeredQuestions_.insert(position);
  } else {
    answeredQuestions_.erase(position);
  }
  updateUIWithIndex(questionIndex_);
  notifyChanged();
}

void QZExamQuestionViewController::setQuestionIndex(std::int64_t index) { moveTo(index, {}, false); }

void QZExamQuestionViewController::moveTo(std::int64_t index, Then then, bool waitAtMost) {
  // Must capture before questionIndex_ changes: capture reads questionIndex_ to pick the page
  // being left.
  capture(true, std::move(then), waitAtMost);
  updateUIWithIndex(index);
  questionIndex_ = index;
  layoutCells();
  notifyChanged();
}

void QZExamQuestionViewController::saveAnswer() { capture(false); }

void QZExamQuestionViewController::updateUIWithIndex(std::int64_t index) {
  const auto n = pageCount();
  NumberLabel label;
  label.number = std::to_string(index + 1);
  label.restFont = OAKThemeManager::fontForTextTitle();
  if (showUnquestions_) {
    const auto remaining = n - static_cast<std::int64_t>(answeredQuestions_.size());
    label.rest = "/余" + std::to_string(remaining);
    label.restColor = kRemainingColor;
    label.spoken = "第" + label.number + "题，余" + std::to_string(remaining) + "题未答";
  } else {
    label.rest = "/" + std::to_string(n);
    label.restColor = OAKThemeManager::colorForNaviBarTint();
    label.spoken = "第" + label.number + "题，共" + std::to_string(n) + "题";
  }
  numberLabel_ = std::move(label);
  // The first page hides "上一题" and shows "下一题" only when there is a second page. Later pages show
  // both, so "下一题" on the last page reaches the last-question handling.
  if (index == 0) {
    stepView_.showPreStep(false);
    stepView_.showNextStep(n > 1);
  } else {
    stepView_.showPreStep(true);
    stepView_.showNextStep(true);
  }
  // The label stands where a back control would be: there is no way back
  // but through the answer card.
  OAKBarButtonItem left;
  left.title = numberLabel_.text();
  setLeftBarButtonItem(left);
}

void QZExamQuestionViewController::layoutCells() {
  const auto& list = currentList();
  const auto n = static_cast<std::int64_t>(list.size());
  std::vector<std::int64_t> wanted;
  // Order 0, 1, -1: when pages are short, the current page and then the next one are placed first.
  for (std::int64_t d : {0, 1, -1}) {
    const auto page = questionIndex_ + d;
    if (page >= 0 && page < n) wanted.push_back(page);
  }
  std::vector<std::shared_ptr<QZQuestionCell>> placed;
  std::vector<std::int64_t> missing;
  // Every cell is unplaced first, then matched by question identity, so a page already showing a
  // wanted question keeps it without reloading.
  for (auto& cell : cells_) cell->page = -1;
  for (auto page : wanted) {
    std::shared_ptr<QZQuestionCell> match;
    for (auto& cell : cells_) {
      if (cell->page == -1 && cell->question() == list[static_cast<std::size_t>(page)]) {
        match = cell;
        break;
      }
    }
    if (match) {
      match->page = page;
    } else {
      missing.push_back(page);
    }
  }
  const std::string examId = exam_.examid.value_or("");
  for (auto page : missing) {
    std::shared_ptr<QZQuestionCell> free;
    // Preference: an unplaced cell owing no reply, then a new cell while fewer than kLivePages
    // exist, then any unplaced cell.
    for (auto& cell : cells_) {  // a page that owes no answer first
      if (cell->page == -1 && cell->pendingCaptures() == 0) {
        free = cell;
        break;
      }
    }
    if (!free && static_cast<int>(cells_.size()) < kLivePages) {
      free = std::make_shared<QZQuestionCell>(platform::webViewFactory().makeWebView());
      cells_.push_back(free);
    }
    if (!free) {
      for (auto& cell : cells_) {
        if (cell->page == -1) {
          free = cell;
          break;
        }
      }
    }
    // No cell left: the remaining wanted pages stay unplaced.
    if (!free) break;
    free->page = page;
    free->setQuestion(list[static_cast<std::size_t>(page)], examId);
  }
}

void QZExamQuestionViewController::scrollViewDidScroll(double offset) {
  contentOffset_ = offset;
  if (pageWidth_ <= 0) return;
  const auto n = pageCount();
  if (n == 0) return;
  // The +10 tolerance rounds a near-finished swipe up. At width 375, offset 366 gives page 1 and
  // offset 364 gives page 0. The clamp absorbs overscroll at either end.
  auto page = static_cast<std::int64_t>(std::trunc((offset + 10) / pageWidth_));
  page = std::clamp<std::int64_t>(page, 0, n - 1);
  if (page != questionIndex_) setQuestionIndex(page);
}

void QZExamQuestionViewController::scrollToPage(std::int64_t page, bool animated) {
  if (page < 0 || page >= pageCount()) return;
  lastScrollAnimated_ = animated;
  // Routed through scrollViewDidScroll so the move and its capture happen at once; the shell's
  // later reports for the same offset find the same page and do nothing.
  scrollViewDidScroll(static_cast<double>(page) * pageWidth_);
  notifyChanged();
}

void QZExamQuestionViewController::stepViewClickedPreStep() {
  if (questionIndex_ > 0) scrollToPage(questionIndex_ - 1, true);
}

void QZExamQuestionViewController::stepViewClickedNextStep() {
  const auto n = pageCount();
  if (questionIndex_ < n - 1) {
    scrollToPage(questionIndex_ + 1, true);
    return;
  }
  std::weak_ptr<QZExamQuestionViewController> weak = self();
  // On the last page the page is captured in place, so the unanswered count below already includes
  // the reply just stored.
  moveTo(
      questionIndex_,
      [weak] {
        auto pager = weak.lock();
        if (!pager) return;
        std::int64_t unanswered = 0;
        for (const auto& question : pager->questions_) {
          if (!isAnswered(question->answer)) ++unanswered;
        }
        // The all-answered alert is shown once per pager; afterwards, or while questions remain
        // unanswered, the last-question message is shown.
        if (unanswered == 0 && !pager->alert_) {
          platform::presenter().showAlert(kAllAnsweredNotice, "", {kAllAnsweredButton}, 0, {});
          pager->alert_ = true;
        } else {
          platform::presenter().showError(kLastQuestion);
        }
      },
      false);
}

void QZExamQuestionViewController::answerButtonClicked() {
  // Further taps are ignored while a card is on its way.
  if (openingCard_) return;
  openingCard_ = true;
  cardTimeOut_ = false;
  std::weak_ptr<QZExamQuestionViewController> weak = self();
  moveTo(
      questionIndex_,
      [weak] {
        // cardTimeOut_ is read when the continuation runs, so a time-out arriving during the wait
        // opens the card in time-out mode.
        if (auto pager = weak.lock()) pager->openAnswerCard(pager->cardTimeOut_);
      },
      true);
}

void QZExamQuestionViewController::openAnswerCard(bool timeOut) {
  openingCard_ = false;
  cardTimeOut_ = false;
  // The continuation has run; the wait timer, if any, is dropped.
  captureWait_.reset();
  auto* nav = navigationController();
  if (!nav) return;
  auto card = std::make_shared<QZExamAnswerViewController>();
  std::vector<QZQuestion> questions;
  questions.reserve(questions_.size());
  // The card gets copies taken now, after the capture that preceded this call.
  for (const auto& question : questions_) questions.push_back(*question);
  card->setScreenSize(pageWidth_, screenHeight_);
  card->setExam(exam_, questions);
  card->setDelegate(std::weak_ptr<QZExamAnswerViewControllerDelegate>(self()));
  // In unanswered mode questionIndex_ indexes unQuestions_, not the full list, so the card starts
  // at 0.
  card->setIndex(showUnquestions_ ? 0 : questionIndex_);
  if (timeOut) {
    card->setIsTimeOut(true);
    card->setPopToRoot(true);
  }
  nav->pushViewController(card, true);
}

void QZExamQuestionViewController::showUnAnsweredQuestions() {
  std::vector<std::shared_ptr<QZQuestion>> unanswered;
  for (const auto& question : questions_) {
    if (!isAnswered(question->answer)) unanswered.push_back(question);
  }
  // With nothing unanswered the pager stays in full mode and nothing changes.
  if (unanswered.empty()) return;
  unQuestions_ = std::move(unanswered);
  answeredQuestions_.clear();
  showUnquestions_ = true;
  // Bumping mode_ makes replies still in flight skip the new mode's bookkeeping.
  ++mode_;
  setBarColor(true);
  questionIndex_ = 0;
  updateUIWithIndex(0);
  lastScrollAnimated_ = false;
  contentOffset_ = 0;
  layoutCells();
  notifyChanged();
}

void QZExamQuestionViewController::showQuestionAtIndex(std::int64_t index) {
  const bool wasUnanswered = showUnquestions_;
  showUnquestions_ = false;
  ++mode_;
  if (wasUnanswered) setBarColor(false);
  const auto n = pageCount();
  // With an empty list the index and view are left as they were.
  if (n == 0) return;
  index = std::clamp<std::int64_t>(index, 0, n - 1);
  questionIndex_ = index;
  updateUIWithIndex(index);
  lastScrollAnimated_ = false;
  contentOffset_ = static_cast<double>(index) * pageWidth_;
  layoutCells();
  notifyChanged();
}

void QZExamQuestionViewController::resetClockView() {
  const double now = platform::clock().now();
  const auto taken = QZDatabase::sharedInstence().getExamTakenDateWithExamId(exam_.examid.value_or(""));
  const double entry = taken ? taken->secondsSince1970 : now;
  // For example, effecttime "90" with the stored entry 600 s ago gives 5400 − 600 = 4800. With no
  // stored entry, the full duration is used. The result can be negative.
  remainingSeconds_ = minutesOf(exam_.effecttime) * 60 - (now - entry);
  clockView_->setTimeInterval(remainingSeconds_);
  notifyChanged();
}

void QZExamQuestionViewController::timeLess30s(const std::string& examId) {
  // Events for other exams, and any event while this exam has no id, are ignored.
  if (!exam_.examid || examId != *exam_.examid) return;
  auto* nav = navigationController();
  auto* card = nav ? dynamic_cast<QZExamAnswerViewController*>(nav->topViewController()) : nullptr;
  // When the card on top already shows its result, the clock is stopped instead of warning.
  if (card && card->isShowResultView()) {
    clockView_->invalidateTimer();
    return;
  }
  platform::presenter().showError(kTimeLess30s);
}

void QZExamQuestionViewController::timeout(const std::string& examId) {
  if (!exam_.examid || examId != *exam_.examid) return;
  auto* nav = navigationController();
  // Acts only while the pager itself is on top; with another screen above it, time-out does
  // nothing here.
  if (!nav || nav->topViewController() != this) return;
  if (openingCard_) {  // the card on its way opens in time-out mode
    cardTimeOut_ = true;
    return;
  }
  // The page is captured in place, waiting at most kCaptureWait, and then the card opens in
  // time-out mode.
  openingCard_ = true;
  cardTimeOut_ = true;
  std::weak_ptr<QZExamQuestionViewController> weak = self();
  moveTo(
      questionIndex_,
      [weak] {
        if (auto pager = weak.lock()) pager->openAnswerCard(pager->cardTimeOut_);
      },
      true);
}

}  // namespace quizdeck
