#pragma once
// Reads QR codes out of a picture with ZXing: camera frames, picture files
// chosen or dropped by the user. Thread-safe (no shared state).

#include <QImage>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

namespace quizdeck::qt {

// The texts of the QR codes found in `image` (UTF-8), in the order found;
// empty when there is none. Tries rotated and scaled-down versions of the
// picture, so a photo taken at an angle or a large scan still reads.
std::vector<std::string> decodeQrCodes(const QImage& image);

// The picture file at `path` decoded as above. Files larger than
// kMaxQrPictureBytes or not pictures give an error text instead.
struct QrPictureResult {
  std::vector<std::string> texts;
  QString error;  // empty on success (also when the picture holds no code)
};
inline constexpr qint64 kMaxQrPictureBytes = 32 * 1024 * 1024;
// The most pixels a QR picture may have (a 48-megapixel photo): checked from
// the file's header before it is decoded, and on pictures handed over whole.
inline constexpr qint64 kMaxQrPicturePixels = 48'000'000;
inline bool qrPictureTooLarge(const QSize& size) {
  return size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxQrPicturePixels;
}
QrPictureResult decodeQrPicture(const QString& path);

}  // namespace quizdeck::qt
