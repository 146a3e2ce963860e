/*
 * Draws the personal page as a vertical list of MineRow buttons, one per model row, with a
 * half-footer gap after each section. The constructor builds the widgets once from the model's
 * section and row counts. Each model change runs redraw, which first refreshes the avatar through
 * showAvatar and then pushes the title, value and icon into every row. Section 0 shows the loaded
 * avatar or the placeholder, and the other sections show their theme icons. A click goes back to
 * the model as didSelectRow(section, row).
 */
#include "views/QZMineView.h"

#include <QAbstractButton>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKThemeManager.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {
namespace {

QColor qcolor(const std::optional<Color>& c, const QColor& fallback) {
  return c ? QColor::fromRgbF(c->r, c->g, c->b, c->a) : fallback;
}
// Only a file whose name contains "@2x" is marked as double resolution; any other image draws at
// its pixel size.
QPixmap pointPixmap(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  QPixmap pixmap(QString::fromStdString(path->string()));
  // The theme's images are drawn at twice the point size.
  if (!pixmap.isNull() && QString::fromStdString(path->filename().string()).contains("@2x")) pixmap.setDevicePixelRatio(2);
  return pixmap;
}
// The theme's point size is used as the pixel size; when there is no font, the fallback size is
// used.
QFont themeFont(const std::optional<Font>& font, int fallbackSize) {
  QFont f;
  f.setPixelSize(font ? static_cast<int>(font->pointSize) : fallbackSize);
  return f;
}

constexpr int kAvatarSide = 50;

}  // namespace

// One row of the grouped list.
class MineRow final : public QAbstractButton {
 public:
  // The user style takes rowHeight(0) and every other style rowHeight(1).
  MineRow(QZMineViewController::RowStyle style, QWidget* parent) : QAbstractButton(parent), style_(style) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(static_cast<int>(QZMineViewController::rowHeight(style == QZMineViewController::RowStyle::user ? 0 : 1)));
  }
  void set(const QString& title, const QString& value, const QPixmap& icon) {
    title_ = title;
    value_ = value;
    icon_ = icon;
    setText(title);
    // A row with an empty title is read out as "用户".
    setAccessibleName(title.isEmpty() ? QString::fromUtf8("用户") : title);
    setAccessibleDescription(value);
    update();
  }
  const QString& value() const { return value_; }

 protected:
  // Return and Enter click the row, in addition to the Space handling QAbstractButton already
  // provides.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), isDown() ? QColor(0xe6, 0xe6, 0xe6) : Qt::white);
    const QColor titleColor = qcolor(OAKThemeManager::colorForTextTitle(), QColor(0x33, 0x33, 0x33));
    const QColor detailColor = qcolor(OAKThemeManager::colorForTextDetail(), QColor(0x99, 0x99, 0x99));
    // A centred row draws only its title; it has no icon, value or disclosure mark.
    if (style_ == QZMineViewController::RowStyle::centred) {
      p.setFont(themeFont(OAKThemeManager::fontForTextTitle(), 16));
      p.setPen(titleColor);
      p.drawText(rect(), Qt::AlignCenter, title_);
    } else {
      // The user row draws a 50-point avatar clipped to rounded corners and no value or mark;
      // other rows draw a 24-point icon.
      const bool user = style_ == QZMineViewController::RowStyle::user;
      const int side = user ? kAvatarSide : 24;
      // The icon is centred vertically: in a 44-high row, a 24-point icon starts at y 10.
      const QRect iconRect(15, (height() - side) / 2, side, side);
      if (!icon_.isNull()) {
        if (user) {
          QPainterPath round;
          round.addRoundedRect(iconRect, QZMineViewController::kAvatarCornerRadius,
                               QZMineViewController::kAvatarCornerRadius);
          p.save();
          p.setClipPath(round);
          p.drawPixmap(iconRect, icon_);
          p.restore();
        } else {
          p.drawPixmap(iconRect, icon_);
        }
      }
      // QRect::right is left plus width minus one, so with a 24 icon (right 38) the text starts at
      // x 50.
      const int textLeft = iconRect.right() + 12;
      p.setFont(themeFont(OAKThemeManager::fontForTextTitle(), 16));
      p.setPen(titleColor);
      p.drawText(QRect(textLeft, 0, width() - textLeft - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
      if (!user) {
        p.setFont(themeFont(OAKThemeManager::fontForTextDetail(), 14));
        p.setPen(detailColor);
        // The value is right-aligned to end 34 points from the edge, just left of the disclosure
        // mark, which spans from width minus 24 to width minus 18.
        p.drawText(QRect(textLeft, 0, width() - textLeft - 34, height()), Qt::AlignVCenter | Qt::AlignRight, value_);
        // Disclosure mark.
        p.setPen(QPen(QColor(0xc7, 0xc7, 0xcc), 2));
        const int x = width() - 20, y = height() / 2;
        p.drawLine(x - 4, y - 6, x + 2, y);
        p.drawLine(x + 2, y, x - 4, y + 6);
      }
    }
    // A focus ring is drawn by hand, since the custom painting draws no focus indication
    // otherwise.
    if (hasFocus()) {
      p.setPen(QPen(QColor(0x2a, 0x82, 0xe4), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
  }

 private:
  QZMineViewController::RowStyle style_;
  QString title_;
  QString value_;
  QPixmap icon_;
};

QZMineView::QZMineView(std::shared_ptr<QZMineViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("mineScreen");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, qcolor(model_->backgroundColor(), QColor(0xf2, 0xf2, 0xf2)));
  setPalette(pal);

  placeholder_ = pointPixmap(OAKThemeManager::themeImage(QZMineViewController::kUserIcon));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 12, 0, 0);
  layout->setSpacing(0);
  // The rows are created once, and redraw indexes the model's titles and values by these widgets,
  // so the counts are read only here.
  for (std::size_t section = 0; section < model_->numberOfSections(); ++section) {
    std::vector<MineRow*> sectionRows;
    for (std::size_t row = 0; row < model_->numberOfRows(section); ++row) {
      auto* widget = new MineRow(QZMineViewController::rowStyle(section), this);
      widget->setObjectName(QString("mineRow%1_%2").arg(section).arg(row));
      connect(widget, &QAbstractButton::clicked, this, [this, section, row] { model_->didSelectRow(section, row); });
      if (row > 0) layout->addSpacing(1);
      layout->addWidget(widget);
      sectionRows.push_back(widget);
    }
    layout->addSpacing(static_cast<int>(QZMineViewController::kFooterHeight) / 2);
    // buttons_ holds the same widgets, cast up, for the public rows() accessor.
    buttons_.emplace_back(sectionRows.begin(), sectionRows.end());
    rows_.push_back(std::move(sectionRows));
  }
  layout->addStretch();
  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

QZMineView::~QZMineView() { model_->changed.disconnect(connection_); }

void QZMineView::redraw() {
  showAvatar();
  for (std::size_t section = 0; section < rows_.size(); ++section) {
    for (std::size_t row = 0; row < rows_[section].size(); ++row) {
      const std::string& title = model_->titles()[section][row];
      const std::string& value = model_->values()[section][row];
      // A failed or missing avatar falls back to the placeholder, so section 0 always gets a
      // pixmap, even if it is null.
      QPixmap icon = section == 0 ? (hasLoadedAvatar() ? avatar_ : placeholder_)
                                  : pointPixmap(model_->iconImage(section, row));
      rows_[section][row]->set(QString::fromStdString(title), QString::fromStdString(value), icon);
    }
  }
}

// The model keeps only avatars whose content it checked to be a PNG or JPEG
// of an avatar's size; they are decoded with that format's reader alone.
void QZMineView::showAvatar() {
  const QZMineViewController::Avatar* avatar = model_->avatar();
  const QString url = avatar ? QString::fromStdString(avatar->url) : QString();
  // The same URL as the one loaded keeps the current pixmap. No avatar gives an empty URL, which
  // returns early only when nothing was loaded before. A failed decode leaves loadedUrl_ empty, so
  // the next redraw tries the same bytes again.
  if (url == loadedUrl_) return;
  loadedUrl_.clear();
  avatar_ = QPixmap();
  if (!avatar) return;
  // Any header kind other than PNG is decoded with the JPG reader.
  const char* format = avatar->header.kind == support::ImageHeader::Kind::png ? "PNG" : "JPG";
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(avatar->bytes.data()),
                           static_cast<uint>(avatar->bytes.size()), format)) {
    log::debug("mine: avatar {} could not be decoded", avatar->url);
    return;
  }
  avatar_ = pixmap;
  loadedUrl_ = url;
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZMineViewController, QZMineView);

}  // namespace quizdeck::qt
