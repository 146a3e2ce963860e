#pragma once
// A camera that tests drive: they set whether there is one and what the user
// allowed, and feed the texts a real camera would recognise. Fed texts reach
// the handler only while the camera is running, as with a real one.

#include <string>
#include <vector>

#include "platform/Camera.h"

namespace quizdeck::platform::headless {

class HeadlessCamera final : public Camera {
 public:
  bool hasCamera() const override { return present; }
  CameraAuthorization authorizationStatus() const override { return authorization; }
  void setRecognisedHandler(RecognisedHandler handler) override { handler_ = std::move(handler); }
  void setRegionOfInterest(const CameraRegion& region) override { regionOfInterest = region; }
  void start() override;
  void stop() override { running_ = false; }
  bool isRunning() const override { return running_; }

  // Delivers `texts` as one recognised picture; false (nothing delivered)
  // when the camera is not running or nobody listens.
  bool feed(const std::vector<std::string>& texts);
  bool feed(const std::string& text) { return feed(std::vector<std::string>{text}); }

  bool present = true;
  CameraAuthorization authorization = CameraAuthorization::authorized;
  CameraRegion regionOfInterest;
  int startCount = 0;  // how often capture actually started

 private:
  RecognisedHandler handler_;
  bool running_ = false;
};

}  // namespace quizdeck::platform::headless
