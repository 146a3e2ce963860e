#pragma once
// Paper pages are local content. The question pages of a paper package come
// from a server and are shown from the package directory; with the web
// engine's defaults such a page could read any local file (the preferences
// file holds the password and the session key) and send it anywhere. So
// every package page is shown
//   - under the scheme "quizdeck-paper", at quizdeck-paper://<package>/<file>,
//     where <package> names one package directory: the scheme handler serves
//     only regular files inside that directory (no "..", no link leading
//     out), and a page's origin is its own package, so it can read no other
//     package either;
//   - in a profile of its own (off the record, no cache, no cookies of the
//     sign-on pages) whose requests to any other scheme (http, https, ws,
//     file, ...) are blocked, and whose pages carry a content security
//     policy allowing their own package only;
//   - in pages that refuse every navigation out of their package and open
//     no windows;
//   - without what a question never needs: WebRTC (which tells a page the
//     machine's local addresses), geolocation, notifications, camera and
//     microphone, screen capture, clipboard reading, full screen, plugins.
//
// To show a package page (the question pager): take a page from makePage()
// and load pageUrl(packageDirectory, pageFile) into it, e.g.
//   view->setPage(PaperPages::instance().makePage(view));
//   view->load(PaperPages::instance().pageUrl(examDir, examDir / "12.html"));
// QtWebView::loadFile() does exactly this for the core's web views, with the
// file's directory as the package.
//
// Main thread only (after the QApplication exists), except registerScheme.

#include <QObject>
#include <QUrl>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class QWebEnginePage;
class QWebEngineProfile;

namespace quizdeck::qt {

class PaperPages final : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kScheme = "quizdeck-paper";
  // Bytes of the largest page (HTML, read whole to add its policy) and of
  // the largest other file (pictures, scripts; streamed to the engine) a
  // question page may load.
  static constexpr qint64 kMaxPageBytes = 2ll * 1024 * 1024;
  static constexpr qint64 kMaxFileBytes = 16ll * 1024 * 1024;

  // Makes the scheme known to the web engine. Runs by itself before main()
  // (the engine must learn schemes before any of its objects exists); safe
  // to call again.
  static void registerScheme();

  // The shell's one instance, owned by the application object.
  static PaperPages& instance();

  // The profile every paper page is shown in.
  QWebEngineProfile* profile() const { return profile_; }

  // The address of `page` inside the package directory `packageDirectory`;
  // an empty QUrl when either does not exist or the page is not inside the
  // package.
  QUrl pageUrl(const std::filesystem::path& packageDirectory, const std::filesystem::path& page);

  // A page on profile() that stays inside the package of the first address
  // it loads: every later navigation (link, script, form, redirect) to an
  // address of another package or scheme is refused, and no window opens.
  // Owned by `parent`.
  QWebEnginePage* makePage(QObject* parent);

  // The navigation rule of a paper page whose package is `home` (empty until
  // its first main-frame address, which sets it): only addresses of the
  // scheme inside that package. Logs what it refuses.
  static bool staysInPackage(QString& home, const QUrl& url, bool isMainFrame);

  // The package directory an address of the scheme names, if any.
  std::optional<std::filesystem::path> packageOf(const QUrl& url) const;
  // The file inside its package that an address names: none when the
  // address is not of the scheme, names no known package, climbs out of it
  // (also through a link), or names no regular file.
  std::optional<std::filesystem::path> fileOf(const QUrl& url) const;

 private:
  class SchemeHandler;
  class Interceptor;
  class Page;

  PaperPages();
  ~PaperPages() override;

  QWebEngineProfile* profile_ = nullptr;
  std::map<std::string, std::filesystem::path> packages_;  // host -> canonical directory
};

}  // namespace quizdeck::qt
