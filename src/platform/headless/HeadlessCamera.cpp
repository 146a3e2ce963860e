#include "platform/headless/HeadlessCamera.h"

namespace quizdeck::platform::headless {

void HeadlessCamera::start() {
  if (!present || running_ || authorization == CameraAuthorization::denied) return;
  running_ = true;
  ++startCount;
}

bool HeadlessCamera::feed(const std::vector<std::string>& texts) {
  if (!running_ || !handler_) return false;
  // The handler may replace itself or stop the camera while it runs.
  RecognisedHandler handler = handler_;
  handler(texts);
  return true;
}

}  // namespace quizdeck::platform::headless
