/*
 * Records loads and evaluated scripts and answers the two form-field scripts against the
 * `elements` map. evaluate() posts work to the main loop, where run() tries the read pattern, then
 * the write pattern, then scriptHandler. The script runs only while the LifeGuard token taken at
 * evaluate() reports alive, and the callback runs either way. navigate(), finish() and fail() call
 * the delegate synchronously.
 */
#include "platform/headless/ScriptedWebView.h"

#include <cctype>
#include <regex>

#include <nlohmann/json.hpp>

#include "platform/Platform.h"
#include "support/Text.h"

namespace quizdeck::platform::headless {
namespace {

const std::regex& readPattern() {
  // The whole script must be one read; the id is any text without a single quote. Example:
  // "document.getElementById('user').value;" yields id "user".
  static const std::regex pattern(R"(^\s*document\.getElementById\('([^']*)'\)\.value\s*;?\s*$)");
  return pattern;
}
const std::regex& writePattern() {
  // Everything after '=' is captured, including newlines, so parseLiteral() alone decides whether
  // the value is acceptable.
  static const std::regex pattern(R"(^\s*document\.getElementById\('([^']*)'\)\.value\s*=\s*([\s\S]*)$)");
  return pattern;
}

// The value of `text` when it is exactly one JSON string literal, optionally
// in one pair of parentheses and followed by a semicolon.
std::optional<std::string> parseLiteral(std::string text) {
  // The text is trimmed, loses one trailing semicolon and one outer pair of parentheses, and must
  // then start with a double quote. Example: ("a\"b"); yields a"b, while "a" + x fails to parse
  // and yields nullopt.
  auto trim = [](std::string& s) { s = std::string(support::trim(s)); };
  trim(text);
  if (!text.empty() && text.back() == ';') text.pop_back();
  trim(text);
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    text = text.substr(1, text.size() - 2);
    trim(text);
  }
  if (text.size() < 2 || text.front() != '"') return std::nullopt;
  try {
    const auto value = nlohmann::json::parse(text);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Names compare ignoring case, and the first match wins. An absent header gives an empty string.
std::string ScriptedWebView::Load::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (support::equalsIgnoringCase(key, name)) return value;
  }
  return {};
}

ScriptedWebView::ScriptedWebView() {}

ScriptedWebView::~ScriptedWebView() { alive_.end(); }

void ScriptedWebView::loadRequest(const std::string& url, const std::string& method,
                                  const std::string& body, const WebHeaders& headers) {
  loads.push_back({url, method, body, headers, {}});
}

void ScriptedWebView::loadFile(const std::filesystem::path& path) {
  loads.push_back({"file://" + path.string(), "GET", {}, {}, path});
}

void ScriptedWebView::evaluate(const std::string& script, ScriptCallback callback) {
  scripts.push_back(script);
  const auto token = alive_.token();
  // The callback is invoked with nullopt when the token no longer reports alive.
  platform::mainLoop().post([this, token, script, callback = std::move(callback)] {
    std::optional<std::string> result;
    if (token.alive()) result = run(script);
    if (callback) callback(std::move(result));
  });
}

std::optional<std::string> ScriptedWebView::run(const std::string& script) {
  std::smatch match;
  if (std::regex_match(script, match, readPattern())) {
    const auto it = elements.find(match[1].str());
    if (it == elements.end()) return std::nullopt;  // getElementById gave null
    return it->second;
  }
  if (std::regex_match(script, match, writePattern())) {
    const std::string id = match[1].str();
    const auto value = parseLiteral(match[2].str());
    // Writes to an id not already in `elements` are rejected too, so tests must seed the fields a
    // script may set.
    if (!value || elements.find(id) == elements.end()) {
      rejectedScripts.push_back(script);
      return std::nullopt;
    }
    elements[id] = *value;
    // A successful write yields the new value, as an assignment expression would.
    return value;
  }
  if (scriptHandler) return scriptHandler(script);
  return std::nullopt;
}

bool ScriptedWebView::navigate(const std::string& url) {
  // A veto fires no start event and leaves currentUrl_ unchanged. With no delegate, every
  // navigation is allowed.
  if (delegate_ && !delegate_->webViewShouldStartLoad(url)) return false;
  if (delegate_) delegate_->webViewDidStartLoad(url);
  currentUrl_ = url;
  return true;
}

void ScriptedWebView::finish() { finish(currentUrl_); }

void ScriptedWebView::finish(const std::string& url) {
  currentUrl_ = url;
  if (delegate_) delegate_->webViewDidFinishLoad(url);
}

// currentUrl_ is left as it was.
void ScriptedWebView::fail(const std::string& url, const std::string& error) {
  if (delegate_) delegate_->webViewDidFailLoad(url, error);
}

std::shared_ptr<WebView> ScriptedWebViewFactory::makeWebView() {
  auto view = std::make_shared<ScriptedWebView>();
  // Each view is kept in `views`, so the test can reach it later through last().
  views.push_back(view);
  return view;
}

}  // namespace quizdeck::platform::headless
