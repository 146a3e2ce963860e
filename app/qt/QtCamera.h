#pragma once
// The camera port on Qt Multimedia: the system's default video input, whose
// frames are shown as the live preview (frameReady) and read for QR codes
// by ZXing on a pool thread, a few times a second, inside the region of
// interest. Recognised texts come back on the main thread while running.
//
// The desktop has no per-application camera permission: the status is
// authorised unless opening the device was refused (then denied). No camera
// (no video input at all) leaves start() doing nothing. Main thread only.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>

#include <memory>

#include "platform/Camera.h"

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace quizdeck::qt {

class QtCamera final : public QObject, public platform::Camera {
  Q_OBJECT
 public:
  QtCamera();
  ~QtCamera() override;

  bool hasCamera() const override;
  platform::CameraAuthorization authorizationStatus() const override;
  void setRecognisedHandler(RecognisedHandler handler) override { handler_ = std::move(handler); }
  void setRegionOfInterest(const platform::CameraRegion& region) override { region_ = region; }
  void start() override;
  void stop() override;
  bool isRunning() const override { return running_; }

 Q_SIGNALS:
  // The newest camera picture, for the preview (main thread).
  void frameReady(const QImage& frame);
  void runningChanged(bool running);

 private:
  void onFrame(const QVideoFrame& frame);
  void onDecoded(quint64 generation, const std::vector<std::string>& texts);

  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QVideoSink> sink_;
  RecognisedHandler handler_;
  platform::CameraRegion region_;
  bool running_ = false;
  bool denied_ = false;
  bool decoding_ = false;
  // Bumped by every start and stop: a decode begun before belongs to an
  // older session and is dropped.
  quint64 generation_ = 0;
  QElapsedTimer sinceDecode_;
  // Lets pool threads find out whether this camera still exists.
  std::shared_ptr<QtCamera*> self_;
};

}  // namespace quizdeck::qt
