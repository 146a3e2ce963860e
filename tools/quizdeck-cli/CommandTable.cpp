/*
 * Finds the command for a command line, runs it, and turns its outcome into an exit status.
 * dispatch picks the registered Command whose whitespace-separated name words form the longest
 * prefix of argv, and passes the remaining words to it as CommandContext args. Help flags and
 * errors are handled here, so a command's run only prints its result and may throw.
 * CommandContext's helpers give commands positional arguments or standard input.
 */
#include "CommandTable.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace quizdeck::cli {
namespace {

// Splits a command name on whitespace: "package check" becomes {"package", "check"}.
std::vector<std::string> words(const std::string& name) {
  std::istringstream stream(name);
  return {std::istream_iterator<std::string>(stream), std::istream_iterator<std::string>()};
}

}  // namespace

std::string CommandContext::argOrStdin(std::size_t index) const {
  if (index < args.size() && args[index] != "-") return args[index];
  std::string text;
  char buffer[65536];
  // A short final read sets failbit but still reports its byte count, so the loop appends that
  // last partial chunk. The next read returns nothing and the loop stops.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // The check runs after each append, so up to one buffer beyond kMaxInput is held before the
    // CommandError, which exits with status 1.
    if (text.size() > kMaxInput) throw CommandError("standard input is larger than 16 MiB");
  }
  // Only one line ending is removed: "abc\r\n" gives "abc", but "abc\n\n" gives "abc\n".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

const std::string& CommandContext::required(std::size_t index, const char* what) const {
  if (index >= args.size()) throw UsageError(std::string("missing ") + what);
  return args[index];
}

void CommandTable::add(Command command) { commands_.push_back(std::move(command)); }

void CommandTable::printHelp(std::ostream& out) const {
  out << "usage: quizdeck-cli <command> [arguments]\n"
         "       quizdeck-cli <command> --help\n\n"
         "Where an argument may be \"-\" (or is left out), it is read from standard input.\n\n"
         "commands:\n";
  std::size_t width = 0;
  for (const auto& c : commands_) width = std::max(width, c.name.size());
  for (const auto& c : commands_) {
    // Names are padded to the longest name plus two spaces. With "blowfish-encrypt" (16) in the
    // table, "sign" is followed by 14 spaces.
    out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << c.summary << "\n";
  }
}

int CommandTable::dispatch(const std::vector<std::string>& argv, std::istream& in, std::ostream& out,
                           std::ostream& err) const {
  // A bare invocation is a usage error: help goes to err with status 2. An explicit help request
  // goes to out with status 0.
  if (argv.empty() || argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
    printHelp(argv.empty() ? err : out);
    return argv.empty() ? 2 : 0;
  }
  // The command with the most leading words matching the line.
  const Command* found = nullptr;
  std::size_t used = 0;
  for (const auto& c : commands_) {
    const auto name = words(c.name);
    // The strict > keeps the first-registered command when two names of equal length match. The
    // longest match wins, so "package check x.zip" uses two words even if a one-word "package"
    // existed.
    if (name.size() <= argv.size() && std::equal(name.begin(), name.end(), argv.begin()) && name.size() > used) {
      found = &c;
      used = name.size();
    }
  }
  if (!found) {
    err << "quizdeck-cli: unknown command '" << argv[0] << "' (see quizdeck-cli --help)\n";
    return 2;
  }
  CommandContext ctx{std::vector<std::string>(argv.begin() + static_cast<std::ptrdiff_t>(used), argv.end()), in, out,
                     err};
  // A help flag anywhere among the remaining arguments shows the command's help instead of running
  // it, even when it stands where an option's value is expected.
  if (std::find_if(ctx.args.begin(), ctx.args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; }) !=
      ctx.args.end()) {
    out << "usage: quizdeck-cli " << found->name << (found->usage.empty() ? "" : " ") << found->usage << "\n\n"
        << found->summary << "\n";
    if (!found->help.empty()) out << "\n" << found->help << (found->help.back() == '\n' ? "" : "\n");
    return 0;
  }
  try {
    return found->run(ctx);
  } catch (const UsageError& e) {
    err << "quizdeck-cli " << found->name << ": " << e.what() << " (usage: quizdeck-cli " << found->name << " "
        << found->usage << ")\n";
    return 2;
  } catch (const std::exception& e) {
    err << "quizdeck-cli " << found->name << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace quizdeck::cli
