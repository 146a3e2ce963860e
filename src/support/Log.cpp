#include "support/Log.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <regex>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace quizdeck::log {

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

namespace {

struct Sinks {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::vector<std::shared_ptr<LogCapture::State>> captures;
};

Sinks& sinks() {
  static Sinks s;
  return s;
}

spdlog::level::level_enum toSpd(Level level) {
  switch (level) {
    case Level::debug: return spdlog::level::debug;
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    case Level::error: return spdlog::level::err;
  }
  return spdlog::level::debug;
}

}  // namespace

std::string redactSecrets(std::string_view line) {
  static const char* kMask = "***";
  // Cheap test first: most lines hold none of the shapes below.
  static const std::regex kCandidate(
      R"(\*&\*|external-gateway/|pass|pwd|psw|session|token|secret|cookie|authorization)", std::regex::icase);
  std::string text(line);
  if (!std::regex_search(text, kCandidate)) return text;

  // A credential hand-off: "<address>*&*<name>*&*<password>" and any
  // fragment of it.
  static const std::regex kHandOff(R"(\*&\*\S*)");
  text = std::regex_replace(text, kHandOff, std::string("*&*") + kMask);
  // name=value, name: value, "name":"value" for the names secrets go by.
  static const std::regex kNamed(
      R"re(((?:pass(?:word|wd)?|pwd|psw|preLoginUserPSW|session_?key|token|secret|authorization)["']?\s*[=:]\s*["']?)([^\s&"',;}]+))re",
      std::regex::icase);
  text = std::regex_replace(text, kNamed, std::string("$1") + kMask);
  // Cookie headers carry session cookies whatever their names.
  static const std::regex kCookieHeader(R"(((?:set-)?cookie:\s*)[^\r\n]*)", std::regex::icase);
  text = std::regex_replace(text, kCookieHeader, std::string("$1") + kMask);
  // Gateway addresses: ".../external-gateway/<session key>/<app id>/..." for
  // a service call, ".../external-gateway/<app id>/<user id>/<token>" for a
  // session-key request.
  static const std::regex kSessionRequest(R"((external-gateway/\d+/[^/\s?#]+/)[^/\s?#]+)");
  text = std::regex_replace(text, kSessionRequest, std::string("$1") + kMask);
  static const std::regex kServiceCall(R"((external-gateway/)(?!\d+/|\*\*\*)[^/\s?#]+)");
  text = std::regex_replace(text, kServiceCall, std::string("$1") + kMask);
  return text;
}

Level consoleLevelFor(std::string_view setting, bool releaseBuild) {
  if (setting == "debug") return Level::debug;
  if (setting == "info") return Level::info;
  if (setting == "warn") return Level::warn;
  if (setting == "error") return Level::error;
  return releaseBuild ? Level::info : Level::debug;
}

Level defaultConsoleLevel() {
  const char* setting = std::getenv("QUIZDECK_LOG_LEVEL");
#ifdef NDEBUG
  constexpr bool kRelease = true;
#else
  constexpr bool kRelease = false;
#endif
  return consoleLevelFor(setting ? std::string_view(setting) : std::string_view(), kRelease);
}

void write(Level level, const std::string& raw) {
  const std::string line = redactSecrets(raw);
  std::shared_ptr<spdlog::logger> console;
  std::vector<std::shared_ptr<LogCapture::State>> captures;
  {
    std::lock_guard lock(sinks().mutex);
    console = sinks().console;
    captures = sinks().captures;
  }
  if (console) console->log(toSpd(level), "{}", line);
  for (auto& c : captures) {
    std::lock_guard lock(c->mutex);
    c->lines.push_back(line);
  }
}

void registerConsoleLogger(Level level) {
  std::lock_guard lock(sinks().mutex);
  if (!sinks().console) {
    sinks().console = spdlog::stderr_color_mt("quizdeck");
    sinks().console->set_pattern("%H:%M:%S.%e %^%l%$ %v");
  }
  sinks().console->set_level(toSpd(level));
}

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  std::lock_guard lock(sinks().mutex);
  sinks().captures.push_back(state_);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(sinks().mutex);
  std::erase(sinks().captures, state_);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(const std::string& fragment) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->lines.begin(), state_->lines.end(),
                     [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
}

}  // namespace quizdeck::log
