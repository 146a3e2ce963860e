#pragma once
// The subcommands of quizdeck-cli. A group of commands registers itself with
// one function (registerCryptoCommands, ...) called from main.cpp; the table
// dispatches on the leading words of the command line, prints the global and
// per-command help, and turns errors into a one-line message on stderr and a
// non-zero exit.

#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quizdeck::cli {

// What a command gets: its own arguments (after the command words) and the
// three standard streams.
struct CommandContext {
  std::vector<std::string> args;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;

  // The argument at `index`, or standard input when it is "-" or missing
  // (one trailing line break removed; at most kMaxInput bytes). Throws
  // UsageError when input is too large.
  std::string argOrStdin(std::size_t index) const;
  // The argument at `index`; UsageError naming `what` when it is missing.
  const std::string& required(std::size_t index, const char* what) const;
};

inline constexpr std::size_t kMaxInput = 16 * 1024 * 1024;

// Bad input or arguments: reported as "quizdeck-cli <command>: <message>"
// on stderr with exit status 1 (2 for a usage error).
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct UsageError : CommandError {
  using CommandError::CommandError;
};

struct Command {
  std::string name;     // one or more words, e.g. "sign" or "package check"
  std::string usage;    // arguments, e.g. "PAYLOAD_JSON SESSION_KEY APP_KEY"
  std::string summary;  // one line for the global help
  std::string help;     // paragraphs for "<command> --help"
  // Prints the result alone on ctx.out; returns the exit status.
  std::function<int(CommandContext&)> run;
};

class CommandTable final {
 public:
  void add(Command command);
  // Runs the command line (argv without the program name).
  int dispatch(const std::vector<std::string>& argv, std::istream& in, std::ostream& out, std::ostream& err) const;

 private:
  void printHelp(std::ostream& out) const;
  std::vector<Command> commands_;
};

// Registration functions of the command groups.
void registerCryptoCommands(CommandTable& table);
void registerNetworkCommands(CommandTable& table);
void registerStoreCommands(CommandTable& table);

}  // namespace quizdeck::cli
