#pragma once
// The camera with QR-code recognition: whether the device has one, whether
// the user lets the app use it, starting and stopping capture, and the texts
// of the QR codes it recognises.
//
// One camera per platform; the screen that scans owns it while it is shown
// (it sets the handler when it starts and stops capture when it goes away).
// Every operation, and the handler, run on the main thread: implementations
// that decode on another thread post the result through MainLoop::post.
// Implementations: Qt Multimedia with ZXing decoding (app/qt) and a camera
// that tests feed by hand (headless/HeadlessCamera).

#include <functional>
#include <string>
#include <vector>

namespace quizdeck::platform {

enum class CameraAuthorization {
  notDetermined,  // the user has not been asked; starting asks them
  restricted,     // a device policy forbids it
  denied,         // the user refused
  authorized,
};

// A part of the camera picture, as fractions (0 to 1) of its width and
// height, measured from the top left corner.
struct CameraRegion {
  double x = 0;
  double y = 0;
  double width = 1;
  double height = 1;

  friend bool operator==(const CameraRegion&, const CameraRegion&) = default;
};

class Camera {
 public:
  // The texts of the codes found in one picture, in the order found; never
  // empty when called by a camera (an empty list reports "nothing").
  using RecognisedHandler = std::function<void(const std::vector<std::string>& texts)>;

  Camera() = default;
  Camera(const Camera&) = delete;
  Camera& operator=(const Camera&) = delete;
  virtual ~Camera() = default;

  // false: no camera at all; start() then does nothing.
  virtual bool hasCamera() const = 0;
  virtual CameraAuthorization authorizationStatus() const = 0;

  // Who hears the recognised codes (replaces the previous handler; empty:
  // nobody). Recognition runs only while the camera is running, and only
  // inside the region of interest.
  virtual void setRecognisedHandler(RecognisedHandler handler) = 0;
  virtual void setRegionOfInterest(const CameraRegion& region) = 0;

  // Starts capture and recognition (asking the user first when the status is
  // not determined). Does nothing without a camera or when already running.
  // A camera that fails to start stays stopped (isRunning() false) and logs why.
  virtual void start() = 0;
  // Stops capture; no handler call comes after it returns. Repeatable.
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
};

}  // namespace quizdeck::platform
