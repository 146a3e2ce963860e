#include "exam/QZQuestionCell.h"

#include <nlohmann/json.hpp>

#include "store/QZFileManager.h"
#include "support/Log.h"

namespace quizdeck {

namespace {

// Main thread only, as the cells are.
std::size_t capturesAsked = 0;

// One capture whose reply has not come back: counted while it lives, so a
// callback the engine drops without calling it is not counted for ever.
struct CaptureInFlight {
  CaptureInFlight() { ++capturesAsked; }
  ~CaptureInFlight() { --capturesAsked; }
  CaptureInFlight(const CaptureInFlight&) = delete;
  CaptureInFlight& operator=(const CaptureInFlight&) = delete;
};

}  // namespace

std::size_t QZQuestionCell::capturesInFlight() { return capturesAsked; }

QZQuestionCell::QZQuestionCell(std::shared_ptr<platform::WebView> web) : web_(std::move(web)) {
  if (web_) web_->setDelegate(this);
}

QZQuestionCell::~QZQuestionCell() {
  if (web_) web_->setDelegate(nullptr);
}

void QZQuestionCell::setQuestion(std::shared_ptr<QZQuestion> question, const std::string& examId) {
  if (pending_ > 0) {
    // The page being left still owes its answer: load after the reply.
    next_ = std::move(question);
    nextExamId_ = examId;
    return;
  }
  question_ = std::move(question);
  examId_ = examId;
  load();
}

void QZQuestionCell::load() {
  loaded_ = false;
  if (!web_) return;
  std::optional<std::filesystem::path> path;
  if (question_ && question_->sequence) {
    try {
      path = QZFileManager::sharedInstence().pathForQuestionNum(std::stoll(*question_->sequence), examId_);
    } catch (const std::exception&) {
      log::debug("question sequence is not a number: {}", *question_->sequence);
    }
  }
  if (path) {
    web_->loadFile(*path);
  } else {
    web_->loadRequest("about:blank", "GET", "", {});
  }
}

bool QZQuestionCell::getAnswer(
    std::function<void(const std::shared_ptr<QZQuestion>& question, const std::optional<std::string>& answer)>
        reply) {
  if (!loaded_ || !web_ || !question_) return false;
  ++pending_;
  std::weak_ptr<QZQuestionCell> weak = weak_from_this();
  auto question = question_;
  auto flight = std::make_shared<CaptureInFlight>();
  web_->evaluate("getValue()", [weak, question, flight, reply = std::move(reply)](
                                   std::optional<std::string> text) mutable {
    if (reply) reply(question, text);
    flight.reset();
    auto self = weak.lock();
    if (!self) return;
    if (self->pending_ > 0) --self->pending_;
    if (self->pending_ == 0 && self->next_) {
      self->question_ = std::move(self->next_);
      self->next_.reset();
      self->examId_ = self->nextExamId_;
      self->load();
    }
  });
  return true;
}

std::string QZQuestionCell::restoreScript(const std::optional<std::string>& answer) {
  // A JSON string literal with every non-ASCII character escaped is also a
  // JavaScript string literal: quotes, backslashes, line breaks and the
  // line and paragraph separators cannot end it early.
  const nlohmann::json literal = answer.value_or("(null)");
  return "onload(" + literal.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")";
}

void QZQuestionCell::webViewDidFinishLoad(const std::string&) {
  if (loaded_ || !question_) return;
  loaded_ = true;
  web_->evaluate(restoreScript(question_->answer), {});
}

void QZQuestionCell::webViewDidFailLoad(const std::string& url, const std::string& error) {
  log::debug("question page {} failed: {}", url, error);
}

}  // namespace quizdeck
