#include "views/QZMineView.h"

#include <QAbstractButton>
#include <QDir>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "store/UserSession.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKThemeManager.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {
namespace {

QColor qcolor(const std::optional<Color>& c, const QColor& fallback) {
  return c ? QColor::fromRgbF(c->r, c->g, c->b, c->a) : fallback;
}
QPixmap pointPixmap(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  QPixmap pixmap(QString::fromStdString(path->string()));
  // The theme's images are drawn at twice the point size.
  if (!pixmap.isNull() && QString::fromStdString(path->filename().string()).contains("@2x")) pixmap.setDevicePixelRatio(2);
  return pixmap;
}
QFont themeFont(const std::optional<Font>& font, int fallbackSize) {
  QFont f;
  f.setPixelSize(font ? static_cast<int>(font->pointSize) : fallbackSize);
  return f;
}

// A photo larger than this is not an avatar: stop reading.
constexpr qint64 kMaxAvatarBytes = 4 * 1024 * 1024;
constexpr int kAvatarSide = 50;

}  // namespace

// One row of the grouped list.
class MineRow final : public QAbstractButton {
 public:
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
    setAccessibleName(title.isEmpty() ? QString::fromUtf8("用户") : title);
    setAccessibleDescription(value);
    update();
  }
  const QString& value() const { return value_; }

 protected:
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
    if (style_ == QZMineViewController::RowStyle::centred) {
      p.setFont(themeFont(OAKThemeManager::fontForTextTitle(), 16));
      p.setPen(titleColor);
      p.drawText(rect(), Qt::AlignCenter, title_);
    } else {
      const bool user = style_ == QZMineViewController::RowStyle::user;
      const int side = user ? kAvatarSide : 24;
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
      const int textLeft = iconRect.right() + 12;
      p.setFont(themeFont(OAKThemeManager::fontForTextTitle(), 16));
      p.setPen(titleColor);
      p.drawText(QRect(textLeft, 0, width() - textLeft - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
      if (!user) {
        p.setFont(themeFont(OAKThemeManager::fontForTextDetail(), 14));
        p.setPen(detailColor);
        p.drawText(QRect(textLeft, 0, width() - textLeft - 34, height()), Qt::AlignVCenter | Qt::AlignRight, value_);
        // Disclosure mark.
        p.setPen(QPen(QColor(0xc7, 0xc7, 0xcc), 2));
        const int x = width() - 20, y = height() / 2;
        p.drawLine(x - 4, y - 6, x + 2, y);
        p.drawLine(x + 2, y, x - 4, y + 6);
      }
    }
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
    : QWidget(parent), model_(std::move(model)), network_(new QNetworkAccessManager(this)) {
  setObjectName("mineScreen");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, qcolor(model_->backgroundColor(), QColor(0xf2, 0xf2, 0xf2)));
  setPalette(pal);

  // The avatar is cached in the signed-on user's image cache, which ends
  // with their session; without a session it is not kept on disk.
  if (UserSession* session = UserSession::current(); session && session->imageCacheDir()) {
    auto* cache = new QNetworkDiskCache(this);
    cache->setCacheDirectory(QString::fromStdString(session->imageCacheDir()->string()));
    cache->setMaximumCacheSize(20 * 1024 * 1024);
    network_->setCache(cache);
  }
  placeholder_ = pointPixmap(OAKThemeManager::themeImage(QZMineViewController::kUserIcon));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 12, 0, 0);
  layout->setSpacing(0);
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
    buttons_.emplace_back(sectionRows.begin(), sectionRows.end());
    rows_.push_back(std::move(sectionRows));
  }
  layout->addStretch();
  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

QZMineView::~QZMineView() { model_->changed.disconnect(connection_); }

void QZMineView::redraw() {
  for (std::size_t section = 0; section < rows_.size(); ++section) {
    for (std::size_t row = 0; row < rows_[section].size(); ++row) {
      const std::string& title = model_->titles()[section][row];
      const std::string& value = model_->values()[section][row];
      QPixmap icon = section == 0 ? (hasLoadedAvatar() ? avatar_ : placeholder_)
                                  : pointPixmap(model_->iconImage(section, row));
      rows_[section][row]->set(QString::fromStdString(title), QString::fromStdString(value), icon);
    }
  }
  loadAvatar(QString::fromStdString(model_->avatarUrl()));
}

void QZMineView::loadAvatar(const QString& url) {
  if (url.isEmpty() || url == requestedUrl_) return;
  requestedUrl_ = url;
  QNetworkRequest request{QUrl(url)};
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setTransferTimeout(30000);
  QNetworkReply* reply = network_->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxAvatarBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
    reply->deleteLater();
    if (url != requestedUrl_) return;  // a newer address was asked for meanwhile
    if (reply->error() != QNetworkReply::NoError) {
      log::debug("mine: avatar {} not loaded: {}", url.toStdString(), reply->errorString().toStdString());
      return;
    }
    QPixmap pixmap;
    if (!pixmap.loadFromData(reply->readAll())) {
      log::debug("mine: avatar {} is no picture", url.toStdString());
      return;
    }
    avatar_ = pixmap;
    loadedUrl_ = url;
    redraw();
  });
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZMineViewController, QZMineView);

}  // namespace quizdeck::qt
