/*
 * Keeps the one installed Platform in a function-local static and hands out its ports by
 * reference, aborting with a message when a requested port is empty. install() and uninstall()
 * reset every shared instance before they replace the stored platform, so objects built on the
 * previous ports are destroyed first.
 */
#include "platform/Platform.h"

#include <cstdio>
#include <cstdlib>

#include "platform/SharedInstance.h"

namespace quizdeck::platform {
namespace {

// Function-local statics are built on first use, so the slot holds an empty Platform even when an
// accessor runs before any install().
Platform& slot() {
  static Platform platform;
  return platform;
}
bool& installed() {
  static bool value = false;
  return value;
}

// Shared by every port accessor below: returns the pointee, or prints the port's name to stderr
// and aborts when the shared_ptr is empty.
template <class T>
T& require(const std::shared_ptr<T>& port, const char* name) {
  if (!port) {
    std::fprintf(stderr, "quizdeck: the platform has no %s port installed\n", name);
    std::abort();
  }
  return *port;
}

}  // namespace

void install(Platform platform) {
  // Reset comes first, so shared instances that took their ports from the old platform go away
  // while the slot still holds those ports.
  resetSharedInstances();
  slot() = std::move(platform);
  installed() = true;
}

void uninstall() {
  resetSharedInstances();
  slot() = Platform{};
  installed() = false;
}

bool isInstalled() { return installed(); }
const Platform& current() { return slot(); }

MainLoop& mainLoop() { return require(slot().mainLoop, "main loop"); }
Worker& worker() { return require(slot().worker, "worker"); }
Clock& clock() { return require(slot().clock, "clock"); }
Preferences& preferences() { return require(slot().preferences, "preferences"); }
Keychain& keychain() { return require(slot().keychain, "keychain"); }
NotificationCenter& notificationCenter() {
  return require(slot().notificationCenter, "notification centre");
}
Paths& paths() { return require(slot().paths, "paths"); }
Device& device() { return require(slot().device, "device"); }
Presenter& presenter() { return require(slot().presenter, "presenter"); }
TextMetrics& textMetrics() { return require(slot().textMetrics, "text metrics"); }
UrlOpener& urlOpener() { return require(slot().urlOpener, "URL opener"); }
HttpQueue& httpQueue() { return require(slot().httpQueue, "HTTP queue"); }
CookieJar& cookieJar() { return require(slot().cookieJar, "cookie jar"); }
WebViewFactory& webViewFactory() { return require(slot().webViewFactory, "web view"); }
Reachability& reachability() { return require(slot().reachability, "reachability"); }
Camera& camera() { return require(slot().camera, "camera"); }

}  // namespace quizdeck::platform
