#pragma once
// The fixture of every headless test: a fresh platform (virtual clock and
// loop, in-memory stores, temporary paths, recording presenter) installed
// before the test and dropped after it, with every shared instance reset.

#include <gtest/gtest.h>

#include "platform/headless/HeadlessPlatform.h"

namespace quizdeck::testing {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { platform_.install(); }
  void TearDown() override {
    platform_.loop->runUntilIdle();
    platform::uninstall();
  }

  platform::headless::HeadlessPlatform& platform() { return platform_; }
  platform::headless::ManualMainLoop& loop() { return *platform_.loop; }
  platform::headless::VirtualClock& clock() { return *platform_.clock; }
  platform::headless::MemoryPreferences& prefs() { return *platform_.preferences; }
  platform::headless::RecordingPresenter& presenter() { return *platform_.presenter; }

  // Simulates a restart of the application: every shared instance is
  // destroyed and rebuilt from what was stored (the preferences keep only
  // what was synchronized; the keychain and files stay).
  void restart();

 private:
  platform::headless::HeadlessPlatform platform_;
};

}  // namespace quizdeck::testing
