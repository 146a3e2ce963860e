/*
 * Sets the title and fixed texts, and reads the version line once from the platform's device at
 * construction.
 */
#include "screens/QZAboutViewController.h"

#include "platform/Platform.h"

namespace quizdeck {

QZAboutViewController::QZAboutViewController() : appName_(kAppName), introduction_(kIntroduction) {
  setTitle(kTitle);
  const platform::Device& device = platform::device();
  versionText_ = "版本 " + device.shortVersionString() + " (" + device.bundleVersion() + ")";
}

}  // namespace quizdeck
