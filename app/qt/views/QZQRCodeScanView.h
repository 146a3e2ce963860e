#pragma once
// Draws the QR sign-up screen: the camera picture (when there is a camera)
// under the dimmed surround, the scan frame, the moving line and the hint,
// and under them the other ways in: a QR picture file (open dialog or
// dropped on the screen) or a code pasted into the text field. All of them
// feed the scanner's recognise(), the same handler the camera uses. A status
// line says what the screen waits for and reads the result.

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

#include "QrDecoder.h"

#include "screens/QZQRCodeScanViewController.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quizdeck::qt {

class ScanArea;

class QZQRCodeScanView final : public QWidget {
  Q_OBJECT
 public:
  explicit QZQRCodeScanView(std::shared_ptr<QZQRCodeScanViewController> model, QWidget* parent = nullptr);
  ~QZQRCodeScanView() override;

  // Reads the picture file on a worker thread and then feeds what it holds
  // to the scanner; false when a picture is being read already. A file that
  // cannot be read, or is too large, is shown as an error.
  bool openPicture(const QString& path);
  // The same for a picture handed over whole (dropped or pasted).
  bool openImage(const QImage& image);
  bool isReadingPicture() const { return readingPicture_; }
  // Feeds a typed or pasted code.
  bool submitText(const QString& text);

  QLabel* statusLabel() const { return status_; }
  QPushButton* pictureButton() const { return pictureButton_; }
  QLineEdit* codeField() const { return codeField_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void redraw();
  void choosePicture();
  bool feed(const std::vector<std::string>& texts);
  bool readOnWorker(std::function<QrPictureResult()> read);
  void pictureRead(const QrPictureResult& result);

  std::shared_ptr<QZQRCodeScanViewController> model_;
  ChangeSignal::Connection screenConnection_ = 0;
  ScanArea* area_;
  QLabel* status_;
  QPushButton* pictureButton_;
  QLineEdit* codeField_;
  QPushButton* submitButton_;
  bool readingPicture_ = false;
};

}  // namespace quizdeck::qt
