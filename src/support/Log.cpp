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
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// `text` with its percent escapes (and, when asked, "+") decoded, and for
// each decoded character the range of `text` it came from.
struct DecodedView {
  std::string text;
  std::vector<std::size_t> begin;
  std::vector<std::size_t> end;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

DecodedView percentDecoded(const std::string& text, bool plusAsSpace) {
  DecodedView view;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t next = i + 1;
    char c = text[i];
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      c = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      next = i + 3;
    } else if (c == '+' && plusAsSpace) {
      c = ' ';
    }
    view.text += c;
    view.begin.push_back(i);
    view.end.push_back(next);
    i = next;
  }
  return view;
}

// The places of `text` that hold `secret`: as typed (with its controls
// escaped as the line's are), or percent-encoded in any mix of escaped and
// plain characters, either case, "+" for space or not. Sorted, merged.
std::vector<std::pair<std::size_t, std::size_t>> placesOf(const std::string& text, std::string_view secret) {
  std::vector<std::pair<std::size_t, std::size_t>> places;
  const std::string typed = escapeControls(secret);
  for (std::size_t at = text.find(typed); at != std::string::npos; at = text.find(typed, at + 1)) {
    places.emplace_back(at, at + typed.size());
  }
  for (const bool plusAsSpace : {false, true}) {
    const DecodedView view = percentDecoded(text, plusAsSpace);
    for (std::size_t at = view.text.find(secret); at != std::string::npos; at = view.text.find(secret, at + 1)) {
      places.emplace_back(view.begin[at], view.end[at + secret.size() - 1]);
    }
  }
  std::sort(places.begin(), places.end());
  std::vector<std::pair<std::size_t, std::size_t>> merged;
  for (const auto& place : places) {
    if (!merged.empty() && place.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, place.second);
    } else {
      merged.push_back(place);
    }
  }
  return merged;
}

bool maskPlaces(std::string& text, std::string_view secret) {
  const auto places = placesOf(text, secret);
  for (auto it = places.rbegin(); it != places.rend(); ++it) text.replace(it->first, it->second - it->first, kMask);
  return !places.empty();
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
  // Every name is looked at, also one inside another's value, and the
  // values' places are masked together.
  static const std::regex kName(
      R"re((?:pass(?:word|wd)?|pwd|psw|preLoginUserPSW|session_?key|token|ticket|secret|authorization)["']?\s*(?:[=:]|%3d|%3a)\s*)re",
      std::regex::icase);
  static const std::regex kValue(R"re("(?:[^"\\]|\\.)*"|'[^']*'|[^&;,}"'\s][^&;,}"']*)re");
  {
    std::vector<std::pair<std::size_t, std::size_t>> values;
    std::smatch name;
    for (auto from = text.cbegin(); std::regex_search(from, text.cend(), name, kName);) {
      const auto valueStart = name[0].second;
      std::smatch value;
      if (std::regex_search(valueStart, text.cend(), value, kValue, std::regex_constants::match_continuous)) {
        const auto begin = static_cast<std::size_t>(valueStart - text.cbegin());
        values.emplace_back(begin, begin + static_cast<std::size_t>(value.length(0)));
      }
      from = name[0].first + 1;
    }
    std::sort(values.begin(), values.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& place : values) {
      if (!merged.empty() && place.first <= merged.back().second) {
        merged.back().second = std::max(merged.back().second, place.second);
      } else {
        merged.push_back(place);
      }
    }
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) text.replace(it->first, it->second - it->first, kMask);
  }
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
  // Masking can join a mask to the text beside it into a secret again (a
  // secret made of asterisks); a few rounds settle every ordinary case and
  // the check below the rest.
  for (int round = 0; round < 4; ++round) {
    bool changed = false;
    for (const auto secret : secrets) {
      if (!secret.empty()) changed |= maskPlaces(text, secret);
    }
    text = redactSecrets(text);
    if (!changed) break;
  }
  for (const auto secret : secrets) {
    if (secret.size() >= kGuardedLength && !placesOf(text, secret).empty()) {
      return "[a log line was withheld: it held a secret]";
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
  std::shared_ptr<spdlog::logger> console;
  std::vector<std::shared_ptr<LogCapture::State>> captures;
  {
    std::lock_guard lock(sinks().mutex);
    console = sinks().console;
    captures = sinks().captures;
  }
  // Redaction runs several patterns over the line: a line no sink takes (a
  // debug line of a release build) is not worth it.
  const bool toConsole = console && console->should_log(toSpd(level));
  if (!toConsole && captures.empty()) return;
  const std::string line = secrets.empty() ? redactSecrets(raw) : redactSecrets(raw, secrets);
  if (toConsole) console->log(toSpd(level), "{}", line);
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
