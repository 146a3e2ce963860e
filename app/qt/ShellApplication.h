#pragma once
// The desktop shell's start: reads the command line, installs the desktop
// platform (Qt main loop, presenter, web views and their owner, cookie
// bridge, reachability; libcurl request queue; plist preferences and keychain
// under the data root), builds AppDelegate (the application's composition
// root, which names the screens and services), shows the window that draws
// it, and forwards quizdeck: addresses to a running instance of the same data
// root (or takes them itself). Main thread only; one per process.

#include <QObject>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ServerConfig.h"
#include "platform/ApplicationLifecycle.h"

class QLocalServer;
class QWebEngineProfile;

namespace quizdeck {
class AppDelegate;
namespace platform {
class CookieJar;
}
}  // namespace quizdeck

namespace quizdeck::qt {

class CookieBridge;
class QtMainLoop;
class QtLifecycleMonitor;
class QtPresenter;
class QtReachability;
class ShellWindow;
class WebViewOwner;

struct ShellOptions {
  std::optional<std::filesystem::path> home;  // --home DIR (else $QUIZDECK_HOME)
  ServerConfig servers;                       // --config FILE, then --server URL (ServerConfig::load)
  std::vector<std::string> urls;              // quizdeck:// addresses handed over
  bool singleInstance = true;                 // --no-single-instance turns it off
  bool checkStartup = false;                  // --check-startup: quit once the sign-on page loaded

  // Parses the arguments after the program name. Returns the error text
  // for the user when they cannot be used.
  static std::optional<ShellOptions> parse(const QStringList& arguments, QString* error);
  static QString usage();
};

class ShellApplication final : public QObject {
  Q_OBJECT
 public:
  explicit ShellApplication(ShellOptions options);
  ~ShellApplication() override;

  // Hands the addresses to a running instance with the same data root when
  // there is one (returns false: this process should exit); otherwise
  // starts: platform, AppDelegate, window, then the addresses. Returns true
  // when this process runs the window.
  bool start();

  AppDelegate& delegate() { return *delegate_; }
  ShellWindow& window() { return *window_; }
  QtPresenter& presenter() { return *presenter_; }
  WebViewOwner& webViews() { return *webViews_; }
  platform::CookieJar& cookieJar() { return *cookieJar_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  // The single-instance socket of this data root (see
  // platform/desktop/InstanceSocket.h); empty when there is no private
  // directory for it.
  QString instanceKey() const;
  // The application's lifecycle as the window's events drive it.
  platform::ApplicationLifecycle& lifecycle() { return lifecycle_; }

  // A quizdeck: address handed over by another program (or the command
  // line): passed to AppDelegate as another app opening it would.
  void openUrl(const QString& url);

  // The window's last size and place, in the data root.
  static constexpr const char* kWindowStateFileName = "window.ini";

 private:
  // On quit, after the termination notice: runs the event loop until the
  // answers the pager just asked its pages for have arrived and are stored,
  // for kQuitWaitMs at most.
  void letAnswersArrive();
  static constexpr int kQuitWaitMs = 3000;

  bool forwardToRunningInstance();
  void listenForOtherInstances();
  class LifecycleHooks;

  ShellOptions options_;
  std::filesystem::path dataDir_;
  std::shared_ptr<QtMainLoop> loop_;
  std::shared_ptr<QtPresenter> presenter_;
  std::shared_ptr<QtReachability> reachability_;
  std::shared_ptr<platform::CookieJar> cookieJar_;
  QWebEngineProfile* profile_ = nullptr;
  std::unique_ptr<CookieBridge> bridge_;
  std::shared_ptr<WebViewOwner> webViews_;
  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<ShellWindow> window_;
  QLocalServer* server_ = nullptr;
  platform::ApplicationLifecycle lifecycle_;
  std::unique_ptr<LifecycleHooks> lifecycleHooks_;
  std::unique_ptr<QtLifecycleMonitor> lifecycleMonitor_;
};

}  // namespace quizdeck::qt
