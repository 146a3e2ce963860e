#pragma once
// The web view port on Qt WebEngine. Each view is a QWebEngineView over a
// page of the shell's one off-the-record profile, whose cookie store the
// CookieBridge keeps in step with the core's cookie jar. The shell places
// widget() wherever the screen model shows its web view. Main thread only.

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/WebView.h"

class QWebEngineProfile;

namespace quizdeck::qt {

class QtWebView final : public platform::WebView {
 public:
  explicit QtWebView(QWebEngineProfile* profile);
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

  // The widget; owned by this object (deleted with it) unless Qt reparented
  // it, in which case the parent may delete it first.
  QWebEngineView* widget() const { return view_; }

  // The text a script value gives (see WebView::ScriptCallback).
  static std::optional<std::string> textOfScriptValue(const QVariant& value);

 private:
  class Page;
  // Puts a fresh page of `profile` into the view, wired to the delegate.
  void installPage(QWebEngineProfile* profile, bool paper);
  platform::WebViewDelegate* delegate_ = nullptr;
  bool paper_ = false;
  QPointer<QWebEngineView> view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class QtWebViewFactory final : public platform::WebViewFactory {
 public:
  explicit QtWebViewFactory(QWebEngineProfile* profile) : profile_(profile) {}
  std::shared_ptr<platform::WebView> makeWebView() override;

 private:
  QWebEngineProfile* profile_;
};

}  // namespace quizdeck::qt
