#include "PaperPages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <system_error>

#include "support/Log.h"
#include "support/Text.h"

namespace fs = std::filesystem;

namespace quizdeck::qt {

namespace {

// Only what the page's own package holds: no network, no other package.
// ('unsafe-inline' and 'unsafe-eval': question pages carry their scripts
// inline and the pager evaluates script in them.)
const QByteArray kContentSecurityPolicy =
    "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; form-action 'none'; base-uri 'self'";

QByteArray mimeTypeOf(const fs::path& file) {
  const std::string extension = support::toLower(file.extension().string());
  static const std::map<std::string, QByteArray> kTypes = {
      {".html", "text/html"},  {".htm", "text/html"},       {".css", "text/css"},
      {".js", "text/javascript"}, {".json", "application/json"}, {".png", "image/png"},
      {".jpg", "image/jpeg"},  {".jpeg", "image/jpeg"},     {".gif", "image/gif"},
      {".svg", "image/svg+xml"}, {".webp", "image/webp"},   {".woff", "font/woff"},
      {".woff2", "font/woff2"}, {".ttf", "font/ttf"},       {".mp3", "audio/mpeg"},
      {".mp4", "video/mp4"},   {".txt", "text/plain"},
  };
  const auto it = kTypes.find(extension);
  return it == kTypes.end() ? QByteArray("application/octet-stream") : it->second;
}

// The policy as the first thing of the document's head (after a doctype, so
// the page keeps its rendering mode).
QByteArray withPolicy(const QByteArray& html) {
  const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + kContentSecurityPolicy + "\">";
  qsizetype at = 0;
  if (html.startsWith("\xEF\xBB\xBF")) at = 3;
  while (at < html.size() && std::isspace(static_cast<unsigned char>(html[at]))) ++at;
  if (html.mid(at, 9).toLower() == "<!doctype") {
    const qsizetype close = html.indexOf('>', at);
    if (close >= 0) at = close + 1;
  }
  return html.left(at) + meta + html.mid(at);
}

const bool kSchemeRegistered = [] {
  PaperPages::registerScheme();
  return true;
}();

}  // namespace

// Serves the files of the packages, and nothing else.
class PaperPages::SchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  explicit SchemeHandler(PaperPages* pages) : QWebEngineUrlSchemeHandler(pages), pages_(pages) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    const QUrl initiator = job->initiator();
    // A page of one package asks for a file of another: refused.
    if (initiator.scheme() == kScheme && initiator.host() != url.host()) {
      log::warn("paper page of one package asked for a file of another; refused");
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    const auto file = job->requestMethod() == "GET" ? pages_->fileOf(url) : std::nullopt;
    if (!file) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // This runs on the window's thread: a page is read whole only up to
    // what a question page can be; other files are handed to the engine
    // open, and it reads them on its own.
    auto* in = new QFile(QString::fromStdString(file->string()), job);
    const QByteArray type = mimeTypeOf(*file);
    const bool page = type == "text/html";
    if (!in->open(QIODevice::ReadOnly) || in->size() > (page ? kMaxPageBytes : kMaxFileBytes)) {
      log::warn("paper file refused: {} bytes", in->size());
      job->fail(QWebEngineUrlRequestJob::RequestFailed);
      return;
    }
    if (!page) {
      job->reply(type, in);
      return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(withPolicy(in->readAll()));
    job->reply(type, buffer);
  }

 private:
  PaperPages* pages_;
};

// Every request of the paper profile: its own scheme (same package), and the
// inline kinds that reach nothing; everything else is blocked.
class PaperPages::Interceptor final : public QWebEngineUrlRequestInterceptor {
 public:
  explicit Interceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (scheme == kScheme) {
      const QUrl page = info.firstPartyUrl();
      if (page.scheme() == kScheme && page.host() != url.host()) info.block(true);
      return;
    }
    if (scheme == "data" || scheme == "blob") return;
    log::debug("paper page request blocked: {}", scheme.toStdString());
    info.block(true);
  }
};

// Stays inside the package it first showed, and is granted nothing.
class PaperPages::Page final : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
      log::warn("paper page asked for feature {}; denied", static_cast<int>(feature));
      setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return staysInPackage(host_, url, isMainFrame);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                const QString&) override {
    log::debug("paper page js:{}: {}", line, message.toStdString());
  }

 private:
  QString host_;
};

bool PaperPages::staysInPackage(QString& home, const QUrl& url, bool isMainFrame) {
  if (url.scheme() != kScheme) {
    log::warn("paper page navigation out of its package refused");
    return false;
  }
  if (isMainFrame && home.isEmpty()) home = url.host();
  if (url.host() != home) {
    log::warn("paper page navigation to another package refused");
    return false;
  }
  return true;
}

void PaperPages::registerScheme() {
  if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty()) return;
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure (scripts behave as on https), same-origin fetches of its own
  // files allowed; no access to local files.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

PaperPages& PaperPages::instance() {
  static PaperPages* pages = [] {
    auto* made = new PaperPages();
    made->setParent(QCoreApplication::instance());
    return made;
  }();
  return *pages;
}

PaperPages::PaperPages() {
  (void)kSchemeRegistered;
  profile_ = new QWebEngineProfile(this);  // no storage name: off the record
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->installUrlSchemeHandler(kScheme, new SchemeHandler(this));
  profile_->setUrlRequestInterceptor(new Interceptor(this));
  QWebEngineSettings* settings = profile_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  // The engine has no switch for WebRTC itself: before any script of the
  // page (or of a frame inside it) runs, its entry points are taken away for
  // good, with those of geolocation, media devices and notifications.
  QWebEngineScript noDevices;
  noDevices.setName("quizdeck-paper-no-devices");
  noDevices.setInjectionPoint(QWebEngineScript::DocumentCreation);
  noDevices.setWorldId(QWebEngineScript::MainWorld);
  noDevices.setRunsOnSubFrames(true);
  noDevices.setSourceCode(QStringLiteral(R"js((() => {
  const gone = (target, name) => {
    try { Object.defineProperty(target, name, {get() { return undefined; }, set() {}, configurable: false}); } catch (e) {}
  };
  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCSessionDescription',
                      'RTCIceCandidate', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'Notification']) {
    gone(window, name);
  }
  for (const name of ['geolocation', 'mediaDevices', 'getUserMedia', 'webkitGetUserMedia', 'clipboard',
                      'permissions']) {
    gone(Navigator.prototype, name);
  }
})();)js"));
  profile_->scripts()->insert(noDevices);
}

PaperPages::~PaperPages() = default;

QUrl PaperPages::pageUrl(const fs::path& packageDirectory, const fs::path& page) {
  std::error_code ec;
  const fs::path directory = fs::canonical(packageDirectory, ec);
  if (ec || !fs::is_directory(directory, ec)) return {};
  const fs::path file = fs::canonical(page, ec);
  if (ec || !fs::is_regular_file(file, ec)) return {};
  const fs::path relative = file.lexically_relative(directory);
  if (relative.empty() || *relative.begin() == "..") return {};
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(directory.string()), QCryptographicHash::Sha256).toHex();
  const std::string host = "p" + digest.left(40).toStdString();
  packages_[host] = directory;
  QUrl url;
  url.setScheme(kScheme);
  url.setHost(QString::fromStdString(host));
  url.setPath("/" + QString::fromStdString(relative.generic_string()));
  return url;
}

QWebEnginePage* PaperPages::makePage(QObject* parent) { return new Page(profile_, parent); }

std::optional<fs::path> PaperPages::packageOf(const QUrl& url) const {
  if (url.scheme() != kScheme) return std::nullopt;
  const auto it = packages_.find(url.host().toStdString());
  if (it == packages_.end()) return std::nullopt;
  return it->second;
}

std::optional<fs::path> PaperPages::fileOf(const QUrl& url) const {
  const auto directory = packageOf(url);
  if (!directory) return std::nullopt;
  std::string path = url.path(QUrl::FullyDecoded).toStdString();
  if (path.find('\0') != std::string::npos) return std::nullopt;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  std::error_code ec;
  // Resolving links first: a link inside the package that points out of it
  // leads out, and is refused like "..".
  const fs::path file = fs::canonical(*directory / path, ec);
  if (ec) return std::nullopt;
  const fs::path relative = file.lexically_relative(*directory);
  if (relative.empty() || *relative.begin() == ".." || relative == ".") return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace quizdeck::qt
