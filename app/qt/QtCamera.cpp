/*
 * Runs the default camera through a capture session whose video sink delivers frames to onFrame.
 * Each frame is emitted for preview. A decode of the frame, cropped to region_ (fractions of the
 * frame), runs on the global thread pool, one at a time and at most every 200 ms. The result is
 * posted to the main loop and reaches handler_ only if its generation still matches. generation_
 * changes on every start and stop, so results from an earlier run are dropped. self_ lets posted
 * tasks detect a destroyed camera.
 */
#include "QtCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>

#include "QrDecoder.h"
#include "platform/Platform.h"
#include "support/Log.h"

namespace quizdeck::qt {
namespace {

// How often a frame is read for codes; decoding a frame takes tens of
// milliseconds, the preview runs at the camera's own rate.
constexpr qint64 kDecodeIntervalMs = 200;

}  // namespace

// self_ holds a pointer to this camera; background tasks keep weak copies, and the destructor
// nulls it.
QtCamera::QtCamera() : self_(std::make_shared<QtCamera*>(this)) {}

QtCamera::~QtCamera() {
  stop();
  *self_ = nullptr;
}

bool QtCamera::hasCamera() const { return !QMediaDevices::videoInputs().isEmpty(); }

platform::CameraAuthorization QtCamera::authorizationStatus() const {
  // Reports denied only after a camera error recognised as a refusal; before that, and when never
  // started, it reports authorized.
  return denied_ ? platform::CameraAuthorization::denied : platform::CameraAuthorization::authorized;
}

void QtCamera::start() {
  if (running_ || !hasCamera()) return;
  // The session and sink are created once and reused; only the QCamera is recreated on each start.
  if (!session_) {
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setVideoSink(sink_.get());
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, &QtCamera::onFrame);
  }
  camera_ = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
  connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
    log::warn("camera: {} ({})", text.toStdString(), static_cast<int>(error));
    // Qt reports a device it may not open as a camera error; the user (or
    // the system) refused it.
    if (text.contains(QStringLiteral("ermission")) || text.contains(QStringLiteral("denied"))) denied_ = true;
    stop();
  });
  session_->setCamera(camera_.get());
  ++generation_;
  running_ = true;
  // A decode still in flight from an earlier run must not block this one; its result is dropped by
  // the generation check.
  decoding_ = false;
  sinceDecode_.invalidate();
  camera_->start();
  Q_EMIT runningChanged(true);
}

void QtCamera::stop() {
  // Bumped even when not running, so no outstanding decode result reaches the handler after
  // stop().
  ++generation_;
  if (!running_) return;
  running_ = false;
  if (camera_) {
    camera_->stop();
    if (session_) session_->setCamera(nullptr);
    // Deleted later because stop() can run inside the camera's own errorOccurred signal, where
    // deleting the sender at once would destroy it during emission.
    camera_.release()->deleteLater();
  }
  Q_EMIT runningChanged(false);
}

void QtCamera::onFrame(const QVideoFrame& frame) {
  if (!running_) return;
  QImage image = frame.toImage();
  if (image.isNull()) return;
  Q_EMIT frameReady(image);
  if (decoding_ || (sinceDecode_.isValid() && sinceDecode_.elapsed() < kDecodeIntervalMs)) return;
  decoding_ = true;
  sinceDecode_.start();
  // region_ {0.25, 0.25, 0.5, 0.5} on a 1280×720 frame gives QRect(320, 180, 640, 360). A region
  // with zero width or height is invalid and the whole frame is used; intersected() clips a region
  // that runs past the frame.
  const QRect area(static_cast<int>(region_.x * image.width()), static_cast<int>(region_.y * image.height()),
                   static_cast<int>(region_.width * image.width()), static_cast<int>(region_.height * image.height()));
  const QImage part = area.isValid() ? image.copy(area.intersected(image.rect())) : image;
  std::weak_ptr<QtCamera*> weak = self_;
  const quint64 generation = generation_;
  QThreadPool::globalInstance()->start([weak, generation, part] {
    std::vector<std::string> texts = decodeQrCodes(part);
    platform::mainLoop().post([weak, generation, texts = std::move(texts)] {
      auto self = weak.lock();
      if (self && *self) (*self)->onDecoded(generation, texts);
    });
  });
}

void QtCamera::onDecoded(quint64 generation, const std::vector<std::string>& texts) {
  // Cleared whatever the outcome, so the next frame may start a decode.
  decoding_ = false;
  if (generation != generation_ || !running_ || texts.empty() || !handler_) return;
  // The handler is copied before the call, so it can replace handler_ while it runs.
  RecognisedHandler handler = handler_;
  handler(texts);
}

}  // namespace quizdeck::qt
