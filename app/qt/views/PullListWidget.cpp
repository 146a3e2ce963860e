#include "views/PullListWidget.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "uikit/OAKPullRefreshTableView.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {

// How far a pull must go below the rest position to refresh: the refresh
// control's 60 points plus its 16.875-point dead zone.
constexpr double kPullToRefresh = 76.875;

class PullListModel final : public QAbstractListModel {
 public:
  enum Role { RowRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole: return QString::fromStdString(row.accessibleText);
      case Qt::ToolTipRole: return QString::fromStdString(row.name);
      case Qt::SizeHintRole: return QSize(100, static_cast<int>(std::ceil(row.height)));
      case RowRole: return index.row();
      default: return {};
    }
  }
  void setRows(std::vector<PullListWidget::Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const std::vector<PullListWidget::Row>& rows() const { return rows_; }

 private:
  std::vector<PullListWidget::Row> rows_;
};

namespace {

// One row: the name (17 px, wrapped) at the top, the date below it on the
// left, the state on the right after its marker; a hairline under the row.
class RowDelegate final : public QStyledItemDelegate {
 public:
  explicit RowDelegate(PullListModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto& rows = model_.rows();
    if (index.row() >= static_cast<int>(rows.size())) return;
    const auto& row = rows[static_cast<std::size_t>(index.row())];
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool current = option.state & QStyle::State_HasFocus;
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillRect(r, hovered || current ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::white));

    QFont nameFont = option.font;
    nameFont.setPixelSize(17);
    painter->setFont(nameFont);
    painter->setPen(QColor(0x33, 0x33, 0x33));
    const QRect nameBox(r.left() + 10, r.top() + 10, r.width() - 20, r.height() - 50);
    painter->drawText(nameBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(row.name));

    QFont small = option.font;
    small.setPixelSize(13);
    painter->setFont(small);
    const QRect lineBox(r.left() + 10, r.bottom() - 34, r.width() - 20, 24);
    painter->setPen(QColor(0x8e, 0x8e, 0x93));
    painter->drawText(lineBox, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(row.date));

    QFont stateFont = option.font;
    stateFont.setPixelSize(14);
    painter->setFont(stateFont);
    const QString state = QString::fromStdString(row.state);
    const int stateWidth = QFontMetrics(stateFont).horizontalAdvance(state);
    painter->setPen(PullListWidget::qcolor(row.stateColor));
    painter->drawText(lineBox, Qt::AlignRight | Qt::AlignVCenter, state);
    // The marker: a small round dot before the state text.
    const int dot = 8;
    const QRectF marker(lineBox.right() - stateWidth - 6 - dot, lineBox.center().y() - dot / 2.0 + 1, dot, dot);
    painter->setPen(Qt::NoPen);
    painter->setBrush(PullListWidget::qcolor(row.markerColor));
    painter->drawEllipse(marker);

    painter->setPen(QColor(0xdd, 0xdd, 0xdd));
    painter->drawLine(r.left() + 10, r.bottom(), r.right(), r.bottom());
    if (current) {
      QPen focus(QColor(0x1a, 0x8a, 0x9a));
      focus.setWidth(2);
      painter->setPen(focus);
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(r.adjusted(1, 1, -1, -1));
    }
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant size = index.data(Qt::SizeHintRole);
    return size.isValid() ? size.toSize() : QStyledItemDelegate::sizeHint(option, index);
  }

 private:
  PullListModel& model_;
};

}  // namespace

QColor PullListWidget::qcolor(const Color& color) {
  return QColor::fromRgbF(static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                          static_cast<float>(color.a));
}

QColor PullListWidget::qcolor(const std::optional<Color>& color, const QColor& fallback) {
  return color ? qcolor(*color) : fallback;
}

PullListWidget::PullListWidget(OAKPullRefreshTableView& table, QWidget* parent) : QWidget(parent), table_(table) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  list_ = new QListView(this);
  list_->setObjectName("rows");
  list_->setFrameShape(QFrame::NoFrame);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setUniformItemSizes(false);
  list_->setMouseTracking(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_ = new PullListModel(this);
  list_->setModel(model_);
  list_->setItemDelegate(new RowDelegate(*model_, list_));
  layout->addWidget(list_, 1);
  // Under the last row once the owner has no more pages.
  end_ = new PlainLabel(this);
  end_->setObjectName("listEnd");
  end_->setAlignment(Qt::AlignCenter);
  end_->setFixedHeight(36);
  end_->hide();
  layout->addWidget(end_);
  // Refreshing shows at the top of the rows, loading at the bottom; the
  // line floats over the rows so that the list never changes size.
  status_ = new PlainLabel(list_->viewport());
  status_->setObjectName("listStatus");
  status_->setAlignment(Qt::AlignCenter);
  status_->setAutoFillBackground(true);
  status_->setAttribute(Qt::WA_TransparentForMouseEvents);
  status_->hide();
  hint_ = new PlainLabel(list_->viewport());
  hint_->setObjectName("listHint");
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hint_->hide();

  // A click or Enter/Space on a row is the tap; selection is not kept.
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (onTap && index.isValid()) onTap(static_cast<std::size_t>(index.row()));
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportOffset(); });
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  connection_ = table_.changed.connect([this] { tableChanged(); });
  tableChanged();
  // The table learns its rest position from the first offset it is told.
  reportOffset();
}

PullListWidget::~PullListWidget() { table_.changed.disconnect(connection_); }

void PullListWidget::setRows(std::vector<Row> rows) {
  const int position = list_->verticalScrollBar()->value();
  const int current = list_->currentIndex().row();
  model_->setRows(std::move(rows));
  list_->verticalScrollBar()->setValue(position);
  if (current >= 0 && current < model_->rowCount({})) list_->setCurrentIndex(model_->index(current));
  // A list that has the focus always has a current row: the keyboard (and
  // a screen reader, which reads the current row) is on a row, not nowhere.
  else if (list_->hasFocus() && model_->rowCount({}) > 0) list_->setCurrentIndex(model_->index(0));
  tableChanged();
}

const std::vector<PullListWidget::Row>& PullListWidget::rows() const { return model_->rows(); }

void PullListWidget::tableChanged() {
  const QColor tint = qcolor(table_.tintColor());
  hint_->setStyleSheet(QString("color: %1; font-size: 17px;").arg(tint.name()));
  const QString hint = QString::fromStdString(table_.hintText());
  hint_->setText(hint);
  hint_->setAccessibleName(hint);
  hint_->setVisible(!table_.hintHidden());
  layoutHint();
  QString status;
  bool atBottom = false;
  if (table_.isRefreshing()) {
    status = QString::fromUtf8("正在刷新…");
  } else if (pulling_ && pullDistance_ > 16.875) {
    status = pullDistance_ >= kPullToRefresh ? QString::fromUtf8("松开刷新") : QString::fromUtf8("下拉刷新");
  } else if (auto* more = table_.loadMoreControl(); more && more->state == 1) {
    status = QString::fromUtf8("正在加载…");
    atBottom = true;
  }
  status_->setStyleSheet(QString("color: %1; font-size: 13px;").arg(tint.name()));
  status_->setText(status);
  status_->setAccessibleName(status);
  auto* more = table_.loadMoreControl();
  const bool ended = more && more->isReachedEnd && model_->rowCount({}) > 0;
  const QString endText = QString::fromStdString(more ? more->reachedEndLabelText() : std::string("没有了"));
  end_->setStyleSheet(QString("color: %1; font-size: 15px;").arg(tint.name()));
  end_->setText(endText);
  end_->setAccessibleName(endText);
  end_->setVisible(ended);
  const QRect area = list_->viewport()->rect();
  status_->setGeometry(0, atBottom ? area.height() - 28 : 0, area.width(), 28);
  status_->setVisible(!status.isEmpty());
  if (!status.isEmpty()) status_->raise();
}

void PullListWidget::layoutHint() {
  // The hint spans the width less 10 points a side and the top 0.618 of the
  // height, as the kit's table places it.
  const QRect area = list_->viewport()->rect();
  hint_->setGeometry(10, 0, std::max(0, area.width() - 20), static_cast<int>(area.height() * 0.618));
}

void PullListWidget::reportOffset() {
  QScrollBar* bar = list_->verticalScrollBar();
  table_.setContentOffsetY(bar->value());
}

void PullListWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutHint();
}

void PullListWidget::reportSize() {
  // The rows are laid out in the full width (a scroll bar coming and going
  // must not re-lay them); the table's height is what is seen of the rows.
  if (onResize) onResize(width(), list_->viewport()->height());
}

void PullListWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F5 || (event->key() == Qt::Key_R && event->modifiers() & Qt::ControlModifier)) {
    table_.refresh();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PullListWidget::eventFilter(QObject* watched, QEvent* event) {
  QScrollBar* bar = list_->verticalScrollBar();
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const QModelIndex index = list_->currentIndex();
      if (index.isValid() && onTap) onTap(static_cast<std::size_t>(index.row()));
      return true;
    }
    if (key->key() == Qt::Key_F5 || (key->key() == Qt::Key_R && key->modifiers() & Qt::ControlModifier)) {
      table_.refresh();
      return true;
    }
    if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown || key->key() == Qt::Key_End) &&
        bar->value() == bar->maximum()) {
      // At the end already: asking for more is scrolling past the last row.
      const int last = model_->rowCount({}) - 1;
      if (list_->currentIndex().row() >= last) {
        table_.setContentOffsetY(bar->maximum() + 1);
        table_.setContentOffsetY(bar->value());
      }
    }
    return false;
  }
  if (watched != list_->viewport()) return false;
  switch (event->type()) {
    case QEvent::Resize:
      layoutHint();
      reportSize();
      return false;
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // Scrolling on past the last row asks for the next page.
      if (wheel->angleDelta().y() < 0 && bar->value() == bar->maximum()) {
        table_.setContentOffsetY(bar->maximum() + 1);
        table_.setContentOffsetY(bar->value());
      }
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && bar->value() == bar->minimum()) {
        pulling_ = true;
        pullStartY_ = static_cast<int>(mouse->position().y());
        pullDistance_ = 0;
        table_.beginDragging();
      }
      return false;
    }
    case QEvent::MouseMove: {
      if (!pulling_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      pullDistance_ = std::max(0.0, mouse->position().y() - pullStartY_);
      table_.setContentOffsetY(-pullDistance_);
      tableChanged();
      return pullDistance_ > 4;  // a pull, not a click
    }
    case QEvent::MouseButtonRelease: {
      if (!pulling_) return false;
      pulling_ = false;
      const bool pulled = pullDistance_ > 4;
      table_.endDragging();
      table_.setContentOffsetY(bar->value());
      pullDistance_ = 0;
      tableChanged();
      return pulled;  // a pull does not tap the row it started on
    }
    default: return false;
  }
}

}  // namespace quizdeck::qt
