#pragma once
// Reads QR codes out of a picture with ZXing: camera frames, picture files
// chosen or dropped by the user. Thread-safe (no shared state).

#include <QImage>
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
QrPictureResult decodeQrPicture(const QString& path);

}  // namespace quizdeck::qt
