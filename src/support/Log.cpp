#include "support/Log.h"

#include <algorithm>
#include <cctype>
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

namespace {

constexpr const char* kMask = "***";

// CR, LF and other control characters as visible escapes: a value cannot be
// split over two lines (where a pattern would see only its first part), and
// outside text cannot forge a log line.
std::string escapeControls(std::string_view text) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string percentEncoded(std::string_view text, bool lowerHex, bool spaceAsPlus) {
  const char* hex = lowerHex ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

// The forms a secret takes in a line: as typed (controls escaped),
// percent-encoded in either case, form-encoded.
std::vector<std::string> formsOf(std::string_view secret) {
  std::vector<std::string> forms{escapeControls(secret), percentEncoded(secret, false, false),
                                 percentEncoded(secret, true, false), percentEncoded(secret, false, true)};
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

bool replaceAll(std::string& text, const std::string& what) {
  bool changed = false;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 3)) {
    text.replace(at, what.size(), kMask);
    changed = true;
  }
  return changed;
}

// A secret this short (or empty) is masked where it stands but not looked
// for afterwards: it may be part of ordinary words or of the mask itself.
constexpr size_t kGuardedLength = 4;

}  // namespace

std::string redactSecrets(std::string_view raw) {
  std::string text = escapeControls(raw);
  // Cheap test first: most lines hold none of the shapes below.
  static const std::regex kCandidate(
      R"(\*|%2a|external-gateway/|pass|pwd|psw|session|token|ticket|st-|secret|cookie|authorization)",
      std::regex::icase);
  if (!std::regex_search(text, kCandidate)) return text;

  // A credential hand-off: "<address>*&*<name>*&*<password>" (its
  // separators perhaps percent-encoded); the password may hold spaces, so
  // everything after the first separator goes.
  static const std::regex kHandOff(R"((?:\*|%2a)(?:&|%26)(?:\*|%2a).*$)", std::regex::icase);
  text = std::regex_replace(text, kHandOff, std::string("*&*") + kMask);
  // name=value, name: value, "name":"value", name%3Dvalue for the names
  // secrets go by. A quoted value ends at its closing quote; a bare one at
  // the next separator of fields, so a password with spaces goes whole.
  static const std::regex kNamed(
      R"re(((?:pass(?:word|wd)?|pwd|psw|preLoginUserPSW|session_?key|token|ticket|secret|authorization)["']?\s*(?:[=:]|%3d|%3a)\s*)(?:"(?:[^"\\]|\\.)*"|'[^']*'|[^&;,}"'\s][^&;,}"']*))re",
      std::regex::icase);
  text = std::regex_replace(text, kNamed, std::string("$1") + kMask);
  // Sign-on service tickets wherever they stand.
  static const std::regex kServiceTicket(R"(\b(?:ST|TGT|PGT)-\d+-[A-Za-z0-9._-]+)");
  text = std::regex_replace(text, kServiceTicket, kMask);
  // Cookie headers carry session cookies whatever their names.
  static const std::regex kCookieHeader(R"(((?:set-)?cookie:\s*).*$)", std::regex::icase);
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

std::string redactSecrets(std::string_view raw, const std::vector<std::string_view>& secrets) {
  std::string text = escapeControls(raw);
  std::vector<std::vector<std::string>> forms;
  std::vector<std::vector<std::string>> guarded;
  for (const auto secret : secrets) {
    if (secret.empty()) continue;
    forms.push_back(formsOf(secret));
    if (secret.size() >= kGuardedLength) guarded.push_back(forms.back());
  }
  // Masking can join a mask to the text beside it into a secret again (a
  // secret made of asterisks); a few rounds settle every ordinary case and
  // the check below the rest.
  for (int round = 0; round < 4; ++round) {
    bool changed = false;
    for (const auto& secretForms : forms) {
      for (const auto& form : secretForms) changed |= replaceAll(text, form);
    }
    text = redactSecrets(text);
    if (!changed) break;
  }
  for (const auto& secretForms : guarded) {
    for (const auto& form : secretForms) {
      if (text.find(form) != std::string::npos) return "[a log line was withheld: it held a secret]";
    }
  }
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

void write(Level level, const std::string& raw, const std::vector<std::string_view>& secrets) {
  const std::string line = secrets.empty() ? redactSecrets(raw) : redactSecrets(raw, secrets);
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
