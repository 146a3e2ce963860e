/*
 * Draws the answer card of QZExamAnswerViewController from frames the controller computes: a
 * header, the exam name, a scrollable grid of question squares and a submit button. Each `changed`
 * signal runs redraw, and so does each resize after it reports the screen size with the bar height
 * added back. Redraw reuses the square buttons, appending or deleting them to match the
 * controller's cells. Clicks reach the controller through weak pointers, so a click after it is
 * gone does nothing. Once the controller shows the result view, buildResult makes the result page
 * a single time, and each later redraw lays it over the card and refreshes the score.
 */
#include "QZExamAnswerView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include "ExamViewSupport.h"
#include "views/Accessibility.h"
#include "views/ScreenView.h"
#include "exam/QZExamAnswerViewController.h"
#include "views/ViewRegistry.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {
using namespace exam;
namespace {

// The height of the navigation bar above the card: the model lays out the
// whole screen.
constexpr int kBarHeight = 64;

// Takes the theme's title point size, cut to an int, or 15 when the theme has no title font. The
// callers use it as a pixel size in style sheets.
int titleFontSize() {
  auto font = OAKThemeManager::fontForTextTitle();
  return font ? static_cast<int>(font->pointSize) : 15;
}

// The result page's image across the top, stretched vertically below its
// 20-point top cap.
class ResultBackground final : public QWidget {
 public:
  explicit ResultBackground(QWidget* parent) : QWidget(parent), image_(themePixmap(QZSubmitSuccessView::kBackgroundImage)) {}

 protected:
  // With no image the widget is one flat colour. Otherwise the image is drawn in two slices: the
  // top cap at its own height across the full width, and the rest stretched over the remaining
  // height, so the top edge keeps its shape however tall the widget is. Source rectangles are in
  // device pixels, so they are scaled by the pixel ratio: a cap of 20 at ratio 2 reads 40 pixel
  // rows.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (image_.isNull()) {
      painter.fillRect(rect(), QColor(0x1a, 0x8a, 0x9a));
      return;
    }
    const QSizeF size = image_.deviceIndependentSize();
    const double cap = QZSubmitSuccessView::kBackgroundTopCap;
    const double ratio = image_.devicePixelRatio();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(0, 0, width(), cap), image_, QRectF(0, 0, size.width() * ratio, cap * ratio));
    painter.drawPixmap(QRectF(0, cap, width(), height() - cap), image_,
                       QRectF(0, cap * ratio, size.width() * ratio, (size.height() - cap) * ratio));
  }

 private:
  QPixmap image_;
};

}  // namespace

QZExamAnswerView::QZExamAnswerView(std::shared_ptr<QZExamAnswerViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("examAnswerView");
  setAccessibleName(QString::fromUtf8(QZExamAnswerViewController::kTitle));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, qcolor(QZExamAnswerViewController::kBackgroundColor, Qt::lightGray));
  setPalette(pal);

  header_ = new PlainLabel(this);
  header_->setObjectName("answerCardHeader");
  header_->setWordWrap(true);
  header_->setAutoFillBackground(true);
  header_->setContentsMargins(10, 10, 10, 10);
  QPalette headerPal = header_->palette();
  headerPal.setColor(QPalette::Window, qcolor(QZExamAnswerViewController::kHeaderColor, Qt::white));
  headerPal.setColor(QPalette::WindowText, Qt::black);
  header_->setPalette(headerPal);
  header_->setStyleSheet(QString("font-size: %1px;").arg(titleFontSize()));

  name_ = new PlainLabel(this);
  name_->setObjectName("answerCardExamName");
  name_->setAlignment(Qt::AlignCenter);
  name_->setStyleSheet(QString("font-size: %1px; color: #333;").arg(titleFontSize() + 2));

  grid_ = new QScrollArea(this);
  grid_->setObjectName("answerCardGrid");
  grid_->setAccessibleName(QString::fromUtf8("题号"));
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setWidgetResizable(false);
  grid_->viewport()->setAutoFillBackground(false);
  gridContent_ = new QWidget;
  gridContent_->setAutoFillBackground(false);
  grid_->setWidget(gridContent_);

  submit_ = new QPushButton(QString::fromUtf8(QZExamAnswerViewController::kSubmitTitle), this);
  submit_->setObjectName("submitButton");
  submit_->setAccessibleName(QString::fromUtf8(QZExamAnswerViewController::kSubmitTitle));
  submit_->setCursor(Qt::PointingHandCursor);
  // A weak pointer keeps the button's connection from holding the controller alive.
  std::weak_ptr<QZExamAnswerViewController> weak = model_;
  connect(submit_, &QPushButton::clicked, this, [weak] {
    if (auto m = weak.lock()) m->tapSubmit();
  });

  // This lambda captures `this`, which is why the destructor must disconnect it.
  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

// The controller is shared and may outlive the widget, so the connection is dropped here to stop
// redraw being called on a destroyed widget.
QZExamAnswerView::~QZExamAnswerView() { model_->changed.disconnect(connection_); }

void QZExamAnswerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The controller lays out the whole screen, including the navigation bar, so the bar height is
  // added back: an 800-pixel-high view reports 864.
  model_->setScreenSize(width(), height() + kBarHeight);
  redraw();
}

void QZExamAnswerView::redraw() {
  const auto& m = *model_;
  const int w = width();
  const int headerHeight = static_cast<int>(std::lround(m.headerHeight()));
  header_->setText(qs(m.headerText()));
  header_->setAccessibleName(qs(m.headerText()));
  header_->setGeometry(0, 0, w, headerHeight);
  name_->setText(qs(m.examName()));
  name_->setAccessibleName(qs(m.examName()));
  name_->setGeometry(0, headerHeight, w, static_cast<int>(QZExamAnswerViewController::kNameLineHeight));

  grid_->setGeometry(qrect(m.gridFrame()));
  // The content is not resized by the scroll area. It takes the controller's content height, so
  // the grid scrolls when that height exceeds the grid's frame.
  gridContent_->resize(w, static_cast<int>(std::lround(m.gridContentHeight())));
  const auto& cells = m.cells();
  // Extra squares are removed from the end, so the squares that remain keep their positions in the
  // list.
  while (squares_.size() > cells.size()) {
    delete squares_.back();
    squares_.pop_back();
  }
  const QColor titleColor = qcolor(OAKThemeManager::colorForTextTitle(), QColor(0x33, 0x33, 0x33));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto& cell = cells[i];
    // A new button is made only for a position past the existing ones. Buttons already made are
    // kept with their connections and only restyled below.
    if (i == squares_.size()) {
      auto* square = new QPushButton(gridContent_);
      square->setObjectName(QString("question%1").arg(i));
      square->setCursor(Qt::PointingHandCursor);
      const std::int64_t index = cell.index;
      std::weak_ptr<QZExamAnswerViewController> weak = model_;
      connect(square, &QPushButton::clicked, this, [weak, index] {
        if (auto model = weak.lock()) model->tapQuestion(index);
      });
      square->show();
      squares_.push_back(square);
    }
    QPushButton* square = squares_[i];
    square->setGeometry(qrect(cell.frame));
    square->setText(qs(cell.title));
    square->setEnabled(cell.enabled);
    const QString state = QString::fromUtf8(cell.answered ? "已答" : "未答");
    // A square titled 5 that is not answered is read as "第5题，未答".
    square->setAccessibleName(QString::fromUtf8("第%1题，%2").arg(qs(cell.title), state));
    square->setProperty("answered", cell.answered);
    // Squares drawn from the theme's two backgrounds (green for answered),
    // or plain colours when the theme has none.
    const auto image = OAKThemeManager::themeImage(cell.answered ? QZExamAnswerViewController::kAnsweredImage
                                                                 : QZExamAnswerViewController::kNotAnsweredImage);
    // With a theme image the square is the image stretched over it with no border. Without one it
    // has a thin grey border and a green fill when answered, white otherwise.
    const QString ground = image ? QString("border: none; border-image: url(\"%1\") 0 0 0 0 stretch stretch;")
                                       .arg(qs(image->string()))
                                 : QString("border: 1px solid #cccccc; background: %1;")
                                       .arg(cell.answered ? "#7cc47c" : "white");
    // The focus border shows keyboard users which square is current.
    square->setStyleSheet(QString("QPushButton { color: %1; font-size: 18px; %2 }"
                                  "QPushButton:focus { border: 2px solid #1a8a9a; }")
                              .arg(titleColor.name(), ground));
  }

  // Arriving, the candidate hears how many questions are left, and is on
  // the first of them (or on "交卷" when none is).
  const bool result = m.isShowResultView();
  // The summary comes from the controller's count, not from the cells. A count of 3 gives
  // "还有3题未答", zero gives the all-answered text, and the result page gives an empty summary.
  ScreenView::setSpokenSummary(this, result ? QString()
                                     : m.count() > 0 ? QString::fromUtf8("还有%1题未答").arg(m.count())
                                                     : QString::fromUtf8("题目已全部作答"));
  // Every square is cleared first, so only the first enabled, unanswered square can carry the
  // arrival mark.
  QPushButton* firstOpen = nullptr;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    ScreenView::markArrivalFocus(squares_[i], false);
    if (!firstOpen && !cells[i].answered && cells[i].enabled) firstOpen = squares_[i];
  }
  // Neither a square nor the submit bar is marked while the result page shows. The submit bar is
  // marked only when no open square exists.
  ScreenView::markArrivalFocus(firstOpen, !result);
  ScreenView::markArrivalFocus(submit_, !result && !firstOpen);

  submit_->setGeometry(qrect(m.submitFrame()));
  submit_->setStyleSheet(QString("QPushButton { background: %1; color: white; font-size: 18px; border: none; }")
                             .arg(qcolor(m.submitColor(), QColor(0x1a, 0x8a, 0x9a)).name()));

  // firstShown is taken before buildResult runs, so focus moves to the result only on the redraw
  // that first builds the page.
  if (m.isShowResultView()) {
    const bool firstShown = !result_;
    if (!result_) buildResult();
    result_->setGeometry(0, 0, w, height());
    result_->raise();
    result_->show();
    if (score_) {
      // The score arrives with the page or just after it (setScore).
      const QString text = qs(m.submitSuccessView()->scoreText);
      // The label is rich text, so both parts are HTML-escaped. All but the last character use the
      // score size and the last uses the unit size: "4分" draws "4" large and "分" small.
      score_->setText(QString("<span style='color:white;font-size:%1px'>%2</span>"
                              "<span style='color:white;font-size:%3px'>%4</span>")
                          .arg(static_cast<int>(QZSubmitSuccessView::kScoreFontSize))
                          .arg(text.left(text.size() - 1).toHtmlEscaped())
                          .arg(static_cast<int>(QZSubmitSuccessView::kUnitFontSize))
                          .arg(text.right(1).toHtmlEscaped()));
      score_->setAccessibleName(QString::fromUtf8("%1 %2").arg(QString::fromUtf8(QZSubmitSuccessView::kCaptionText), text));
    }
    // The controls of the card lie under the result page now.
    submit_->hide();
    grid_->hide();
    for (QPushButton* square : squares_) square->hide();
    // The focus goes to the result (the control that had it lies under the
    // page): a screen reader says "最终结果 panel 您的客观题成绩为 4 分", and
    // says a score that arrives later as the name of what has the focus.
    if (firstShown && resultFocus_) resultFocus_->setFocus(Qt::OtherFocusReason);
  }
}

// The controller's submit-success page is dereferenced without a check. This is called only from
// redraw, when the result view is shown and no page exists yet.
void QZExamAnswerView::buildResult() {
  const auto& page = *model_->submitSuccessView();
  result_ = new QWidget(this);
  result_->setObjectName("resultPage");
  result_->setAccessibleName(QString::fromUtf8(QZExamAnswerViewController::kResultTitle));
  result_->setAutoFillBackground(true);
  QPalette pal = result_->palette();
  pal.setColor(QPalette::Window, Qt::white);
  result_->setPalette(pal);

  auto* background = new ResultBackground(result_);
  background->setGeometry(qrect(page.backgroundFrame));
  const int font = titleFontSize();
  // A shield result shows a single line with an optional theme icon in place of the caption and
  // score. score_ then stays null, so redraw leaves the score alone.
  if (page.shieldResult) {
    auto* line = new QLabel(result_);
    line->setObjectName("shieldLine");
    line->setTextFormat(Qt::RichText);
    QString icon;
    if (auto path = OAKThemeManager::themeImage(QZSubmitSuccessView::kShieldImage)) {
      icon = QString("<img src='%1' width='20' height='20' style='vertical-align:middle'>").arg(qs(path->string()));
    }
    line->setText(QString("%1<span style='font-size:%2px;color:white'>%3</span>")
                      .arg(icon)
                      .arg(font)
                      .arg(QString::fromUtf8(QZSubmitSuccessView::kShieldText).toHtmlEscaped()));
    line->setAccessibleName(QString::fromUtf8(QZSubmitSuccessView::kShieldText).trimmed());
    line->setGeometry(qrect(page.shieldFrame));
    resultFocus_ = line;
  } else {
    auto* caption = new PlainLabel(QString::fromUtf8(QZSubmitSuccessView::kCaptionText), result_);
    caption->setObjectName("scoreCaption");
    caption->setAccessibleName(caption->text());
    caption->setStyleSheet(QString("color: white; font-size: %1px;").arg(font));
    caption->setGeometry(qrect(page.captionFrame));
    score_ = new QLabel(result_);
    score_->setObjectName("scoreLabel");
    score_->setAlignment(Qt::AlignCenter);
    score_->setTextFormat(Qt::RichText);
    score_->setGeometry(qrect(page.scoreFrame));
    resultFocus_ = score_;
  }
  // Labels take no focus by default, so the focus line is given strong focus and keyboard
  // selection. This lets redraw's setFocus land on it.
  if (resultFocus_) {
    resultFocus_->setFocusPolicy(Qt::StrongFocus);
    resultFocus_->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  }
  // Lines and lineFrames are indexed together, so each line needs a frame at the same index.
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    auto* line = new PlainLabel(qs(page.lines[i]), result_);
    line->setObjectName(QString("candidateLine%1").arg(i));
    line->setAccessibleName(line->text());
    line->setStyleSheet(QString("color: #333; font-size: %1px;").arg(font));
    line->setGeometry(qrect(page.lineFrames[i]));
  }
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZExamAnswerViewController, QZExamAnswerView);

}  // namespace quizdeck::qt
