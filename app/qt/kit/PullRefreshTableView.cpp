/*
 * Shows the model's rows in a QListView and turns wheel, mouse, touch and F5 input into changes of
 * the model's content offset. TableRowsModel and RowDelegate read rows straight from the model.
 * Each model change runs redraw, which syncs the row count, restyles the spinners, footer and
 * hint, and calls placePieces. placePieces splits the offset into a gap above the rows, a scroll
 * inside the list and a gap below, then places the spinner and footer around the list. Input first
 * calls beginDrag, then dragTo on each move and endDrag on release, and settle animates the offset
 * back inside the model's insets.
 */
#include "kit/PullRefreshTableView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "kit/KitStyle.h"
#include "kit/SpinnerView.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {

namespace {

// The control height in whole pixels, used for every spinner and footer rectangle.
constexpr int kControlHeight = static_cast<int>(OAKRefreshControl::kHeight);
constexpr int kSettleMs = 250;
// A wheel drag ends once this long passes with no further wheel event.
constexpr int kWheelEndMs = 180;
// A custom role that exposes each row's key alongside the display roles.
constexpr int kRowKeyRole = Qt::UserRole + 1;

}  // namespace

// The model's rows as Qt's list sees them. The count is kept here so that it
// only moves between the begin and end of Qt's change notifications.
class TableRowsModel final : public QAbstractListModel {
 public:
  // Holds a reference to the table model, so the model must outlive this object. The owning view
  // keeps the model alive through its shared pointer.
  explicit TableRowsModel(const OAKPullRefreshTableView& table, QObject* parent)
      : QAbstractListModel(parent), table_(table) {}

  // The list is flat: any valid parent has no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }

  QVariant data(const QModelIndex& index, int role) const override {
    // Checks both the announced count and the model's actual rows, because the model's rows can
    // change before sync brings count_ up to date.
    if (!index.isValid() || index.row() >= count_ || static_cast<std::size_t>(index.row()) >= table_.rows().size())
      return {};
    const OAKTableRow& row = table_.rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole:
        return QString::fromStdString(row.title);
      case Qt::AccessibleTextRole:
      case Qt::ToolTipRole:
        return QString::fromStdString(row.accessibleText());
      case Qt::SizeHintRole:
        // Width 0 lets the delegate use the full option width; the row height is rounded to whole
        // pixels.
        return QSize(0, static_cast<int>(std::lround(row.height)));
      case kRowKeyRole:
        return QString::fromStdString(row.key);
      default:
        return {};
    }
  }

  // Brings Qt's list up to the model's rows.
  void sync() {
    // When every row shown so far was kept and new rows follow, they are inserted. Example: count_
    // 20, rowsKept 20, now 30 inserts rows 20 to 29. Any other case, including a shrink or an
    // equal count, resets the model.
    const int now = static_cast<int>(table_.rows().size());
    const auto kept = static_cast<int>(table_.rowsKept());
    if (kept == count_ && now > count_) {
      beginInsertRows({}, count_, now - 1);
      count_ = now;
      endInsertRows();
    } else {
      beginResetModel();
      count_ = now;
      endResetModel();
    }
  }

 private:
  const OAKPullRefreshTableView& table_;
  int count_ = 0;
};

namespace {

// A row: the title, the second line under it in grey, the value on the right.
class RowDelegate final : public QStyledItemDelegate {
 public:
  RowDelegate(const OAKPullRefreshTableView& table, QObject* parent) : QStyledItemDelegate(parent), table_(table) {}

  // Draws straight from the table model, so a row index past its current rows draws nothing.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto i = static_cast<std::size_t>(index.row());
    if (i >= table_.rows().size()) return;
    const OAKTableRow& row = table_.rows()[i];
    painter->save();
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected) painter->fillRect(r, QColor(230, 236, 240));
    painter->setPen(QColor(225, 225, 225));
    // The separator starts 15 pixels in from the left and runs along the row's bottom edge.
    painter->drawLine(r.left() + 15, r.bottom(), r.right(), r.bottom());
    QFont title = option.font;
    title.setPixelSize(16);
    QFont small = option.font;
    small.setPixelSize(13);
    const QRect inner = r.adjusted(15, 4, -15, -4);
    int detailWidth = 0;
    if (!row.detail.empty()) {
      painter->setFont(small);
      const QString detail = QString::fromStdString(row.detail);
      // The detail's width plus a 10-pixel gap is cut from the title's area, so an elided title
      // never runs under the value.
      detailWidth = QFontMetrics(small).horizontalAdvance(detail) + 10;
      painter->setPen(row.detailColor ? toQColor(*row.detailColor) : QColor(130, 130, 130));
      painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, detail);
    }
    const QRect text = inner.adjusted(0, 0, -detailWidth, 0);
    painter->setFont(title);
    painter->setPen(QColor(34, 34, 34));
    // With no subtitle, the title is centred vertically. Otherwise the text area is split into
    // halves: the title sits at the bottom of the upper half and the subtitle at the top of the
    // lower half.
    if (row.subtitle.empty()) {
      painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(title).elidedText(QString::fromStdString(row.title), Qt::ElideRight, text.width()));
    } else {
      const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
      const QRect bottom(text.left(), top.bottom(), text.width(), text.height() - top.height());
      painter->drawText(top, Qt::AlignLeft | Qt::AlignBottom,
                        QFontMetrics(title).elidedText(QString::fromStdString(row.title), Qt::ElideRight, text.width()));
      painter->setFont(small);
      painter->setPen(QColor(140, 140, 140));
      painter->drawText(bottom.adjusted(0, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        QString::fromStdString(row.subtitle));
    }
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(QColor(26, 154, 174), 2));
      painter->drawRect(r.adjusted(1, 1, -2, -2));
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant size = index.data(Qt::SizeHintRole);
    // Falls back to 44 pixels when the row gives no size.
    return QSize(option.rect.width(), size.isValid() ? size.toSize().height() : 44);
  }

 private:
  const OAKPullRefreshTableView& table_;
};

}  // namespace

PullRefreshTableView::PullRefreshTableView(std::shared_ptr<OAKPullRefreshTableView> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setFocusPolicy(Qt::StrongFocus);
  // The widget and the list viewport both accept touch, so touches arrive at the viewport filter
  // as touch events.
  setAttribute(Qt::WA_AcceptTouchEvents);

  refreshSpinner_ = new SpinnerView(this);
  refreshSpinner_->setAccessibleName("下拉刷新");

  list_ = new QListView(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Scroll bars stay hidden; placePieces sets their value from the model's offset.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setAutoFillBackground(false);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet("QListView { background: transparent; }");
  list_->setAccessibleName("列表");
  rows_ = new TableRowsModel(*model_, this);
  list_->setModel(rows_);
  list_->setItemDelegate(new RowDelegate(*model_, list_));
  list_->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
  // The viewport filter receives wheel, mouse and touch input. The list filter catches F5 before
  // the list, which holds the focus as the focus proxy, can use the key.
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  setFocusProxy(list_);

  footer_ = new QWidget(this);
  footerSpinner_ = new SpinnerView(footer_);
  footerSpinner_->setAccessibleName("正在加载");
  endLabel_ = new PlainLabel(footer_);
  endLabel_->setAlignment(Qt::AlignCenter);
  endLabel_->setFont(toQFont(Font{OAKLoadMoreControl::kEndFontSize}, OAKLoadMoreControl::kEndFontSize));
  footer_->hide();

  hint_ = new PlainLabel(this);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setFont(toQFont(Font{OAKPullRefreshTableView::kHintFontSize}, OAKPullRefreshTableView::kHintFontSize));
  // Presses pass through the hint to the list beneath it.
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hint_->hide();

  settle_ = new QVariantAnimation(this);
  settle_->setDuration(kSettleMs);
  settle_->setEasingCurve(QEasingCurve::OutCubic);
  // Each animation frame writes its value into the model's offset.
  connect(settle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
  // The insets may have changed while settling (a refresh finished quickly).
  connect(settle_, &QVariantAnimation::finished, this, [this] {
    if (!dragging_ && !wheelDragging_) settle();
  });

  wheelEnd_.setSingleShot(true);
  wheelEnd_.setInterval(kWheelEndMs);
  // Each wheel event restarts this timer, so the wheel drag ends 180 ms after the last one.
  connect(&wheelEnd_, &QTimer::timeout, this, [this] {
    wheelDragging_ = false;
    endDrag();
  });

  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // The list scrolled on its own (keys, wheel within the rows): that is the offset.
    if (applying_ || dragging_ || wheelDragging_) return;
    // While pulled above the top, the list's scroll value sits at 0; copying that 0 would cancel
    // the negative offset.
    if (model_->contentOffsetY() < 0 && value == 0) return;
    setOffset(value);
  });
  // Both a click and activation (Enter or a double click) select the row in the model.
  auto choose = [this](const QModelIndex& index) {
    if (index.isValid()) model_->selectRow(static_cast<std::size_t>(index.row()));
  };
  connect(list_, &QListView::clicked, this, choose);
  connect(list_, &QListView::activated, this, choose);

  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

PullRefreshTableView::~PullRefreshTableView() {
  model_->changed.disconnect(connection_);
}

// Example: content 1000 and height 600 give 400; content 300 gives 0.
double PullRefreshTableView::maxListScroll() const {
  return std::max(0.0, model_->contentHeight() - height());
}

void PullRefreshTableView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The model is told the new size before any offset is derived from it.
  model_->setSize(width(), height());
  if (!settled_ && height() > 0) {
    // First laid out, at rest: the controls take this as their rest position.
    settled_ = true;
    setOffset(model_->contentOffsetY());
  }
  placePieces();
}

void PullRefreshTableView::redraw() {
  syncRows();
  const Color tint = model_->tintColor();
  refreshSpinner_->setColor(toQColor(tint));
  footerSpinner_->setColor(toQColor(tint));
  const QString tintCss = cssColor(tint);
  hint_->setStyleSheet(QString("color: %1; background: transparent;").arg(tintCss));
  endLabel_->setStyleSheet(QString("color: %1;").arg(tintCss));
  hint_->setText(QString::fromStdString(model_->hintText()));
  hint_->setAccessibleName(hint_->text());
  hint_->setVisible(!model_->hintHidden());
  if (auto* more = model_->loadMoreControl()) {
    endLabel_->setText(QString::fromStdString(more->reachedEndLabelText()));
    endLabel_->setAccessibleName(endLabel_->text());
    endLabel_->setVisible(!more->reachedEndLabelHidden());
    footerSpinner_->setRotating(more->isAnimating());
    footerSpinner_->setVisible(more->isAnimating());
  }
  if (auto* control = model_->refreshControl()) {
    refreshSpinner_->setProgress(control->progress());
    refreshSpinner_->setRotating(control->isRotating);
  }
  placePieces();
  // Lets a model change made outside a drag, such as a finished refresh, bring the offset back
  // inside the insets. A running settle is not restarted.
  if (!dragging_ && !wheelDragging_ && settle_->state() != QAbstractAnimation::Running) settle();
}

void PullRefreshTableView::syncRows() {
  // Rows are synced only when the model's rows version has moved.
  if (shownRowsVersion_ == model_->rowsVersion()) return;
  shownRowsVersion_ = model_->rowsVersion();
  rows_->sync();
}

void PullRefreshTableView::placePieces() {
  const double y = model_->contentOffsetY();
  const double maxScroll = maxListScroll();
  // Example: height 600, content 1000, so maxScroll is 400. y = -60 gives a 60-pixel gap, scroll 0
  // and listTop 60. y = 450 gives scroll 400 and listTop -50. y = 200 gives listTop 0 and scroll
  // 200.
  const double gapTop = y < 0 ? -y : 0;
  const double listScroll = std::clamp(y, 0.0, maxScroll);
  const double gapBottom = y > maxScroll ? y - maxScroll : 0;
  const int listTop = static_cast<int>(std::lround(gapTop - gapBottom));
  list_->setGeometry(0, listTop, width(), height());
  // The flag makes the scroll bar handler ignore the value set here, so it is not fed back into
  // the model.
  applying_ = true;
  list_->verticalScrollBar()->setValue(static_cast<int>(std::lround(listScroll)));
  applying_ = false;

  // The spinner sits just above the list's top edge, so it moves down with the gap.
  refreshSpinner_->setGeometry(0, listTop - kControlHeight, width(), kControlHeight);
  const bool refreshing = model_->refreshControl() && model_->refreshControl()->isRotating;
  refreshSpinner_->setVisible(model_->refreshControl() && (gapTop > 0 || refreshing));

  if (auto* more = model_->loadMoreControl(); more && !more->isTop) {
    // Where the last row ends on screen. Continuing the example, y = 450 gives -50 + min(600, 600)
    // = 550. The footer shows only when that point is above the bottom edge.
    const double contentEnd = listTop + std::min(model_->contentHeight() - listScroll, static_cast<double>(height()));
    footer_->setGeometry(0, static_cast<int>(std::lround(contentEnd)), width(), kControlHeight);
    footerSpinner_->setGeometry(width() / 2 - 15, 15, 30, 30);
    endLabel_->setGeometry(0, 0, width(), kControlHeight);
    footer_->setVisible(contentEnd < height() && (more->isAnimating() || !more->reachedEndLabelHidden()));
  } else if (auto* top = model_->loadMoreControl()) {
    footer_->setGeometry(0, listTop - kControlHeight, width(), kControlHeight);
    footerSpinner_->setGeometry(width() / 2 - 15, 15, 30, 30);
    endLabel_->setGeometry(0, 0, width(), kControlHeight);
    footer_->setVisible(gapTop > 0 && (top->isAnimating() || !top->reachedEndLabelHidden()));
  }
  const int side = 10;
  // The hint spans the width less 10 pixels on each side, and its height is the model's share of
  // the widget height.
  hint_->setGeometry(side, 0, std::max(0, width() - 2 * side),
                     static_cast<int>(height() * OAKPullRefreshTableView::kHintHeightShare));
  // Kept above the list, which is restacked by nothing else here.
  hint_->raise();
}

void PullRefreshTableView::setOffset(double offsetY) {
  model_->setContentOffsetY(offsetY);
}

void PullRefreshTableView::beginDrag(double pointerY) {
  // The press that started a drag was not a choice of the row under it.
  list_->clearSelection();
  settle_->stop();
  dragging_ = true;
  pressPointerY_ = pointerY;
  pressOffsetY_ = model_->contentOffsetY();
  model_->beginDragging();
}

void PullRefreshTableView::dragTo(double pointerY) {
  // Example: pressed at y 300 with offset 0, and the pointer now at 380, gives offset -80, a pull
  // of 80 points.
  setOffset(pressOffsetY_ - (pointerY - pressPointerY_));
}

void PullRefreshTableView::endDrag() {
  model_->endDragging();
  settle();
}

void PullRefreshTableView::settle() {
  const double y = model_->contentOffsetY();
  const double low = model_->minContentOffsetY();
  // high is never below low, so clamp gets a valid range. Example: y -80 with low 0 animates -80
  // to 0. If low is -60 during a refresh, the list stops with 60 points still open.
  const double high = std::max(low, model_->maxContentOffsetY());
  const double target = std::clamp(y, low, high);
  // Differences under half a point are left alone, so settle does not restart endlessly.
  if (std::fabs(target - y) < 0.5) return;
  settle_->stop();
  settle_->setStartValue(y);
  settle_->setEndValue(target);
  settle_->start();
}

void PullRefreshTableView::pullToRefresh() {
  if (auto* control = model_->refreshControl()) {
    control->beginRefreshing();
    // Bring the spinner into view as a released pull leaves it.
    settle_->stop();
    settle_->setStartValue(model_->contentOffsetY());
    settle_->setEndValue(model_->minContentOffsetY());
    settle_->start();
  } else {
    // Without a refresh control, the model refreshes directly with no animation.
    model_->refresh();
  }
}

bool PullRefreshTableView::handleWheel(QWheelEvent* event) {
  double delta = event->pixelDelta().y();
  // Without pixel deltas, one notch (120 angle units) counts as 40 points.
  if (delta == 0) delta = event->angleDelta().y() / 120.0 * 40.0;
  if (delta == 0) return false;
  const double y = model_->contentOffsetY();
  const double maxScroll = maxListScroll();
  const bool pullDown = delta > 0 && y <= 0 && model_->refreshControl();
  const bool pushUp = delta < 0 && y >= maxScroll && model_->loadMoreControl() && !model_->loadMoreControl()->isTop;
  // The view takes the wheel only for a pull down at the top with a refresh control, a push up at
  // the bottom with a bottom load-more control, or an ongoing wheel drag. Otherwise the list
  // scrolls itself.
  if (!wheelDragging_ && !pullDown && !pushUp) return false;
  if (!wheelDragging_) {
    settle_->stop();
    wheelDragging_ = true;
    model_->beginDragging();
  }
  // Example: y 0 and one notch up (delta 40) give offset -40.
  setOffset(y - delta);
  wheelEnd_.start();
  return true;
}

bool PullRefreshTableView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
      pullToRefresh();
      return true;
    }
    return false;
  }
  if (watched != list_->viewport()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel:
      return handleWheel(static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressed_ = true;
      pressPointerY_ = mouse->globalPosition().y();
      pressOffsetY_ = model_->contentOffsetY();
      // The press is not consumed, so a plain click still reaches the list and selects a row.
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) return false;
      const double pointerY = mouse->globalPosition().y();
      if (!dragging_) {
        // Moves under the drag threshold are consumed, so the list does not act on them.
        if (std::fabs(pointerY - pressPointerY_) < QApplication::startDragDistance()) return true;
        const double from = pressPointerY_;
        beginDrag(from);
      }
      dragTo(pointerY);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      pressed_ = false;
      // A release without a drag passes on to the list, completing the click.
      if (!dragging_) return false;
      dragging_ = false;
      endDrag();
      return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      auto* touch = static_cast<QTouchEvent*>(event);
      if (touch->points().isEmpty()) return true;
      // Only the first touch point is followed.
      const auto& point = touch->points().first();
      const double pointerY = point.globalPosition().y();
      if (event->type() == QEvent::TouchBegin) {
        pressed_ = true;
        pressPointerY_ = pointerY;
        pressOffsetY_ = model_->contentOffsetY();
      } else if (event->type() == QEvent::TouchUpdate) {
        if (!dragging_ && std::fabs(pointerY - pressPointerY_) >= QApplication::startDragDistance()) {
          const double from = pressPointerY_;
          beginDrag(from);
        }
        if (dragging_) dragTo(pointerY);
      } else {
        pressed_ = false;
        if (dragging_) {
          dragging_ = false;
          endDrag();
        } else {
          // A tap chooses the row under the finger.
          const QModelIndex index = list_->indexAt(list_->viewport()->mapFromGlobal(point.globalPosition()).toPoint());
          if (index.isValid()) {
            list_->setCurrentIndex(index);
            model_->selectRow(static_cast<std::size_t>(index.row()));
          }
        }
      }
      // Touch events are accepted so Qt keeps sending the updates and the end of this touch.
      event->accept();
      return true;
    }
    default:
      return false;
  }
}

void PullRefreshTableView::keyPressEvent(QKeyEvent* event) {
  // Reached when this widget itself gets the key rather than the list.
  if (event->key() == Qt::Key_F5) {
    pullToRefresh();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace quizdeck::qt
