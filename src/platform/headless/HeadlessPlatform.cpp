/*
 * Assembles one of each headless port, with the loop driven by the shared virtual clock. ports()
 * copies the shared pointers into a Platform value, so after install() the test and the installed
 * platform act on the same instances and can inspect them.
 */
#include "platform/headless/HeadlessPlatform.h"

namespace quizdeck::platform::headless {

HeadlessPlatform::HeadlessPlatform()
    : clock(std::make_shared<VirtualClock>()),
      loop(std::make_shared<ManualMainLoop>(clock)),
      worker(std::make_shared<HeadlessWorker>()),
      preferences(std::make_shared<MemoryPreferences>()),
      keychain(std::make_shared<MemoryKeychain>()),
      notifications(std::make_shared<NotificationCenter>()),
      paths(std::make_shared<TempPaths>()),
      device(std::make_shared<FixedDevice>()),
      presenter(std::make_shared<RecordingPresenter>()),
      textMetrics(std::make_shared<FixedTextMetrics>()),
      urlOpener(std::make_shared<RecordingUrlOpener>()),
      camera(std::make_shared<HeadlessCamera>()) {
  // Links the worker to the loop; install() is not called here.
  loop->attachWorker(worker);
}

Platform HeadlessPlatform::ports() const {
  Platform p;
  p.mainLoop = loop;
  p.worker = worker;
  p.clock = clock;
  p.preferences = preferences;
  p.keychain = keychain;
  p.notificationCenter = notifications;
  p.paths = paths;
  p.device = device;
  p.presenter = presenter;
  p.textMetrics = textMetrics;
  p.urlOpener = urlOpener;
  // These four stay null unless the test filled the fields before calling ports() or install().
  p.httpQueue = httpQueue;
  p.cookieJar = cookieJar;
  p.webViewFactory = webViewFactory;
  p.reachability = reachability;
  p.camera = camera;
  return p;
}

void HeadlessPlatform::install() { platform::install(ports()); }

}  // namespace quizdeck::platform::headless
