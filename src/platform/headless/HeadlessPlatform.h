#pragma once
// A complete headless platform for tests: virtual clock and loop, in-memory
// preferences and keychain, temporary paths, a recording presenter, a camera
// fed by the test. Building one does not install it; install() does (and
// resets every shared instance).

#include <memory>

#include "platform/Platform.h"
#include "platform/headless/HeadlessCamera.h"
#include "platform/headless/HeadlessPorts.h"
#include "platform/headless/ManualMainLoop.h"
#include "platform/headless/MemoryStores.h"
#include "platform/headless/VirtualClock.h"

namespace quizdeck::platform::headless {

struct HeadlessPlatform {
  HeadlessPlatform();
  // Installs the ports as the current platform.
  void install();
  // The platform value with every port filled (HTTP and web ports empty).
  Platform ports() const;

  std::shared_ptr<VirtualClock> clock;
  std::shared_ptr<ManualMainLoop> loop;
  std::shared_ptr<HeadlessWorker> worker;
  std::shared_ptr<MemoryPreferences> preferences;
  std::shared_ptr<MemoryKeychain> keychain;
  std::shared_ptr<NotificationCenter> notifications;
  std::shared_ptr<TempPaths> paths;
  std::shared_ptr<FixedDevice> device;
  std::shared_ptr<RecordingPresenter> presenter;
  std::shared_ptr<FixedTextMetrics> textMetrics;
  std::shared_ptr<RecordingUrlOpener> urlOpener;
  std::shared_ptr<HeadlessCamera> camera;
  // Filled by tests that need them before install().
  std::shared_ptr<HttpQueue> httpQueue;
  std::shared_ptr<CookieJar> cookieJar;
  std::shared_ptr<WebViewFactory> webViewFactory;
  std::shared_ptr<Reachability> reachability;
};

}  // namespace quizdeck::platform::headless
