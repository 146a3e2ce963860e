/*
 * Runs the scan frame and its moving line, and shares the platform camera with other scan views.
 * startSearch starts the line timer and either the camera or, with no camera, a camera-less
 * scanning state. recognise stops the camera on the first code and passes its text to the owner's
 * handler, whose answer decides whether scheduleRescan resumes after kRescanDelay. invalidate
 * stops everything when the owner leaves, and setBounds pauses the camera until a delayed
 * relayout. cameraSetUp_ ensures that a view which never set the camera up never stops or rewires
 * it.
 */
#include "screens/TLScanView.h"

#include "platform/Platform.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

// Null when no platform is installed, so every caller tests it before use.
platform::Camera* installedCamera() {
  if (!platform::isInstalled()) return nullptr;
  return platform::current().camera.get();
}

}  // namespace

TLScanView::TLScanView(double width, double height) : width_(width), height_(height) { layout(); }

TLScanView::~TLScanView() {
  // Leave the shared camera off and deaf: this view will not hear it again.
  if (cameraSetUp_) {
    if (platform::Camera* camera = installedCamera()) {
      camera->stop();
      camera->setRecognisedHandler({});
    }
  }
}

void TLScanView::layout() {
  // Centres a square frame of kFrameSide in the view; the line starts at the frame's top edge,
  // heading down.
  cover_ = Rect{(width_ - kFrameSide) / 2, (height_ - kFrameSide) / 2, kFrameSide, kFrameSide};
  line_ = Rect{cover_.x, cover_.y, cover_.width, kLineHeight};
  downDirection_ = true;
}

void TLScanView::stepLine() {
  if (downDirection_) {
    // Moves one point per tick. Going down, the line turns once its bottom reaches the frame's
    // bottom; going up, it turns only after its bottom edge has risen to the frame's top.
    line_.y += 1;
    if (line_.bottom() >= cover_.bottom()) downDirection_ = false;
  } else {
    line_.y -= 1;
    if (line_.bottom() <= cover_.y) downDirection_ = true;
  }
  changed.emit();
}

void TLScanView::startSearch() {
  std::weak_ptr<TLScanView> weak = weak_from_this();
  // The repeating line timer is created once and kept across later calls, so a restart does not
  // add a second timer.
  if (!lineTimer_) {
    lineTimer_ = platform::mainLoop().scheduleTimer(kLineInterval, true, [weak] {
      if (auto self = weak.lock()) self->stepLine();
    });
  }
  // Drops any pending rescan, since scanning starts now.
  rescanTimer_.reset();
  stepLine();

  platform::Camera* camera = installedCamera();
  if (!camera || !camera->hasCamera()) {
    // No camera: the frame stays without a picture, and codes come from a
    // picture file or the keyboard.
    state_ = State::scanning;
    changed.emit();
    return;
  }
  // With access denied, cameraSetUp_ stays unchanged and the camera unstarted; the owner learns of
  // it through authorizationDenied_.
  if (camera->authorizationStatus() == platform::CameraAuthorization::denied) {
    state_ = State::denied;
    changed.emit();
    if (authorizationDenied_) authorizationDenied_();
    return;
  }
  cameraSetUp_ = true;
  state_ = State::scanning;
  startCamera();
  changed.emit();
}

void TLScanView::startCamera() {
  platform::Camera* camera = installedCamera();
  if (!camera || !camera->hasCamera() || !cameraSetUp_) return;
  std::weak_ptr<TLScanView> weak = weak_from_this();
  // The camera is shared: take its results again each time, another scan
  // view may have held it meanwhile.
  camera->setRecognisedHandler([weak](const std::vector<std::string>& texts) {
    if (auto self = weak.lock()) self->onCameraResult(texts);
  });
  // The region is the frame expressed as fractions of the view, taken from regionOfInterest.
  camera->setRegionOfInterest(platform::CameraRegion{regionOfInterest().x, regionOfInterest().y,
                                                     regionOfInterest().width, regionOfInterest().height});
  camera->start();
}

void TLScanView::onCameraResult(const std::vector<std::string>& texts) {
  if (!recognise(texts)) log::debug("scan: a code arrived while not scanning; ignored");
}

void TLScanView::invalidate() {
  lineTimer_.reset();
  rescanTimer_.reset();
  relayoutTimer_.reset();
  // Only scanning falls back to idle; stopped and denied are kept as they are.
  if (state_ == State::scanning) state_ = State::idle;
  if (cameraSetUp_) {
    if (platform::Camera* camera = installedCamera()) camera->stop();
  }
  changed.emit();
}

bool TLScanView::recognise(const std::vector<std::string>& texts) {
  if (state_ != State::scanning) return false;
  // The owner may drop this view from inside scanResult.
  std::shared_ptr<TLScanView> keep = weak_from_this().lock();
  if (cameraSetUp_) {
    if (platform::Camera* camera = installedCamera()) camera->stop();
  }
  state_ = State::stopped;
  changed.emit();
  // Only the first recognised text is passed on; an empty list gives an empty text. With no
  // handler set, the view rescans.
  const std::string text = texts.empty() ? std::string() : texts.front();
  const bool again = scanResult_ ? scanResult_(text) : true;
  // If the handler has already changed the state, for example through startSearch or invalidate,
  // no rescan is scheduled.
  if (again && state_ == State::stopped) scheduleRescan();
  return true;
}

void TLScanView::scheduleRescan() {
  std::weak_ptr<TLScanView> weak = weak_from_this();
  rescanTimer_ = platform::mainLoop().scheduleTimer(kRescanDelay, false, [weak] {
    auto self = weak.lock();
    // Resumes only if nothing restarted or invalidated the view in the meantime.
    if (!self || self->state_ != State::stopped) return;
    self->state_ = State::scanning;
    self->startCamera();
    self->changed.emit();
  });
}

void TLScanView::setBounds(double width, double height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (cameraSetUp_) {
    if (platform::Camera* camera = installedCamera()) camera->stop();
  }
  lineHidden_ = true;
  changed.emit();
  std::weak_ptr<TLScanView> weak = weak_from_this();
  // A new size replaces any pending relayout; the camera restarts only if the view is still
  // scanning when the relayout runs.
  relayoutTimer_ = platform::mainLoop().scheduleTimer(kRelayoutDelay, false, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->layout();
    self->lineHidden_ = false;
    if (self->state_ == State::scanning) self->startCamera();
    self->changed.emit();
  });
}

std::vector<TLScanView::Rect> TLScanView::dimmingRects() const {
  return {
      Rect{0, 0, width_, cover_.y},
      Rect{0, cover_.bottom(), width_, height_ - cover_.bottom()},
      Rect{0, cover_.y, cover_.x, cover_.height},
      Rect{cover_.right(), cover_.y, width_ - cover_.right(), cover_.height},
  };
}

TLScanView::Rect TLScanView::regionOfInterest() const {
  // A view of zero size gives the whole picture and avoids a division by zero. Example: a frame at
  // x 75 in a view 375 wide gives x 0.2.
  if (width_ <= 0 || height_ <= 0) return Rect{0, 0, 1, 1};
  return Rect{cover_.x / width_, cover_.y / height_, cover_.width / width_, cover_.height / height_};
}

TLScanView::Rect TLScanView::hintFrame() const {
  // The hint sits kHintGap below the frame and is one and a half font sizes high.
  const double hintHeight = kHintFontSize * 1.5;
  return Rect{cover_.x, cover_.bottom() + kHintGap, cover_.width, hintHeight};
}

std::string TLScanView::coverImagePath() const {
  // Empty when no platform or no resource paths are installed.
  if (!platform::isInstalled() || !platform::current().paths) return {};
  return (platform::paths().resourceDir() / kBundleName / kCoverImageName).string();
}

}  // namespace quizdeck
