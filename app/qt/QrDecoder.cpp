#include "QrDecoder.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

// Results give their text as UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

namespace quizdeck::qt {
namespace {

// Pictures larger than this on a side are scaled down first: ZXing's own
// downscaling handles the rest, and huge scans would only cost time.
constexpr int kMaxSide = 2000;

std::vector<std::string> decodeGrey(const QImage& grey) {
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryDownscale(true);
  ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                        static_cast<int>(grey.bytesPerLine()));
  std::vector<std::string> texts;
  for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
    if (result.isValid()) texts.push_back(result.text());
  }
  return texts;
}

}  // namespace

std::vector<std::string> decodeQrCodes(const QImage& image) {
  if (image.isNull()) return {};
  QImage picture = image;
  if (picture.width() > kMaxSide || picture.height() > kMaxSide)
    picture = picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // Transparent pictures (a code drawn on nothing) read as black on black
  // once the alpha is dropped: lay them on white first.
  if (picture.hasAlphaChannel()) {
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    picture = flat;
  }
  QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<std::string> texts = decodeGrey(grey);
  if (!texts.empty()) return texts;
  // A picture turned by an odd angle that the detector missed: turn it
  // back by steps, on white so the uncovered corners do not look like ink.
  const QImage flat = picture.convertToFormat(QImage::Format_RGB32);
  for (int angle : {45, 30, 60, 15, 75}) {
    QTransform turn;
    turn.rotate(angle);
    const QRect bounds = turn.mapRect(flat.rect());
    QImage canvas(bounds.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(-bounds.topLeft());
    painter.setTransform(turn, true);
    painter.drawImage(0, 0, flat);
    painter.end();
    texts = decodeGrey(canvas.convertToFormat(QImage::Format_Grayscale8));
    if (!texts.empty()) return texts;
  }
  return texts;
}

QrPictureResult decodeQrPicture(const QString& path) {
  QrPictureResult result;
  const QFileInfo info(path);
  if (!info.isFile()) {
    result.error = QStringLiteral("找不到图片文件");
    return result;
  }
  if (info.size() > kMaxQrPictureBytes) {
    result.error = QStringLiteral("图片太大");
    return result;
  }
  QImageReader reader(path);
  reader.setAutoTransform(true);
  // Refuse pictures that would need absurd amounts of memory once decoded.
  const QSize size = reader.size();
  if (qrPictureTooLarge(size)) {
    result.error = QStringLiteral("图片太大");
    return result;
  }
  const QImage image = reader.read();
  if (image.isNull()) {
    result.error = QStringLiteral("无法读取图片");
    return result;
  }
  result.texts = decodeQrCodes(image);
  return result;
}

}  // namespace quizdeck::qt
