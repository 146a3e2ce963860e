#pragma once
// Leveled logging. Debug lines go to the console once start-up has registered
// the console logger; until then, and in tests, they are kept quietly (tests
// may capture them with LogCapture). Nothing is shown to the user from a log
// line. Thread-safe.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/fmt/fmt.h>

namespace quizdeck::log {

enum class Level { debug, info, warn, error };

void write(Level level, const std::string& line);

template <class... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::debug, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::warn, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  write(Level::error, fmt::format(format, std::forward<Args>(args)...));
}

// Every line passes through redactSecrets before it reaches a sink, so no
// log line carries a password, a session key or a token at any level.
std::string redactSecrets(std::string_view line);

// The console level a build starts with: `setting` ("debug", "info",
// "warn", "error"; from $QUIZDECK_LOG_LEVEL) when it names one, else info for
// a release build and debug otherwise.
Level consoleLevelFor(std::string_view setting, bool releaseBuild);
Level defaultConsoleLevel();

// Sends every line at `level` or above to standard error, with colours on a
// terminal. Called once at start-up.
void registerConsoleLogger(Level level = defaultConsoleLevel());

// Keeps every line written while it lives (for tests). Nestable.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  bool contains(const std::string& fragment) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quizdeck::log
