/*
 * Signs the user up from a QR code. ScanArea paints the scan model's state over the camera frames;
 * below it are a status line, a text field with a submit button, and a picture button, and the
 * screen also accepts dropped files, images and text. Every route ends in feed, which hands the
 * decoded texts to the scan view's recognise. Pictures are decoded on the thread pool through
 * readOnWorker, one at a time and never while a sign-up is running; the readingPicture_ flag is
 * shared with redraw so the picture button stays disabled during a read. Model changes run redraw.
 */
#include "views/QZQRCodeScanView.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "QrDecoder.h"
#include "QtCamera.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "views/ViewRegistry.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {
namespace {

QColor qcolor(const Color& c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }
QRectF qrect(const TLScanView::Rect& r) { return QRectF(r.x, r.y, r.width, r.height); }

constexpr const char* kBusyText = "正在报名，请稍候";
constexpr const char* kReadingText = "正在读取图片…";

}  // namespace

// The scanner's picture: camera preview, dimming, frame, line and hint, in
// the scanner's own points (one point, one pixel).
class ScanArea final : public QWidget {
 public:
  explicit ScanArea(std::shared_ptr<TLScanView> scan, QWidget* parent) : QWidget(parent), scan_(std::move(scan)) {
    setObjectName("scanArea");
    setMinimumSize(340, 420);
    setAccessibleName(QString::fromUtf8("扫描框"));
    setAccessibleDescription(QString::fromUtf8(TLScanView::kHintText));
    cover_ = QPixmap(QString::fromStdString(scan_->coverImagePath()));
    connection_ = scan_->changed.connect([this] { update(); });
    // The preview exists only when the platform camera is a QtCamera; otherwise only the
    // background and the overlays are drawn.
    if (auto* camera = dynamic_cast<QtCamera*>(platform::current().camera.get())) {
      QObject::connect(camera, &QtCamera::frameReady, this, [this](const QImage& frame) {
        frame_ = frame;
        update();
      });
      QObject::connect(camera, &QtCamera::runningChanged, this, [this](bool running) {
        // When the camera stops, the last frame is dropped so that no frozen picture stays on
        // screen.
        if (!running) frame_ = QImage();
        update();
      });
    }
  }
  ~ScanArea() override { scan_->changed.disconnect(connection_); }

 protected:
  // The model computes its frames in this widget's pixels, so every resize is reported to it.
  void resizeEvent(QResizeEvent*) override { scan_->setBounds(width(), height()); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), qcolor(TLScanView::kBackgroundColor));
    if (!frame_.isNull()) {
      // Aspect fill: cover the view, cut what sticks out.
      const QSizeF fill = QSizeF(frame_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatioByExpanding);
      const QRectF target((width() - fill.width()) / 2, (height() - fill.height()) / 2, fill.width(), fill.height());
      p.drawImage(target, frame_);
    }
    if (scan_->showsDimming()) {
      for (const auto& r : scan_->dimmingRects()) p.fillRect(qrect(r), qcolor(TLScanView::kDimmingColor));
    }
    const QRectF frame = qrect(scan_->coverFrame());
    // The cover image is stretched to the cover frame; without one, a white 2-pixel rectangle
    // marks the frame.
    if (!cover_.isNull()) {
      p.drawPixmap(frame, cover_, QRectF(cover_.rect()));
    } else {
      p.setPen(QPen(Qt::white, 2));
      p.drawRect(frame);
    }
    // The line is drawn only while it is not hidden and its timer is running.
    if (!scan_->isLineHidden() && scan_->isLineTimerRunning()) {
      p.fillRect(qrect(scan_->lineFrame()), qcolor(TLScanView::kLineColor));
    }
    QFont font = p.font();
    font.setPixelSize(static_cast<int>(TLScanView::kHintFontSize));
    p.setFont(font);
    p.setPen(Qt::white);
    const QRectF hint = qrect(scan_->hintFrame());
    // The hint spans the whole width and takes only the y and height of the hint frame.
    p.drawText(QRectF(0, hint.y(), width(), hint.height()), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromUtf8(TLScanView::kHintText));
  }

 private:
  std::shared_ptr<TLScanView> scan_;
  ChangeSignal::Connection connection_ = 0;
  QPixmap cover_;
  QImage frame_;
};

QZQRCodeScanView::QZQRCodeScanView(std::shared_ptr<QZQRCodeScanViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName("qrCodeScanScreen");
  setAcceptDrops(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, qcolor(TLScanView::kBackgroundColor));
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(6);
  area_ = new ScanArea(model_->scanView(), this);
  layout->addWidget(area_, 1);

  status_ = new PlainLabel(this);
  status_->setObjectName("scanStatus");
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  status_->setTextFormat(Qt::PlainText);  // server messages are text, never markup
  status_->setStyleSheet("color: white; font-size: 15px;");
  layout->addWidget(status_);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 0, 12, 0);
  codeField_ = new QLineEdit(this);
  codeField_->setObjectName("qrCodeText");
  codeField_->setPlaceholderText(QString::fromUtf8("或粘贴二维码内容"));
  codeField_->setAccessibleName(QString::fromUtf8("二维码内容"));
  submitButton_ = new QPushButton(QString::fromUtf8("报名"), this);
  submitButton_->setObjectName("qrCodeSubmit");
  submitButton_->setAccessibleName(QString::fromUtf8("用二维码内容报名"));
  row->addWidget(codeField_, 1);
  row->addWidget(submitButton_);
  layout->addLayout(row);

  pictureButton_ = new QPushButton(QString::fromUtf8("选择二维码图片…"), this);
  pictureButton_->setObjectName("qrPictureButton");
  pictureButton_->setAccessibleName(QString::fromUtf8("选择二维码图片"));
  pictureButton_->setAccessibleDescription(QString::fromUtf8("也可以把二维码图片拖到这里"));
  auto* pictureRow = new QHBoxLayout;
  pictureRow->setContentsMargins(12, 0, 12, 0);
  pictureRow->addWidget(pictureButton_);
  layout->addLayout(pictureRow);

  connect(pictureButton_, &QPushButton::clicked, this, &QZQRCodeScanView::choosePicture);
  // The button and the Return key both go through submitText, so trimming and clearing behave the
  // same either way.
  connect(submitButton_, &QPushButton::clicked, this, [this] { submitText(codeField_->text()); });
  connect(codeField_, &QLineEdit::returnPressed, this, [this] { submitText(codeField_->text()); });

  screenConnection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

QZQRCodeScanView::~QZQRCodeScanView() { model_->changed.disconnect(screenConnection_); }

void QZQRCodeScanView::redraw() {
  const QString text = QString::fromStdString(model_->statusText());
  // Assistive tools are notified only when the text really changes, so repeated model changes do
  // not repeat the announcement.
  if (status_->text() != text) {
    status_->setText(text);
    status_->setAccessibleName(text);
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  const bool busy = model_->isSigningUp();
  submitButton_->setEnabled(!busy);
  // The picture button also stays off while a picture is being decoded, not only during a sign-up.
  pictureButton_->setEnabled(!busy && !readingPicture_);
}

bool QZQRCodeScanView::feed(const std::vector<std::string>& texts) {
  // Returns whether the scan view took the texts; when it refuses, the busy text is shown in its
  // place.
  if (model_->scanView()->recognise(texts)) return true;
  status_->setText(QString::fromUtf8(kBusyText));
  return false;
}

bool QZQRCodeScanView::openPicture(const QString& path) {
  log::debug("scan: reading {}", path.toStdString());
  return readOnWorker([path] { return decodeQrPicture(path); });
}

bool QZQRCodeScanView::openImage(const QImage& image) {
  return readOnWorker([image] {
    QrPictureResult result;
    // The size check runs on the worker together with the decoding; an image that is too large
    // gives an error and no texts.
    if (qrPictureTooLarge(image.size())) {
      result.error = QStringLiteral("图片太大");
    } else {
      result.texts = decodeQrCodes(image);
    }
    return result;
  });
}

// Decoding a large photo takes long enough to freeze the window: it runs on
// the thread pool, and the result comes back to this view (if it still
// exists) on the main thread.
bool QZQRCodeScanView::readOnWorker(std::function<QrPictureResult()> read) {
  // Only one read runs at a time, and none runs during a sign-up; a refused request shows the busy
  // text and returns false.
  if (readingPicture_ || model_->isSigningUp()) {
    status_->setText(QString::fromUtf8(kBusyText));
    return false;
  }
  readingPicture_ = true;
  status_->setText(QString::fromUtf8(kReadingText));
  pictureButton_->setEnabled(false);
  QPointer<QZQRCodeScanView> guard(this);
  QThreadPool::globalInstance()->start([guard, read = std::move(read)] {
    QrPictureResult result = read();
    // The result is posted to qApp's thread, the main thread, and the guard is checked there
    // before it is delivered.
    QMetaObject::invokeMethod(qApp, [guard, result = std::move(result)] {
      if (guard) guard->pictureRead(result);
    }, Qt::QueuedConnection);
  });
  return true;
}

void QZQRCodeScanView::pictureRead(const QrPictureResult& result) {
  // The flag is cleared before redraw, so redraw can enable the picture button again.
  readingPicture_ = false;
  redraw();
  // A decoding error goes both into the status line and to the platform's error presenter.
  if (!result.error.isEmpty()) {
    status_->setText(result.error);
    platform::presenter().showError(result.error.toStdString());
    return;
  }
  log::debug("scan: {} code(s) in the picture", result.texts.size());
  // A picture without a code reads as an empty text: "错误的二维码".
  feed(result.texts);
}

bool QZQRCodeScanView::submitText(const QString& text) {
  const QString code = text.trimmed();
  if (code.isEmpty()) return false;
  // The field is cleared only when the code is taken, so rejected text stays in place to be
  // edited.
  const bool taken = feed({code.toStdString()});
  if (taken) codeField_->clear();
  return taken;
}

void QZQRCodeScanView::choosePicture() {
  const QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  // The dialog opens in the pictures folder; cancelling it returns an empty path, which is
  // ignored.
  const QString path = QFileDialog::getOpenFileName(this, QString::fromUtf8("选择二维码图片"), start,
                                                    QString::fromUtf8("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
  if (!path.isEmpty()) openPicture(path);
}

void QZQRCodeScanView::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  // Accepts a drag only when it carries URLs, an image or text, which are the three kinds
  // dropEvent handles.
  if (mime->hasUrls() || mime->hasImage() || mime->hasText()) event->acceptProposedAction();
}

void QZQRCodeScanView::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasUrls()) {
    // The first local file wins. A drop with only non-local URLs falls through to the image and
    // text checks.
    for (const QUrl& url : mime->urls()) {
      if (url.isLocalFile()) {
        openPicture(url.toLocalFile());
        event->acceptProposedAction();
        return;
      }
    }
  }
  if (mime->hasImage()) {
    openImage(qvariant_cast<QImage>(mime->imageData()));
    event->acceptProposedAction();
    return;
  }
  if (mime->hasText()) {
    submitText(mime->text());
    event->acceptProposedAction();
  }
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZQRCodeScanViewController, QZQRCodeScanView);

}  // namespace quizdeck::qt
