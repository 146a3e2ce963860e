#pragma once
// The installed platform: the one set of ports through which the core reaches
// the operating system. The composition root (the Qt shell, a command-line
// program, or a test fixture) builds one and installs it before any shared
// instance is created; shared instances take their ports from here.
//
// install() first resets every shared instance (see SharedInstance.h), so a
// test that installs a fresh headless platform starts from a clean process
// state. Ports a program does not need may stay empty; asking for an empty
// port is a programming error and aborts with a message.

#include <memory>

#include "platform/Camera.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Keychain.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/Presenter.h"
#include "platform/TextMetrics.h"
#include "platform/UrlOpener.h"

namespace quizdeck::platform {

class HttpQueue;        // platform/HttpQueue.h
class CookieJar;        // platform/CookieJar.h
class WebViewFactory;   // platform/WebView.h
class Reachability;     // platform/Reachability.h

struct Platform {
  std::shared_ptr<MainLoop> mainLoop;
  std::shared_ptr<Worker> worker;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<Keychain> keychain;
  std::shared_ptr<NotificationCenter> notificationCenter;
  std::shared_ptr<Paths> paths;
  std::shared_ptr<Device> device;
  std::shared_ptr<Presenter> presenter;
  std::shared_ptr<TextMetrics> textMetrics;
  std::shared_ptr<UrlOpener> urlOpener;
  std::shared_ptr<HttpQueue> httpQueue;
  std::shared_ptr<CookieJar> cookieJar;
  std::shared_ptr<WebViewFactory> webViewFactory;
  std::shared_ptr<Reachability> reachability;
  std::shared_ptr<Camera> camera;
};

// Resets the shared instances, then makes `platform` the current one.
void install(Platform platform);
// Resets the shared instances and drops the current platform.
void uninstall();
bool isInstalled();
const Platform& current();

MainLoop& mainLoop();
Worker& worker();
Clock& clock();
Preferences& preferences();
Keychain& keychain();
NotificationCenter& notificationCenter();
Paths& paths();
Device& device();
Presenter& presenter();
TextMetrics& textMetrics();
UrlOpener& urlOpener();
HttpQueue& httpQueue();
CookieJar& cookieJar();
WebViewFactory& webViewFactory();
Reachability& reachability();
Camera& camera();

}  // namespace quizdeck::platform
