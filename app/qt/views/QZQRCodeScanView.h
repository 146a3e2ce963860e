#pragma once
// Draws the QR sign-up screen: the camera picture (when there is a camera)
// under the dimmed surround, the scan frame, the moving line and the hint,
// and under them the other ways in: a QR picture file (open dialog or
// dropped on the screen) or a code pasted into the text field. All of them
// feed the scanner's recognise(), the same handler the camera uses. A status
// line says what the screen waits for and reads the result.

#include <QImage>
#include <QWidget>

#include <memory>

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

  // Reads the picture file and feeds what it holds to the scanner; false
  // when the scanner was busy or the file could not be read (shown).
  bool openPicture(const QString& path);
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

  std::shared_ptr<QZQRCodeScanViewController> model_;
  ChangeSignal::Connection screenConnection_ = 0;
  ScanArea* area_;
  QLabel* status_;
  QPushButton* pictureButton_;
  QLineEdit* codeField_;
  QPushButton* submitButton_;
};

}  // namespace quizdeck::qt
