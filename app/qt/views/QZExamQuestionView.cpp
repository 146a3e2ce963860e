/*
 * Builds the question pager screen: a PageStrip fills the screen above a fixed-height step bar
 * with the previous and next buttons, and a rich-text number label and a clock go into the
 * navigation bar. On each model change, modelChanged sets the page count and runs placeCells,
 * which keeps one WebViewSlot for each live web page. It then scrolls the strip, but only to an
 * offset the strip has neither reported nor already been asked to reach, and refreshes the step
 * buttons and the label. Arrival at a question goes through arriveAtQuestion, which polls until
 * the page has loaded, then focuses it and announces it; a shared serial counter drops stale
 * retries and stale script answers.
 */
#include "QZExamQuestionView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "exam/QZExamQuestionViewController.h"
#include "exam/QZQuestionCell.h"
#include "kit/ClockView.h"
#include "uikit/OAKThemeManager.h"
#include "views/Accessibility.h"
#include "views/PageStrip.h"
#include "views/ViewContext.h"
#include "views/ViewRegistry.h"
#include "views/WebViewSlot.h"

namespace quizdeck::qt {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Gives a "#rrggbb" name for the label's HTML; QColor::name drops the alpha by default, and an
// absent colour returns the fallback string as it is.
QString cssColor(const std::optional<Color>& color, const char* fallback) {
  if (!color) return fallback;
  return QColor::fromRgbF(static_cast<float>(color->r), static_cast<float>(color->g), static_cast<float>(color->b),
                          static_cast<float>(color->a))
      .name();
}

// The normal image becomes the QIcon::Normal pixmap and the pressed one the QIcon::Active pixmap;
// a name the theme lacks, or a file that fails to load, is skipped, so the icon can end up empty.
QIcon themeIcon(const char* normal, const char* pressed) {
  QIcon icon;
  for (auto [name, mode] : {std::pair{normal, QIcon::Normal}, std::pair{pressed, QIcon::Active}}) {
    if (auto path = OAKThemeManager::themeImage(name)) {
      QPixmap pixmap(qs(path->string()));
      // Theme images are taken as double resolution, so each one draws at half its pixel size.
      pixmap.setDevicePixelRatio(2.0);
      if (!pixmap.isNull()) icon.addPixmap(pixmap, mode);
    }
  }
  return icon;
}

// The direction places the icon: with RightToLeft the icon sits to the right of the text, which is
// how the next button is built; the width is the step view's button width plus 20.
QToolButton* stepButton(const char* title, const char* image, const char* pressed, Qt::LayoutDirection direction,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QString::fromUtf8(title));
  button->setIcon(themeIcon(image, pressed));
  button->setIconSize(QSize(22, 22));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setLayoutDirection(direction);
  button->setFixedWidth(static_cast<int>(QZStepView::kButtonWidth) + 20);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAccessibleName(QString::fromUtf8(title));
  button->setStyleSheet("QToolButton { color: #333; font-size: 15px; border: none; }");
  return button;
}

}  // namespace

QZExamQuestionView::QZExamQuestionView(std::shared_ptr<QZExamQuestionViewController> model, ViewContext& context)
    : ScreenView(model, context), model_(std::move(model)) {
  setObjectName("examQuestionView");
  setAccessibleName(QString::fromUtf8("考试"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  strip_ = new PageStrip(this);
  strip_->setAccessibleName(QString::fromUtf8("试题"));
  layout->addWidget(strip_, 1);

  stepBar_ = new QWidget(this);
  stepBar_->setObjectName("stepBar");
  stepBar_->setFixedHeight(static_cast<int>(QZStepView::kHeight));
  stepBar_->setAttribute(Qt::WA_StyledBackground, true);
  stepBar_->setStyleSheet("QWidget#stepBar { background: #f7f7f7; border-top: 1px solid #dddddd; }");
  auto* row = new QHBoxLayout(stepBar_);
  row->setContentsMargins(4, 0, 4, 0);
  preButton_ = stepButton(QZStepView::kPreTitle, QZStepView::kPreImage, QZStepView::kPreImagePressed, Qt::LeftToRight,
                          stepBar_);
  preButton_->setObjectName("preStepButton");
  nextButton_ = stepButton(QZStepView::kNextTitle, QZStepView::kNextImage, QZStepView::kNextImagePressed,
                           Qt::RightToLeft, stepBar_);
  nextButton_->setObjectName("nextStepButton");
  row->addWidget(preButton_);
  row->addStretch();
  row->addWidget(nextButton_);
  layout->addWidget(stepBar_);

  numberLabel_ = new QLabel;
  numberLabel_->setObjectName("numberLabel");
  numberLabel_->setTextFormat(Qt::RichText);
  numberLabel_->setContentsMargins(8, 0, 0, 0);
  setLeftView(numberLabel_);
  // The clock model lives as long as the pager model; the clock view shares
  // the pager's ownership.
  clock_ = new ClockView(std::shared_ptr<QZClockView>(model_, &model_->clockView()));
  clock_->setObjectName("examClock");
  setTitleView(clock_);

  // The step buttons hold only a weak reference, so a click that arrives after the model is gone
  // does nothing.
  std::weak_ptr<QZExamQuestionViewController> weak = model_;
  connect(preButton_, &QToolButton::clicked, this, [weak] {
    if (auto m = weak.lock()) m->stepView().tapPre();
  });
  connect(nextButton_, &QToolButton::clicked, this, [weak] {
    if (auto m = weak.lock()) m->stepView().tapNext();
  });
  // Storing the offset the strip produced keeps modelChanged from scrolling the strip back to a
  // position the user has just dragged to.
  connect(strip_, &PageStrip::userScrolled, this, [this](double offset) {
    reported_ = offset;
    model_->scrollViewDidScroll(offset);
  });
  // An arrival put off while the strip was animating runs once the strip comes to rest.
  connect(strip_, &PageStrip::settled, this, [this] {
    if (arrivalPending_) arriveAtQuestion(0);
  });
  // The time left, on request: the clock in the bar is not in the Tab order.
  auto* timeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
  timeKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(timeKey, &QShortcut::activated, this,
          [this] { Accessibility::announce(this, qs(model_->clockView().accessibleText())); });
  connect(strip_, &PageStrip::resized, this, [this](double width, double height) {
    // The model's screen is the whole phone screen: the 64-point bar above,
    // the step bar below.
    model_->setScreenSize(width, height + QZStepView::kHeight + 64);
  });
  refresh();
}

// The web pages belong to the model's cells and outlive this view (the
// answer card is drawn in its place and the pager comes back): the slots,
// deleted with the strip, hand them back to the owner.
QZExamQuestionView::~QZExamQuestionView() = default;

// Matches slots to cells. A slot that already holds a cell's web view is moved out of slots_ and
// reused, and a new slot is made only for an unseen web view; cells with no web view or a negative
// page are skipped. For example, if slots_ held views A and B and the cells now show B and C, B's
// slot is reused, C gets a new slot, and A's slot is left behind.
void QZExamQuestionView::placeCells() {
  std::unordered_map<const platform::WebView*, WebViewSlot*> now;
  for (const auto& cell : model_->cells()) {
    const auto& web = cell->webView();
    if (!web || cell->page < 0) continue;
    auto found = slots_.find(web.get());
    WebViewSlot* slot = nullptr;
    if (found != slots_.end()) {
      slot = found->second;
      slots_.erase(found);
    } else {
      slot = new WebViewSlot(context().webViews(), strip_);
    }
    slot->setWebView(web);
    strip_->placePage(slot, static_cast<int>(cell->page));
    if (const auto& question = cell->question(); question && question->sequence) {
      // The page is named "第N题" from the question's sequence, and the widget shown in the slot
      // gets the same name.
      slot->setAccessibleName(QString::fromUtf8("第%1题").arg(qs(*question->sequence)));
      if (QWidget* page = slot->shownWidget()) page->setAccessibleName(slot->accessibleName());
    }
    now.emplace(web.get(), slot);
  }
  // Pages the model no longer shows: their slots go, the pages stay alive.
  for (auto& [web, slot] : slots_) {
    strip_->placePage(slot, -1);
    delete slot;
  }
  slots_ = std::move(now);
}

void QZExamQuestionView::modelChanged() {
  const auto& m = *model_;
  strip_->setPageCount(static_cast<int>(m.pageCount()));
  placeCells();
  const double target = m.contentOffset();
  // The strip scrolls only when the target is more than half a point away from both the last
  // reported offset and the last requested one. After a drag to 750 the model reports 750, so
  // nothing moves; a step to 1125 scrolls once, and a second change with 1125 does not restart the
  // animation.
  if (std::fabs(target - reported_) > 0.5 && std::fabs(target - requested_) > 0.5) {
    requested_ = target;
    strip_->scrollTo(target, m.lastScrollAnimated());
  } else if (std::fabs(target - reported_) <= 0.5) {
    requested_ = target;
  }

  preButton_->setVisible(m.stepView().isPreStepShown());
  nextButton_->setVisible(m.stepView().isNextStepShown());

  const auto& label = m.numberLabel();
  // The number is drawn in the bar tint at the model's number size; the rest uses its own font
  // size (15 by default) and colour, or else the tint, with white as the final fallback. Both
  // texts are HTML-escaped because the label renders rich text.
  numberLabel_->setText(QString("<span style='font-size:%1px;color:%2'>%3</span>"
                                "<span style='font-size:%4px;color:%5'>%6</span>")
                            .arg(static_cast<int>(label.numberFont.pointSize))
                            .arg(cssColor(OAKThemeManager::colorForNaviBarTint(), "#ffffff"))
                            .arg(qs(label.number).toHtmlEscaped())
                            .arg(label.restFont ? static_cast<int>(label.restFont->pointSize) : 15)
                            .arg(cssColor(label.restColor ? label.restColor : OAKThemeManager::colorForNaviBarTint(),
                                          "#ffffff"))
                            .arg(qs(label.rest).toHtmlEscaped()));
  numberLabel_->setAccessibleName(qs(label.spoken));

  // Another question came into sight while the pager is on screen.
  const QString spoken = qs(label.spoken);
  // An empty arrivedAt_ means arrive has not run yet, so changes before that announce nothing.
  // While the strip is animating, the arrival waits for settled; otherwise it runs on the next
  // event-loop turn, after this change has finished.
  if (!arrivedAt_.isEmpty() && spoken != arrivedAt_ && isVisible()) {
    arrivedAt_ = spoken;
    arrivalPending_ = true;
    if (!strip_->isAnimating()) QTimer::singleShot(0, this, [this] { if (arrivalPending_) arriveAtQuestion(0); });
  }
}

void QZExamQuestionView::arrive() {
  // Records the current question, so that later model changes react only when a different question
  // comes into view.
  arrivedAt_ = qs(model_->numberLabel().spoken);
  arrivalPending_ = true;
  arriveAtQuestion(0);
}

void QZExamQuestionView::arriveAtQuestion(int attempt) {
  arrivalPending_ = false;
  const auto cell = model_->cellForPage(model_->questionIndex());
  WebViewSlot* slot = nullptr;
  if (cell && cell->webView()) {
    if (auto found = slots_.find(cell->webView().get()); found != slots_.end()) slot = found->second;
  }
  // Retries up to 50 times, 100 ms apart, which is about five seconds. Each retry takes a new
  // serial, so a newer arrival's chain replaces an older one.
  if (!cell || !slot || !cell->isLoaded()) {
    // The page is still loading: the question is said once it has loaded.
    if (attempt < 50) {
      const int serial = ++arrivalSerial_;
      QTimer::singleShot(100, this, [this, attempt, serial] {
        if (serial == arrivalSerial_) arriveAtQuestion(attempt + 1);
      });
    }
    return;
  }
  // Taking a serial here also cancels any pending retry and makes any earlier script answer stale.
  const int serial = ++arrivalSerial_;
  // Tab goes on from the page to the step buttons below it.
  QWidget::setTabOrder(slot, preButton_);
  QWidget::setTabOrder(preButton_, nextButton_);
  if (isVisible()) slot->setFocus(Qt::OtherFocusReason);
  const QString number = qs(model_->numberLabel().spoken);
  QPointer<QZExamQuestionView> self(this);
  // The announcement waits for the script's result; the QPointer covers a view deleted before the
  // answer comes back.
  cell->webView()->evaluate(spokenTextScript(), [self, serial, number](std::optional<std::string> text) {
    // A later arrival speaks for itself.
    if (!self || serial != self->arrivalSerial_ || !self->isVisible()) return;
    QString spoken = number;
    // An empty result or the text "null" counts as no text; otherwise a Chinese full stop joins
    // the number and the page text.
    if (text && !text->empty() && *text != "null") spoken += QString::fromUtf8("。") + qs(*text);
    Accessibility::announce(self, spoken);
  });
}

// The pieces are joined with "。", and a "。" that follows a piece already ending in punctuation
// such as "？" or "：" is dropped, so "题目？" and "A，未选" become "题目？A，未选".
const char* QZExamQuestionView::spokenTextScript() {
  // The page's text in order, as pieces; a choice (a radio button or a
  // check box, with its label) is one piece with its state, a text field
  // one with its content. Hidden elements are not read.
  return R"JS((function () {
  function clean(s) { return (s || '').replace(/\s+/g, ' ').trim(); }
  function shown(e) { var s = window.getComputedStyle(e); return s.display !== 'none' && s.visibility !== 'hidden'; }
  function isChoice(e) { return e.tagName === 'INPUT' && (e.type === 'radio' || e.type === 'checkbox'); }
  function textOf(e) {
    var out = [];
    e.childNodes.forEach(function (n) {
      if (n.nodeType === 3) { var t = clean(n.textContent); if (t) out.push(t); }
      else if (n.nodeType === 1 && shown(n) && !/^(INPUT|TEXTAREA|SELECT|SCRIPT|STYLE)$/.test(n.tagName)) out.push(textOf(n));
    });
    return clean(out.join(' '));
  }
  var parts = [];
  function visit(e) {
    if (e.nodeType === 3) { var t = clean(e.textContent); if (t) parts.push(t); return; }
    if (e.nodeType !== 1 || !shown(e) || /^(SCRIPT|STYLE|TEMPLATE|HEAD)$/.test(e.tagName)) return;
    var choice = e.tagName === 'LABEL' ? e.querySelector('input[type=radio],input[type=checkbox]') : (isChoice(e) ? e : null);
    if (choice) {
      var label = e.tagName === 'LABEL' ? e : (choice.labels && choice.labels[0]);
      var name = label ? textOf(label) : '';
      parts.push((name ? name + '，' : '') + (choice.checked ? '已选' : '未选'));
      return;
    }
    if (e.tagName === 'TEXTAREA' || (e.tagName === 'INPUT' && !/^(hidden|button|submit|reset|image|file)$/.test(e.type))) {
      parts.push(e.value ? '已填：' + e.value : '未填');
      return;
    }
    e.childNodes.forEach(visit);
  }
  if (document.body) visit(document.body);
  return parts.join('。').replace(/([。？！?!：:，,；;])。/g, '$1');
})())JS";
}

QUIZDECK_REGISTER_VIEW(QZExamQuestionViewController, QZExamQuestionView);

}  // namespace quizdeck::qt
