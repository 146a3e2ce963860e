#pragma once
// One page of the question pager: a question of the paper shown as its HTML
// page of the paper package in a web view.
//
// Loading: setQuestion() loads <examid>/<sequence>.html (an empty page when
// the file is missing). When the page has finished loading the cell gives it
// the question's in-memory answer by evaluating restoreScript(): onload(...)
// with the answer as a properly escaped JavaScript string literal, or the
// text "(null)" when there is none (the page leaves itself unanswered).
//
// Capturing: getAnswer() asks a loaded page for "getValue()". The engine
// answers later; the reply belongs to the question the page showed when it
// was asked, whatever the pager did since. A page that has not finished
// loading is not asked at all, so a reply that never comes stores nothing.
// While a capture is outstanding the cell does not load another question: the
// next question is loaded once the reply arrived, so the reply is always read
// from the page that was left.
//
// capturesInFlight() counts the captures of every cell whose reply has not
// come back (a reply the engine drops unanswered counts as back): the shell
// lets them arrive, and be stored, before the process quits.
//
// Main thread only. Cells are held through std::shared_ptr; a reply arriving
// after the cell is gone is still stored, and only the cell's own
// bookkeeping is skipped.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/QZQuestion.h"
#include "platform/WebView.h"

namespace quizdeck {

class QZQuestionCell final : public platform::WebViewDelegate,
                             public std::enable_shared_from_this<QZQuestionCell> {
 public:
  using AnswerReply = std::function<void(const std::optional<std::string>& answer)>;

  explicit QZQuestionCell(std::shared_ptr<platform::WebView> web);
  ~QZQuestionCell() override;

  // Shows `question` of exam `examId` (deferred while a capture is pending).
  void setQuestion(std::shared_ptr<QZQuestion> question, const std::string& examId);
  // The question the cell shows (or will show once the pending capture
  // returned); null before the first setQuestion.
  const std::shared_ptr<QZQuestion>& question() const { return next_ ? next_ : question_; }
  platform::WebView& questionWeb() const { return *web_; }
  const std::shared_ptr<platform::WebView>& webView() const { return web_; }
  // The page has finished loading (and was given its answer back).
  bool isLoaded() const { return loaded_; }
  std::size_t pendingCaptures() const { return pending_; }
  // Captures asked of any cell and not yet answered.
  static std::size_t capturesInFlight();

  // Asks the page for its answer. Returns false, and never calls `reply`,
  // when the page has not finished loading; otherwise `reply` runs once with
  // the page's text (absent when the script gave nothing) and the question
  // that was shown when asked.
  bool getAnswer(std::function<void(const std::shared_ptr<QZQuestion>& question,
                                    const std::optional<std::string>& answer)> reply);

  // onload("…") for `answer`, or onload("(null)") without one.
  static std::string restoreScript(const std::optional<std::string>& answer);

  // The position of this cell's page in the pager's current list; set by
  // the pager.
  std::int64_t page = -1;

  void webViewDidFinishLoad(const std::string& url) override;
  void webViewDidFailLoad(const std::string& url, const std::string& error) override;

 private:
  void load();

  std::shared_ptr<platform::WebView> web_;
  std::shared_ptr<QZQuestion> question_;
  std::shared_ptr<QZQuestion> next_;
  std::string examId_;
  std::string nextExamId_;
  bool loaded_ = false;
  std::size_t pending_ = 0;
};

}  // namespace quizdeck
