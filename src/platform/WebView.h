#pragma once
// An embedded web view: shows remote pages and local HTML files, runs page
// script and reports the progress of every load to its delegate.
//
// The sign-on screen shows the organisation's sign-on form in one; question
// pages are local files read and written through script. Main thread only:
// every operation is called on the main thread and every delegate call and
// script callback arrives there, never synchronously inside the call that
// caused it.
//
// The Qt shell implements it on Qt WebEngine (app/qt); the scripted view in
// headless/ScriptedWebView lets tests set page values and fire load events.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quizdeck::platform {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

// Told about each load of the web view. Every operation is optional; the
// defaults allow the load and ignore the events.
class WebViewDelegate {
 public:
  WebViewDelegate() = default;
  WebViewDelegate(const WebViewDelegate&) = delete;
  WebViewDelegate& operator=(const WebViewDelegate&) = delete;
  virtual ~WebViewDelegate() = default;

  // Asked before the view navigates to `url` (also for links and form
  // submissions inside the page). Returning false cancels the navigation.
  virtual bool webViewShouldStartLoad(const std::string& url) { (void)url; return true; }
  // A navigation to `url` started. The page being left is still the current
  // page, so script evaluated now reads the values the user typed into it.
  virtual void webViewDidStartLoad(const std::string& url) { (void)url; }
  // The page at `url` finished loading.
  virtual void webViewDidFinishLoad(const std::string& url) { (void)url; }
  // The load of `url` failed or was cut short; `error` describes why.
  virtual void webViewDidFailLoad(const std::string& url, const std::string& error) {
    (void)url;
    (void)error;
  }
};

class WebView {
 public:
  // The text of the script's completion value: strings as they are, numbers
  // and booleans as their JavaScript text; absent for undefined, null,
  // objects, a script error, or when the view went away first.
  using ScriptCallback = std::function<void(std::optional<std::string> text)>;

  WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  virtual ~WebView() = default;

  // The delegate is not owned; set it to nullptr before it goes away.
  virtual void setDelegate(WebViewDelegate* delegate) = 0;

  // Starts loading `url` with `method` ("GET" or "POST") and `body` (sent
  // as it is; give its Content-Type in `headers`). Replaces any load in
  // progress. The outcome arrives through the delegate.
  virtual void loadRequest(const std::string& url, const std::string& method,
                           const std::string& body, const WebHeaders& headers) = 0;
  // Loads a local HTML file; pages it refers to by relative address come
  // from its directory.
  virtual void loadFile(const std::filesystem::path& path) = 0;
  // Runs `script` in the current page and calls `callback` (may be empty)
  // once with its value as text, later, on the main thread.
  virtual void evaluate(const std::string& script, ScriptCallback callback) = 0;
  // Stops the load in progress, if any.
  virtual void stopLoading() = 0;
  // The address of the current page; empty before the first load.
  virtual std::string currentUrl() const = 0;
};

// Makes web views. The Qt shell's views are widgets it can place on screen;
// a screen model holds its view and the shell asks the model for it.
class WebViewFactory {
 public:
  WebViewFactory() = default;
  WebViewFactory(const WebViewFactory&) = delete;
  WebViewFactory& operator=(const WebViewFactory&) = delete;
  virtual ~WebViewFactory() = default;
  virtual std::shared_ptr<WebView> makeWebView() = 0;
};

}  // namespace quizdeck::platform
