#pragma once
// The web view port on Qt WebEngine. Each view is a QWebEngineView over a
// page of the shell's one off-the-record profile, whose cookie store the
// CookieBridge keeps in step with the core's cookie jar. The widget is kept
// by the shell's WebViewOwner from the moment it is made until this view is
// destroyed; views show it through a WebViewSlot. Main thread only.

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "platform/WebView.h"
#include "support/LifeGuard.h"

class QWebEngineProfile;

namespace quizdeck::qt {

class WebViewOwner;

class QtWebView final : public platform::WebView {
 public:
  QtWebView(QWebEngineProfile* profile, std::shared_ptr<WebViewOwner> owner);
  ~QtWebView() override;

  void setDelegate(platform::WebViewDelegate* delegate) override { delegate_ = delegate; }
  // A local file is shown as a paper page (see PaperPages.h): the file's
  // directory is its package, and from then on this view stays on the
  // paper profile, where no page reaches the network or other files.
  void loadRequest(const std::string& url, const std::string& method, const std::string& body,
                   const platform::WebHeaders& headers) override;
  void loadFile(const std::filesystem::path& path) override;
  void evaluate(const std::string& script, ScriptCallback callback) override;
  void stopLoading() override;
  std::string currentUrl() const override;

  // The widget (kept by the WebViewOwner; deleted when this view goes).
  QWebEngineView* widget() const { return view_; }

  // The text a script value gives (see WebView::ScriptCallback).
  static std::optional<std::string> textOfScriptValue(const QVariant& value);

 private:
  class Page;
  // Puts a fresh page of `profile` into the view, wired to the delegate.
  void installPage(QWebEngineProfile* profile, bool paper);
  platform::WebViewDelegate* delegate_ = nullptr;
  std::shared_ptr<WebViewOwner> owner_;
  bool paper_ = false;
  QPointer<QWebEngineView> view_;
  support::LifeGuard alive_;
};

class QtWebViewFactory final : public platform::WebViewFactory {
 public:
  QtWebViewFactory(QWebEngineProfile* profile, std::shared_ptr<WebViewOwner> owner)
      : profile_(profile), owner_(std::move(owner)) {}
  std::shared_ptr<platform::WebView> makeWebView() override;

 private:
  QWebEngineProfile* profile_;
  std::shared_ptr<WebViewOwner> owner_;
};

}  // namespace quizdeck::qt
