/*
 * Draws any presented panel as a bottom action sheet: a dimmed backdrop over the host, a white
 * card holding the title and all buttons but the last, and the last button separately below it,
 * placed by QZActionSheet's layout. One animation moves shown_ from 0 to 1 in present() and back
 * towards 0 in dismiss(). The animation slides total_ up from the bottom and scales the backdrop's
 * alpha; when a dismissal finishes, the widget deletes itself. Button presses, taps outside and
 * Escape are passed to the panel, and a resize of the host lays everything out again.
 */
#include "kit/ActionSheetView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include "kit/KitStyle.h"
#include "views/Accessibility.h"
#include "uikit/QZActionSheet.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {

namespace {

// The core's geometry for any panel: the sheet's own, or one built from the
// panel's titles (the last one is the bottom button).
QZActionSheet::Layout layoutFor(const platform::PresentedPanel& panel, double w, double h) {
  // Panels that are not sheets get a temporary sheet. For titles {"Retake", "Review", "Cancel"},
  // "Cancel" becomes the bottom button and the other two are the card's buttons.
  if (const auto* sheet = dynamic_cast<const QZActionSheet*>(&panel)) return sheet->layout(w, h);
  auto titles = panel.panelButtons();
  std::string bottom;
  if (!titles.empty()) {
    bottom = titles.back();
    titles.pop_back();
  }
  return QZActionSheet(panel.panelTitle(), {}, bottom, titles).layout(w, h);
}

// Rounds outwards to whole pixels: x 0.5 and width 10 give left 0 and width 11.
QRect toQRect(const Rect& r) {
  return QRectF(r.x, r.y, r.width, r.height).toAlignedRect();
}

}  // namespace

ActionSheetView::ActionSheetView(std::shared_ptr<platform::PresentedPanel> panel, QWidget* host)
    : QWidget(host), panel_(std::move(panel)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Needs keyboard focus so that Escape reaches keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  // A panel named by its title: the focus coming onto its first button is
  // heard with the question the sheet asks.
  Accessibility::markScreen(this);
  setAccessibleName(QString::fromStdString(panel_->panelTitle()));
  total_ = new QWidget(this);
  card_ = new QWidget(total_);
  card_->setObjectName("sheetPanel");
  card_->setStyleSheet("QWidget#sheetPanel { background: white; border-radius: 5px; }");
  title_ = new PlainLabel(QString::fromStdString(panel_->panelTitle()), card_);
  title_->setWordWrap(true);
  title_->setAlignment(Qt::AlignCenter);
  title_->setStyleSheet(QString("background: %1; color: %2; font-size: %3px;")
                            .arg(cssColor(QZActionSheet::titleBackgroundColor()),
                                 cssColor(QZActionSheet::titleColor()))
                            .arg(QZActionSheet::kTitleFontSize));
  title_->setAccessibleName(title_->text());

  const auto titles = panel_->panelButtons();
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // The last title is parented to total_ rather than the card, matching the bottom button in
    // layoutFor.
    const bool bottom = i + 1 == titles.size();
    auto* button = new QPushButton(QString::fromStdString(titles[i]), bottom ? total_ : card_);
    button->setAccessibleName(button->text());
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: white; border: none; %1 color: %2; font-size: %3px; }"
                                  "QPushButton:pressed { background: #e6e6e6; }"
                                  "QPushButton:focus { background: #eef4ff; }")
                              .arg(bottom ? "border-radius: 5px;" : "",
                                   cssColor(bottom ? QZActionSheet::bottomButtonTitleColor()
                                                   : QZActionSheet::otherButtonTitleColor()))
                              .arg(QZActionSheet::kButtonFontSize));
    const int index = static_cast<int>(i);
    connect(button, &QPushButton::clicked, this, [this, index] {
      if (dismissing_) return;
      // Holds its own reference to the panel for the length of the call.
      auto keep = panel_;
      keep->pressPanelButton(index);
    });
    buttons_.push_back(button);
  }
  // One rule per title: rules_[0] sits under the title, and rules_[i + 1] sits under card button
  // i.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto* rule = new QWidget(card_);
    rule->setStyleSheet(QString("background: %1;").arg(cssColor(QZActionSheet::ruleColor())));
    rules_.push_back(rule);
  }
  if (host) {
    // Lets eventFilter follow the host's resizes.
    host->installEventFilter(this);
    setGeometry(host->rect());
  }
  layoutPieces();
  animation_ = new QVariantAnimation(this);
  // QZActionSheet gives seconds; the animation takes milliseconds.
  animation_->setDuration(static_cast<int>(QZActionSheet::kAnimationSeconds * 1000));
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setShown(v.toDouble()); });
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    // Only a dismissal deletes the view; the end of the present animation leaves it in place.
    if (dismissing_) deleteLater();
  });
}

ActionSheetView::~ActionSheetView() = default;

void ActionSheetView::layoutPieces() {
  const auto l = layoutFor(*panel_, width(), height());
  // total_ is offset down by (1 - shown_) of the height. At height 600 and shown_ 0.5 it sits at y
  // 300; at shown_ 0 it is fully below the view.
  total_->setGeometry(0, static_cast<int>((1 - shown_) * height()), width(), height());
  card_->setGeometry(toQRect(l.panel));
  title_->setGeometry(toQRect(l.titleLabel));
  rules_[0]->setGeometry(toQRect(l.titleRule));
  for (std::size_t i = 0; i < l.otherButtons.size() && i < buttons_.size(); ++i) {
    buttons_[i]->setGeometry(toQRect(l.otherButtons[i]));
    // Guards the rule lookup, since there is one rule fewer than buttons_ after the title's rule.
    if (i + 1 < rules_.size()) rules_[i + 1]->setGeometry(toQRect(l.otherRules[i]));
  }
  if (!buttons_.empty()) buttons_.back()->setGeometry(toQRect(l.bottomButton));
}

void ActionSheetView::setShown(double fraction) {
  shown_ = fraction;
  // Only total_ moves, and the pieces keep their geometry. update() repaints the backdrop with its
  // new alpha.
  total_->move(0, static_cast<int>((1 - shown_) * height()));
  update();
}

void ActionSheetView::present() {
  show();
  raise();
  setFocus();
  // The first button takes the focus, so the keyboard and screen readers start there.
  if (!buttons_.empty()) buttons_.front()->setFocus();
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->start();
  QAccessibleEvent event(this, QAccessible::DialogStart);
  QAccessible::updateAccessibility(&event);
}

void ActionSheetView::dismiss() {
  if (dismissing_) return;
  dismissing_ = true;
  animation_->stop();
  // Starts from the current shown_, so dismissing in the middle of presenting reverses from where
  // the sheet is.
  animation_->setStartValue(shown_);
  animation_->setEndValue(0.0);
  animation_->start();
  QAccessibleEvent event(this, QAccessible::DialogEnd);
  QAccessible::updateAccessibility(&event);
}

void ActionSheetView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor dim = toQColor(QZActionSheet::backdropColor());
  // The backdrop fades with shown_: an alpha of 0.4 at shown_ 0.5 is painted at 0.2.
  dim.setAlphaF(static_cast<float>(dim.alphaF() * shown_));
  painter.fillRect(rect(), dim);
}

void ActionSheetView::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The card and bottom button are children of total_, so their rectangles are shifted by total_'s
  // position before testing the click. The bottom button lies outside the card and is tested
  // separately.
  const bool onPanel = card_->geometry().translated(total_->pos()).contains(at) ||
                       (!buttons_.empty() && buttons_.back()->geometry().translated(total_->pos()).contains(at));
  if (!onPanel && !dismissing_) {
    auto keep = panel_;
    keep->tapOutsidePanel();
  }
  // Accepted so the click never reaches the widgets under the sheet.
  event->accept();
}

void ActionSheetView::keyPressEvent(QKeyEvent* event) {
  // Escape acts like a tap outside the panel; the panel decides whether to dismiss.
  if (event->key() == Qt::Key_Escape && !dismissing_) {
    auto keep = panel_;
    keep->tapOutsidePanel();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool ActionSheetView::eventFilter(QObject* watched, QEvent* event) {
  // The parent is the host passed to the constructor; the sheet keeps covering it after each
  // resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    layoutPieces();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quizdeck::qt
