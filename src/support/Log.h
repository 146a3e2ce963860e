#pragma once
// Leveled logging. Debug lines go to the console once start-up has registered
// the console logger; until then, and in tests, they are kept quietly (tests
// may capture them with LogCapture). Nothing is shown to the user from a log
// line. Thread-safe.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <spdlog/fmt/fmt.h>

namespace quizdeck::log {

enum class Level { debug, info, warn, error };

// A value the caller knows to be secret (a password, a session key, a
// ticket): formatted as "***", and every other place of the line that holds
// it (as typed, percent-encoded or form-encoded, e.g. inside an address
// logged beside it) is masked too. Holds a view: use it within the call.
//   log::debug("signed on as {} with {}", name, log::secret(password));
struct Secret {
  std::string_view value;
};
inline Secret secret(std::string_view value) { return Secret{value}; }

// Writes `line` once masked: first every place of each of `secrets`, then
// the shapes secrets go by (redactSecrets); a line that would still show
// one of `secrets` is withheld whole.
void write(Level level, const std::string& line, const std::vector<std::string_view>& secrets = {});

namespace detail {
template <class T>
void collectSecret(std::vector<std::string_view>& secrets, const T& argument) {
  if constexpr (std::is_same_v<std::decay_t<T>, Secret>) secrets.push_back(argument.value);
}
template <class... Args>
void writeFormatted(Level level, fmt::format_string<Args...> format, Args&&... args) {
  std::vector<std::string_view> secrets;
  (collectSecret(secrets, args), ...);
  write(level, fmt::format(format, std::forward<Args>(args)...), secrets);
}
}  // namespace detail

template <class... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  detail::writeFormatted(Level::debug, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  detail::writeFormatted(Level::info, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  detail::writeFormatted(Level::warn, format, std::forward<Args>(args)...);
}
template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  detail::writeFormatted(Level::error, format, std::forward<Args>(args)...);
}

// The second net, for lines whose secrets the caller did not name: control
// characters are escaped (a CR or LF cannot split a value, or forge a line),
// then hand-off addresses, named values (password, pwd, session key, token,
// ticket ...; plain, quoted or percent-encoded), cookie headers and gateway
// addresses are masked by their shape.
std::string redactSecrets(std::string_view line);

// `line` with every place of each of `secrets` masked (as typed, with its
// control characters escaped as redactSecrets does, percent-encoded in upper
// or lower case, form-encoded), then redactSecrets; when one of `secrets`
// (of four characters or more) would still show, a notice in place of the
// line. Empty secrets are ignored.
std::string redactSecrets(std::string_view line, const std::vector<std::string_view>& secrets);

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

template <>
struct fmt::formatter<quizdeck::log::Secret> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const quizdeck::log::Secret&, Context& context) const {
    return fmt::formatter<std::string_view>::format("***", context);
  }
};
