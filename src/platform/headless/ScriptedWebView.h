#pragma once
// A web view for tests. It keeps the requested loads, holds the page as a
// map of element ids to field values, answers the scripts the client uses on
// form fields, and fires load events when the test says so.
//
// Scripts understood (anything else goes to `scriptHandler`, else yields
// absent):
//   document.getElementById('ID').value            → the field's value
//   document.getElementById('ID').value=(LITERAL)  → sets the field
// LITERAL must be exactly one JSON string literal (which is also a safe
// JavaScript literal); anything else counts as a script error: the field is
// left alone, the script is listed in `rejectedScripts` and the callback gets
// absent. Tests use this to see that a value cannot break out of its literal.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WebView.h"
#include "support/LifeGuard.h"

namespace quizdeck::platform::headless {

class ScriptedWebView final : public WebView {
 public:
  struct Load {
    std::string url;
    std::string method;
    std::string body;
    WebHeaders headers;
    std::filesystem::path file;  // set for loadFile()
    std::string header(const std::string& name) const;
  };

  ScriptedWebView();
  ~ScriptedWebView() override;

  void setDelegate(WebViewDelegate* delegate) override { delegate_ = delegate; }
  void loadRequest(const std::string& url, const std::string& method, const std::string& body,
                   const WebHeaders& headers) override;
  void loadFile(const std::filesystem::path& path) override;
  // Records the script; its result is computed and delivered from a task
  // posted to the main loop (as a real engine answers later).
  void evaluate(const std::string& script, ScriptCallback callback) override;
  void stopLoading() override { ++stopCount; }
  std::string currentUrl() const override { return currentUrl_; }

  // Load events, fired synchronously at the delegate. navigate() asks
  // should-load and, when allowed, reports the start and makes `url` current;
  // finish() reports the finish of the current page (or of `url`).
  bool navigate(const std::string& url);
  void finish();
  void finish(const std::string& url);
  void fail(const std::string& url, const std::string& error);

  WebViewDelegate* delegate() const { return delegate_; }

  std::vector<Load> loads;
  std::map<std::string, std::string> elements;  // element id → value
  std::vector<std::string> scripts;             // every evaluated script, in order
  std::vector<std::string> rejectedScripts;
  std::function<std::optional<std::string>(const std::string& script)> scriptHandler;
  int stopCount = 0;

 private:
  std::optional<std::string> run(const std::string& script);

  WebViewDelegate* delegate_ = nullptr;
  std::string currentUrl_;
  support::LifeGuard alive_;
};

// Makes scripted web views and keeps them for the test to drive.
class ScriptedWebViewFactory final : public WebViewFactory {
 public:
  std::shared_ptr<WebView> makeWebView() override;
  // The newest view made, or nullptr.
  ScriptedWebView* last() const { return views.empty() ? nullptr : views.back().get(); }
  std::vector<std::shared_ptr<ScriptedWebView>> views;
};

}  // namespace quizdeck::platform::headless
