/*
 * Shows the exam details: a scroll area holding the notice, a column of title and value rows and
 * an accept checkbox, above a progress button bound to the controller's start button. modelChanged
 * runs at construction and on each `changed`. It refreshes the texts, grows or shrinks the row
 * widgets to match the controller's rows and sets the checkbox from the controller. A resize only
 * reports the screen size, with the bar height added back. The checkbox's toggled handler passes
 * real user changes to tapAccept and then re-reads the controller's state.
 */
#include "QZExamDetailView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/ProgressButtonView.h"
#include "exam/QZExamDetailViewController.h"
#include "uikit/OAKThemeManager.h"
#include "views/ExamViewSupport.h"
#include "views/ScreenView.h"
#include "views/ViewRegistry.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {
namespace {

// The height of the navigation bar above the screen: the model lays out the
// whole screen.
constexpr int kBarHeight = 64;

// Pixmaps the theme lacks are left out, so the icon can have one state or none.
QIcon checkboxIcon() {
  QIcon icon;
  const QPixmap off = exam::themePixmap(QZExamDetailViewController::kAcceptImageOff);
  const QPixmap on = exam::themePixmap(QZExamDetailViewController::kAcceptImageOn);
  if (!off.isNull()) icon.addPixmap(off, QIcon::Normal, QIcon::Off);
  if (!on.isNull()) icon.addPixmap(on, QIcon::Normal, QIcon::On);
  return icon;
}

}  // namespace

QZExamDetailView::QZExamDetailView(std::shared_ptr<QZExamDetailViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("examDetailView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  table_ = new QScrollArea(this);
  table_->setObjectName("examDetailTable");
  table_->setAccessibleName(QString::fromUtf8(QZExamDetailViewController::kTitle));
  table_->setFrameShape(QFrame::NoFrame);
  table_->setWidgetResizable(true);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName("examDetailContent");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const QColor titleColor = exam::qcolor(OAKThemeManager::colorForTextTitle(), QColor(0x33, 0x33, 0x33));
  const auto titleFont = OAKThemeManager::fontForTextTitle();
  const int titleSize = titleFont ? static_cast<int>(titleFont->pointSize) : 15;
  notice_ = new PlainLabel(content);
  notice_->setObjectName("examNotice");
  notice_->setWordWrap(true);
  notice_->setContentsMargins(10, 10, 10, 10);
  // Keyboard selection and strong focus let keyboard and screen-reader users reach and read the
  // notice.
  notice_->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  notice_->setFocusPolicy(Qt::StrongFocus);
  notice_->setStyleSheet(QString("color: %1; font-size: %2px; background: white;").arg(titleColor.name()).arg(titleSize));
  column->addWidget(notice_);

  auto* rowsBox = new QWidget(content);
  rowsLayout_ = new QVBoxLayout(rowsBox);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  column->addWidget(rowsBox);

  checkbox_ = new QToolButton(content);
  checkbox_->setObjectName("acceptCheckbox");
  checkbox_->setCheckable(true);
  checkbox_->setText(QString::fromUtf8(QZExamDetailViewController::kAcceptTitle));
  checkbox_->setAccessibleName(checkbox_->text());
  checkbox_->setIcon(checkboxIcon());
  checkbox_->setIconSize(QSize(20, 20));
  checkbox_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  checkbox_->setAutoRaise(true);
  checkbox_->setCursor(Qt::PointingHandCursor);
  checkbox_->setFocusPolicy(Qt::StrongFocus);
  checkbox_->setStyleSheet("QToolButton { color: #333; font-size: 15px; border: none; padding: 12px 10px; }"
                           "QToolButton:focus { background: #e8f4f6; }");
  column->addWidget(checkbox_, 0, Qt::AlignLeft);
  column->addStretch();
  table_->setWidget(content);
  layout->addWidget(table_, 1);

  // The button model lives as long as the screen: share the screen's life.
  action_ = new ProgressButtonView(std::shared_ptr<QZProgressButton>(model_, &model_->startButton()), this);
  action_->setObjectName("examActionButton");
  action_->setFixedHeight(static_cast<int>(QZExamDetailViewController::kStartButtonHeight));
  layout->addWidget(action_);

  std::weak_ptr<QZExamDetailViewController> weak = model_;
  // Toggled, not clicked: assistive technology toggles the box without a
  // click, and that must reach the model as a tap does.
  connect(checkbox_, &QToolButton::toggled, this, [this, weak](bool checked) {
    auto m = weak.lock();
    if (!m || checked == m->isAccepted()) return;  // the model's own redraw
    m->tapAccept();
    // The model decides: a refused tap puts the box back.
    checkbox_->setChecked(m->isAccepted());
  });
  connection_ = model_->changed.connect([this] { modelChanged(); });
  modelChanged();
}

QZExamDetailView::~QZExamDetailView() { model_->changed.disconnect(connection_); }

void QZExamDetailView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No redraw is needed here, because the layouts place the widgets. A 600-pixel-high view reports
  // 664.
  model_->setScreenSize(width(), height() + kBarHeight);
}

void QZExamDetailView::modelChanged() {
  const auto& m = *model_;
  notice_->setText(exam::qs(m.noticeText()));
  notice_->setAccessibleName(exam::qs(m.noticeText()));
  notice_->setMinimumHeight(static_cast<int>(m.noticeHeight()));

  const auto& cells = m.rows();
  while (rows_.size() > cells.size()) {
    // Deleting the row widget also deletes its child labels and removes it from the layout.
    delete rows_.back().row;
    rows_.pop_back();
  }
  while (rows_.size() < cells.size()) {
    Row row;
    // The row starts without a parent, and addWidget below reparents it into the rows box.
    row.row = new QWidget;
    row.row->setObjectName(QString("detailRow%1").arg(rows_.size()));
    row.row->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names this one object, so the white background and bottom border do not spread
    // to its child labels.
    row.row->setStyleSheet(QString("QWidget#%1 { background: white; border-bottom: 1px solid #e5e5e5; }")
                               .arg(row.row->objectName()));
    auto* line = new QHBoxLayout(row.row);
    line->setContentsMargins(10, 10, 10, 10);
    row.title = new PlainLabel(row.row);
    row.title->setStyleSheet("color: #333; font-size: 16px;");
    row.value = new PlainLabel(row.row);
    row.value->setWordWrap(true);
    row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.value->setStyleSheet("color: #666; font-size: 16px;");
    line->addWidget(row.title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(row.value, 1);
    // A focusable row lets the keyboard and a screen reader step through the rows one by one.
    row.row->setFocusPolicy(Qt::StrongFocus);
    rowsLayout_->addWidget(row.row);
    rows_.push_back(row);
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const QString title = exam::qs(cells[i].title);
    const QString value = exam::qs(cells[i].value);
    rows_[i].title->setText(title);
    rows_[i].value->setText(value);
    rows_[i].row->setMinimumHeight(static_cast<int>(cells[i].height));
    // A screen reader reads the row as one line: "考试历时 90分钟".
    rows_[i].row->setAccessibleName(title + " " + value);
    rows_[i].title->setAccessibleName(title);
    rows_[i].value->setAccessibleName(value);
  }

  // When this changes the box, toggled fires, but its value already equals the controller's, so
  // the handler does nothing.
  checkbox_->setChecked(m.isAccepted());
  checkbox_->setEnabled(m.isAcceptEnabled());
  // Arriving here, the candidate agrees first; once agreed, goes on.
  ScreenView::markArrivalFocus(checkbox_, !m.isAccepted());
  ScreenView::markArrivalFocus(action_, m.isAccepted());
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZExamDetailViewController, QZExamDetailView);

}  // namespace quizdeck::qt
