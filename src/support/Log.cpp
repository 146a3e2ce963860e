#include "support/Log.h"

#include <algorithm>
#include <mutex>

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

void write(Level level, const std::string& line) {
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
