/*
 * Wraps a QWebEngineView as the platform WebView. A custom page sends main-frame navigations to
 * the delegate, and loading-status changes become the delegate's start, finish and fail calls. A
 * local file switches the view once to a paper page built on the PaperPages profile. Each callback
 * holds a token from alive_, which the destructor ends before handing the view back to the owner,
 * so late callbacks do nothing or report no value. textOfScriptValue turns script results into
 * text.
 */
#include "QtWebView.h"

#include <QMetaType>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>

#include <cmath>
#include <functional>

#include "PaperPages.h"
#include "support/Log.h"
#include "views/WebViewOwner.h"

namespace quizdeck::qt {

// Asks the delegate before every main-frame navigation.
class QtWebView::Page final : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, bool paper, std::function<bool(const QUrl&)> shouldLoad)
      : QWebEnginePage(profile), paper_(paper), shouldLoad_(std::move(shouldLoad)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    // A paper page goes nowhere outside its package, whatever the delegate says.
    if (paper_ && !PaperPages::staysInPackage(package_, url, isMainFrame)) return false;
    // Subframe navigations are allowed without asking the delegate; only main-frame ones go
    // through shouldLoad_.
    if (!isMainFrame) return true;
    return shouldLoad_(url);
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                const QString& source) override {
    log::debug("js {}:{}: {}", source.toStdString(), line, message.toStdString());
  }

 private:
  bool paper_;
  QString package_;
  std::function<bool(const QUrl&)> shouldLoad_;
};

QtWebView::QtWebView(QWebEngineProfile* profile, std::shared_ptr<WebViewOwner> owner)
    : owner_(std::move(owner)), view_(new QWebEngineView) {
  // The owner takes the view, and the destructor hands it back through owner_->destroy rather than
  // deleting it here.
  owner_->adopt(view_);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  installPage(profile, false);
}

void QtWebView::installPage(QWebEngineProfile* profile, bool paper) {
  paper_ = paper;
  // (The constructor has no page yet: asking the view would make one.)
  QWebEnginePage* previous = paper ? view_->page() : nullptr;
  const auto token = alive_.token();
  auto* page = new Page(profile, paper, [this, token](const QUrl& url) {
    // After destruction, or without a delegate, every navigation is allowed.
    if (!token.alive() || !delegate_) return true;
    return delegate_->webViewShouldStartLoad(url.toString().toStdString());
  });
  page->setParent(view_);
  view_->setPage(page);
  // The new page is installed before the old one goes. Deletion is deferred, and limited to a page
  // this view parents.
  if (previous && previous->parent() == view_) previous->deleteLater();

  QObject::connect(page, &QWebEnginePage::loadingChanged, view_,
                   [this, token](const QWebEngineLoadingInfo& info) {
                     if (!token.alive() || !delegate_) return;
                     const std::string url = info.url().toString().toStdString();
                     switch (info.status()) {
                       case QWebEngineLoadingInfo::LoadStartedStatus:
                         delegate_->webViewDidStartLoad(url);
                         break;
                       case QWebEngineLoadingInfo::LoadSucceededStatus: {
                         // Cookies set by the response reach the jar through
                         // queued signals; let them arrive before the finish.
                         QTimer::singleShot(0, view_, [this, token] {
                           if (!token.alive() || !delegate_ || !view_) return;
                           delegate_->webViewDidFinishLoad(view_->url().toString().toStdString());
                         });
                         break;
                       }
                       case QWebEngineLoadingInfo::LoadFailedStatus:
                       // A stopped load is reported to the delegate the same way as a failed one.
                       case QWebEngineLoadingInfo::LoadStoppedStatus:
                         delegate_->webViewDidFailLoad(url, info.errorString().toStdString());
                         break;
                     }
                   });
}

QtWebView::~QtWebView() {
  alive_.end();
  // Ending the token first makes queued callbacks, such as the deferred finish, return without
  // touching the delegate.
  if (view_) owner_->destroy(view_);
}

void QtWebView::loadRequest(const std::string& url, const std::string& method, const std::string& body,
                            const platform::WebHeaders& headers) {
  if (!view_) return;
  QWebEngineHttpRequest request(QUrl(QString::fromStdString(url)));
  // Any method other than exactly "POST", lowercase "post" included, is sent as GET.
  request.setMethod(method == "POST" ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
  for (const auto& [name, value] : headers) {
    request.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  }
  if (!body.empty()) request.setPostData(QByteArray::fromStdString(body));
  view_->load(request);
}

void QtWebView::loadFile(const std::filesystem::path& path) {
  if (!view_) return;
  auto& pages = PaperPages::instance();
  // An empty URL means PaperPages found no page for the file. The failure then reaches the
  // delegate synchronously, within this call.
  const QUrl url = pages.pageUrl(path.parent_path(), path);
  if (url.isEmpty()) {
    log::debug("no such local page: {}", path.filename().string());
    if (delegate_) delegate_->webViewDidFailLoad(path.string(), "The file does not exist.");
    return;
  }
  // The view switches to the paper page once; later file loads reuse it.
  if (!paper_) installPage(pages.profile(), true);
  view_->load(url);
}

std::optional<std::string> QtWebView::textOfScriptValue(const QVariant& value) {
  // Invalid and null results give no value, as does any type not listed below.
  if (!value.isValid() || value.isNull()) return std::nullopt;
  switch (value.metaType().id()) {
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::Bool:
      return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toString().toStdString();
    case QMetaType::Double: {
      const double number = value.toDouble();
      // Whole doubles below 1e15 print without a fraction, so 3.0 gives "3" and -42.0 gives "-42".
      // Other doubles use 17 significant digits, so 0.1 gives "0.10000000000000001".
      if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        return std::to_string(static_cast<long long>(number));
      }
      return QString::number(number, 'g', 17).toStdString();
    }
    default:
      return std::nullopt;
  }
}

void QtWebView::evaluate(const std::string& script, ScriptCallback callback) {
  const auto token = alive_.token();
  if (!view_) {
    // Without a view the callback still runs, but later from the event loop, as it would after a
    // real evaluation.
    if (callback) QTimer::singleShot(0, [callback] { callback(std::nullopt); });
    return;
  }
  view_->page()->runJavaScript(QString::fromStdString(script),
                               [token, callback](const QVariant& value) {
                                 if (!callback) return;
                                 // If the view was destroyed before the result arrived, the
                                 // callback gets no value.
                                 if (!token.alive()) {
                                   callback(std::nullopt);
                                   return;
                                 }
                                 callback(textOfScriptValue(value));
                               });
}

void QtWebView::stopLoading() {
  if (view_) view_->stop();
}

std::string QtWebView::currentUrl() const {
  return view_ ? view_->url().toString().toStdString() : std::string();
}

std::shared_ptr<platform::WebView> QtWebViewFactory::makeWebView() {
  // Every web view shares the factory's profile and owner.
  return std::make_shared<QtWebView>(profile_, owner_);
}

}  // namespace quizdeck::qt
