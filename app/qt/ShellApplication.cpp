/*
 * Parses the command line into ShellOptions, then start() installs the desktop ports into the
 * platform, builds AppDelegate and the ShellWindow that draws its window root, and attaches the
 * lifecycle hooks and monitor. Before building anything, start() tries to hand the quizdeck:
 * addresses to a running instance over a local socket keyed by the data root. When no instance
 * answers, this process listens on that socket itself and acts on what later launches send. The
 * destructor takes things apart so that each piece goes while what it refers to still exists,
 * ending with the web engine profile.
 */
#include "ShellApplication.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "CookieBridge.h"
#include "QtCamera.h"
#include "QtLifecycleMonitor.h"
#include "QtMainLoop.h"
#include "QtPorts.h"
#include "QtPresenter.h"
#include "QtWebView.h"
#include "ShellWindow.h"
#include "analytics/Analytics.h"
#include "app/AppDelegate.h"
#include "platform/CookieJar.h"
#include "platform/Platform.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "platform/desktop/DesktopPorts.h"
#include "platform/desktop/DesktopStores.h"
#include "platform/desktop/InstanceSocket.h"
#include "support/Log.h"
#include "views/WebViewOwner.h"

namespace quizdeck::qt {

// The application's own reaction to the lifecycle: the return to the
// foreground renews the session and checks the version.
class ShellApplication::LifecycleHooks final : public platform::ApplicationLifecycleDelegate {
 public:
  explicit LifecycleHooks(AppDelegate& delegate) : delegate_(delegate) {}
  void applicationWillEnterForeground() override { delegate_.applicationWillEnterForeground(); }

 private:
  // A reference into the delegate: the destructor clears the lifecycle's delegate and resets these
  // hooks before it resets delegate_.
  AppDelegate& delegate_;
};

// ---------------------------------------------------------------- options

QString ShellOptions::usage() {
  // The same text is the error for --help and follows an unknown option, so the caller prints it
  // like any other failure.
  return "usage: quizdeck [--server URL] [--config FILE] [--home DIR] [--no-single-instance] [--check-startup] [quizdeck://...]\n"
         "       quizdeck --version | --help\n"
         "  --server URL   every server base at URL (the sandbox: http://127.0.0.1:PORT)\n"
         "  --config FILE  JSON: \"server\" (every base) or ssoBase, gatewayBase, portalBase, userPortalBase,\n"
         "                 autoUpdateBase; \"allowInsecureHttp\": true lets plain http reach other machines\n"
         "  --home DIR     data root (also $QUIZDECK_HOME)\n"
         "  --check-startup  start, wait until the sign-on page has loaded, quit with 0 (1 and the reason\n"
         "                 on stderr when it does not load within 90 s)\n"
         "  --version      print the version and exit\n"
         "  --help         print this and exit\n"
         "There are no built-in servers: they are read from /etc/quizdeck/quizdeck.conf, then\n"
         "~/.config/quizdeck/quizdeck.conf, then --config, then --server (see quizdeck(1)); without any,\n"
         "the window says how to configure them.\n"
         "A quizdeck://login*&*NAME*&*PASSWORD address hands a sign-on to the window (see quizdeck(1)).\n";
}

std::optional<ShellOptions> ShellOptions::parse(const QStringList& arguments, QString* error) {
  ShellOptions options;
  // Writes the error text only when the caller passed a place for it; always yields nullopt.
  auto fail = [&](const QString& text) -> std::optional<ShellOptions> {
    if (error) *error = text;
    return std::nullopt;
  };
  ServerConfig::Sources sources;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // Advances i past the value so the loop does not read it again as an argument; at the last
    // argument it returns false and leaves i alone.
    auto value = [&](QString* out) {
      if (i + 1 >= arguments.size()) return false;
      *out = arguments[++i];
      return true;
    };
    QString text;
    if (arg == "--server") {
      if (!value(&text)) return fail("--server needs an http or https address");
      // A later --server replaces an earlier one, while --config files pile up in the order given.
      sources.server = text.toStdString();
    } else if (arg == "--config") {
      if (!value(&text)) return fail("--config needs a file");
      sources.files.emplace_back(text.toStdString());
    } else if (arg == "--home") {
      if (!value(&text)) return fail("--home needs a directory");
      options.home = std::filesystem::path(text.toStdString());
    } else if (arg == "--no-single-instance") {
      options.singleInstance = false;
    } else if (arg == "--check-startup") {
      options.checkStartup = true;
    } else if (arg.startsWith("quizdeck:", Qt::CaseInsensitive)) {
      options.urls.push_back(arg.toStdString());
    } else if (arg == "--help" || arg == "-h") {
      return fail(usage());
    } else if (arg.startsWith("-")) {
      return fail("unknown option " + arg + "\n" + usage());
    } else {
      return fail("not a quizdeck: address: " + arg);
    }
  }
  // The one place the server configuration is put together: the
  // organisation's file, the user's, then the command line.
  sources.standardFiles = {platform::desktop::XdgPaths::systemConfigFile(),
                           platform::desktop::XdgPaths::userConfigFile(options.home)};
  std::string reason;
  // The standard files are filled only after the loop because the user's file depends on --home,
  // wherever it appeared. A load failure's reason becomes the error text.
  auto servers = ServerConfig::load(sources, &reason);
  if (!servers) return fail(QString::fromStdString(reason));
  options.servers = std::move(*servers);
  return options;
}

// ---------------------------------------------------------------- start-up

ShellApplication::ShellApplication(ShellOptions options) : options_(std::move(options)) {}

ShellApplication::~ShellApplication() {
  // Quitting through the event loop has reported this already.
  if (delegate_) lifecycle_.willTerminate();
  // The monitor refers to the window and to lifecycle_, so it goes first. The lifecycle then drops
  // its delegate before the hooks it points at are destroyed.
  lifecycleMonitor_.reset();
  lifecycle_.setDelegate(nullptr);
  lifecycleHooks_.reset();
  // Geometry is written while the window still exists.
  if (window_) window_->saveGeometry();
  window_.reset();
  // The window draws delegate_'s window model through a reference, so the window goes first.
  delegate_.reset();
  bridge_.reset();
  platform::uninstall();
  // Web pages deleted later must go before their profile.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The owner keeps web view widgets whose pages belong to profile_, so it is released before the
  // profile is deleted.
  webViews_.reset();
  delete profile_;
}

// The socket path comes from the data root and XDG_RUNTIME_DIR, which is used only when it is set
// and non-empty. An empty result tells callers to run without single-instance handling.
QString ShellApplication::instanceKey() const {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const auto path = platform::desktop::InstanceSocket::socketPath(
      dataDir_, runtime && *runtime ? std::optional<std::filesystem::path>(runtime) : std::nullopt);
  return path ? QString::fromStdString(path->string()) : QString();
}

bool ShellApplication::start() {
  auto paths = std::make_shared<platform::desktop::XdgPaths>(options_.home);
  dataDir_ = paths->dataDir();
  // Forwarding is tried before any port, profile or window is made; success means this process
  // should exit.
  if (options_.singleInstance && forwardToRunningInstance()) return false;

  loop_ = std::make_shared<QtMainLoop>();
  presenter_ = std::make_shared<QtPresenter>();
  reachability_ = std::make_shared<QtReachability>();
  auto clock = std::make_shared<platform::desktop::SystemClock>();
  cookieJar_ = std::make_shared<platform::CookieJar>(clock);

  // One off-the-record profile: the core's cookie jar is the only place
  // cookies are kept; the web engine mirrors it.
  profile_ = new QWebEngineProfile;
  // A memory-only HTTP cache, so the profile writes nothing to disk either.
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);

  // Every port is filled in here and moved into the platform in one install; code after this
  // reaches the ports through the platform.
  platform::Platform ports;
  ports.mainLoop = loop_;
  ports.worker = std::make_shared<platform::desktop::ThreadWorker>();
  ports.clock = clock;
  ports.preferences = std::make_shared<platform::desktop::PlistPreferences>(dataDir_ / platform::desktop::kPreferencesFileName);
  ports.keychain = std::make_shared<platform::desktop::FileKeychain>(dataDir_ / platform::desktop::kKeychainFileName);
  ports.notificationCenter = std::make_shared<platform::NotificationCenter>();
  ports.paths = paths;
  ports.device = std::make_shared<platform::desktop::SystemDevice>();
  ports.presenter = presenter_;
  ports.textMetrics = std::make_shared<QtTextMetrics>();
  ports.urlOpener = std::make_shared<platform::desktop::SystemUrlOpener>();
  // The request queue and the CookieBridge below share cookieJar_, so native requests and web
  // pages use one set of cookies.
  ports.httpQueue = std::make_shared<platform::desktop::CurlHttpQueue>(loop_, cookieJar_);
  ports.cookieJar = cookieJar_;
  // Shared by the web view factory and the window, so a web view the core makes can be shown in
  // the window.
  webViews_ = std::make_shared<WebViewOwner>();
  ports.webViewFactory = std::make_shared<QtWebViewFactory>(profile_, webViews_);
  ports.reachability = reachability_;
  ports.camera = std::make_shared<QtCamera>();
  platform::install(std::move(ports));
  ServerConfig::use(options_.servers);
  reachability_->start();
  bridge_ = std::make_unique<CookieBridge>(profile_->cookieStore(), cookieJar_);

  delegate_ = std::make_unique<AppDelegate>();
  window_ = std::make_unique<ShellWindow>(delegate_->window(), webViews_);
  window_->rememberGeometryIn(QString::fromStdString((dataDir_ / kWindowStateFileName).string()));
  presenter_->setHost(window_.get());
  delegate_->applicationDidFinishLaunching();
  // An unusable configuration is only logged; the window still opens and shows how to configure
  // the servers.
  if (ServerConfig::current().isUsable()) {
    log::info("quizdeck: data in {}, sign-on at {}, reachability from {}", dataDir_.string(),
              ServerConfig::current().loginUrl(), reachability_->source().toStdString());
  } else {
    log::warn("quizdeck: no usable server configuration (--server URL or --config FILE); nothing is sent");
  }
  window_->show();

  lifecycleHooks_ = std::make_unique<LifecycleHooks>(*delegate_);
  lifecycle_.setDelegate(lifecycleHooks_.get());
  lifecycleMonitor_ = std::make_unique<QtLifecycleMonitor>(window_.get(), lifecycle_);
  // After the monitor's own handler, which posts the termination notice.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &ShellApplication::letAnswersArrive);
  // Listening starts only after the delegate and window exist, because incoming addresses go
  // through openUrl, which needs both.
  if (options_.singleInstance) listenForOtherInstances();
  // Command-line addresses are handled last, after the delegate has finished launching.
  for (const auto& url : options_.urls) openUrl(QString::fromStdString(url));
  return true;
}

void ShellApplication::letAnswersArrive() {
  // Guards against a quit signal arriving while no delegate exists.
  if (!delegate_) return;
  QElapsedTimer waited;
  waited.start();
  // Runs a nested event loop in slices of up to 50 ms until no answer is pending or kQuitWaitMs
  // passes. An answer arriving after 400 ms ends the wait after about eight slices.
  while (delegate_->hasAnswersInFlight() && waited.elapsed() < kQuitWaitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  if (delegate_->hasAnswersInFlight()) log::warn("quit: an answer did not come back from its page in time");
}

void ShellApplication::openUrl(const QString& url) {
  if (!delegate_) return;
  // The address carries the password: only the fact of the hand-off is logged.
  log::info("open url: a sign-on hand-off ({} characters)", url.size());
  // After the hand-off, the window is shown, raised and activated so the user sees the result.
  delegate_->applicationOpenURL(url.toStdString());
  if (window_) {
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
}

// ---------------------------------------------------------------- single instance

bool ShellApplication::forwardToRunningInstance() {
  // No private directory means no socket, so this process runs on its own.
  const QString key = instanceKey();
  if (key.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(key);
  // Waits up to 500 ms. With no listener, or only a socket file left behind, this process starts
  // normally and takes the socket over in listenForOtherInstances.
  if (!socket.waitForConnected(500)) return false;
  // The address holds a password: it goes only to a process of this user.
  if (!platform::desktop::InstanceSocket::peerIsThisUser(static_cast<int>(socket.socketDescriptor()))) {
    log::warn("quizdeck: the single-instance socket is held by another user; not handing over");
    socket.abort();
    return false;
  }
  QByteArray message;
  // One address per line, matching the receiver's split on newlines. With no addresses, "activate"
  // only brings the running window forward.
  for (const auto& url : options_.urls) message += QByteArray::fromStdString(url) + '\n';
  if (message.isEmpty()) message = "activate\n";
  socket.write(message);
  // Waits up to a second for the bytes to leave before disconnecting; the result is not checked.
  socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  return true;
}

void ShellApplication::listenForOtherInstances() {
  const QString key = instanceKey();
  if (key.isEmpty()) {
    log::warn("quizdeck: no private directory for the single-instance socket; running without one");
    return;
  }
  server_ = new QLocalServer(this);
  // Limits the socket file to this user; connections are also checked with peerIsThisUser below.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(key)) {
    // A socket left behind by a crashed instance: nobody answered above.
    QLocalServer::removeServer(key);
    // The second attempt runs after removing the stale name. If it also fails, the instance runs
    // without a socket.
    if (!server_->listen(key)) {
      log::warn("quizdeck: single-instance socket unavailable: {}", server_->errorString().toStdString());
      return;
    }
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // Drains every pending connection, since one signal can stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      if (!platform::desktop::InstanceSocket::peerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
        log::warn("quizdeck: a process of another user knocked on the single-instance socket");
        socket->abort();
        socket->deleteLater();
        continue;
      }
      // Shared by the readyRead and disconnected handlers, which each hold a copy, so the buffer
      // lives until both are gone.
      auto buffer = std::make_shared<QByteArray>();
      // Once the buffer holds 64 KiB, further data is read and dropped. A chunk that arrives just
      // under the limit is cut to 64 KiB, so the buffer can end near 128 KiB.
      connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
        // A hand-off is a few short lines; refuse to buffer more.
        if (buffer->size() < 64 * 1024) *buffer += socket->readAll().left(64 * 1024);
        else socket->readAll();
      });
      // The sender disconnects after writing, so the message is complete here. Data not yet read
      // is appended before the lines are parsed.
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Lines are trimmed. Lines that are neither an address nor "activate", such as the empty
        // piece after the final newline, are ignored.
        for (const QByteArray& line : buffer->split('\n')) {
          const QString text = QString::fromUtf8(line).trimmed();
          if (text.startsWith("quizdeck:", Qt::CaseInsensitive)) {
            openUrl(text);
          } else if (text == "activate" && window_) {
            window_->show();
            window_->raise();
            window_->activateWindow();
          }
        }
        // Deferred so the socket is not deleted inside its own signal.
        socket->deleteLater();
      });
    }
  });
}

}  // namespace quizdeck::qt
