/*
 * Restarts the headless platform: pending loop work runs, only persisted preferences survive, and
 * the platform is reinstalled.
 */
#include "testing/HeadlessTest.h"

namespace quizdeck::testing {

void HeadlessTest::restart() {
  platform_.loop->runUntilIdle();
  auto& prefs = *platform_.preferences;
  const auto persisted = prefs.persisted();
  prefs.removeAll();
  for (const auto& [key, value] : persisted) prefs.setValue(key, value);
  platform_.install();
}

}  // namespace quizdeck::testing
