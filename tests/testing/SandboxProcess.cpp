/*
 * Starts the sandbox binary with fork and execv, reading its stdout through a pipe until the first
 * two lines give the port and the hook token. A failed step leaves error_ set, stops any child
 * already started and leaves running() false. gatewayCallCount asks the running sandbox's log hook
 * over HTTP, and stop() ends the process; the destructor calls stop() and then removes the
 * temporary directory.
 */
#include "testing/SandboxProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace quizdeck::testing {

namespace {

// The sandbox must print these two lines first and in this order; start() parses what follows each
// prefix.
constexpr const char* kListeningPrefix = "listening on http://127.0.0.1:";
constexpr const char* kTokenPrefix = "hook token: ";

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

std::string SandboxProcess::binaryPath() {
  // The override counts only when the variable is set and not empty.
  if (const char* override = std::getenv("QUIZDECK_SANDBOX"); override != nullptr && *override != '\0') {
    return override;
  }
  return std::string(QUIZDECK_BINARY_DIR) + "/sandbox/quizdeck-sandbox";
}

SandboxProcess::SandboxProcess() : SandboxProcess(Options{}) {}

SandboxProcess::SandboxProcess(Options options) { start(options); }

// The process is stopped before its directory goes, since the default state file lives there;
// removal errors are ignored.
SandboxProcess::~SandboxProcess() {
  stop();
  if (!tempDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(tempDir_, ignored);
  }
}

void SandboxProcess::start(const Options& options) {
  const std::string binary = binaryPath();
  // Checking first gives a readable error instead of a child that exits with 127.
  if (access(binary.c_str(), X_OK) != 0) {
    error_ = "sandbox binary not found or not executable: " + binary;
    return;
  }

  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the directory it made.
  std::string pattern = (std::filesystem::temp_directory_path() / "quizdeck-sandbox-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = std::string("mkdtemp failed: ") + std::strerror(errno);
    return;
  }
  tempDir_ = pattern;
  statePath_ = options.statePath.empty() ? tempDir_ + "/state.json" : options.statePath;

  // Port 0 lets the sandbox choose one; its choice arrives in the listening line.
  std::vector<std::string> arguments = {binary, "--port", "0", "--state", statePath_};
  arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
  // argv points into the strings of arguments, which must stay alive until execv; execv needs the
  // closing nullptr.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC closes both ends in the child at exec; only the dup2 copy on stdout, which lacks the
  // flag, survives there.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::string("pipe failed: ") + std::strerror(errno);
    return;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error_ = std::string("fork failed: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return;
  }
  if (pid == 0) {
    // Child: the sandbox dies with the test program, even when it crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would ever come, so the child
    // gives up.
    if (getppid() != parent) _exit(127);
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv failed; the parent then reads end of file and reports that the
    // sandbox exited before listening.
    _exit(127);
  }
  // Without closing the parent's write end, read would never return 0 after the child exits.
  close(fds[1]);
  pid_ = pid;
  stdoutFd_ = fds[0];

  // Read the first two lines: "listening on http://127.0.0.1:PORT" and
  // "hook token: TOKEN".
  std::string output;
  const auto started = std::chrono::steady_clock::now();
  auto lineCount = [&output] { return std::count(output.begin(), output.end(), '\n'); };
  while (lineCount() < 2) {
    // The budget is recomputed on each pass: with 10000 ms and 3000 ms already spent, poll waits
    // at most 7000 ms.
    const long long left = options.startTimeoutMs - millisecondsSince(started);
    if (left <= 0) {
      error_ = "sandbox printed no listening and token lines within " + std::to_string(options.startTimeoutMs) + " ms";
      break;
    }
    pollfd descriptor{stdoutFd_, POLLIN, 0};
    const int ready = poll(&descriptor, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout or other poll error goes round again; the time check above ends the loop.
    if (ready <= 0) continue;
    char buffer[256];
    const ssize_t count = read(stdoutFd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // Zero means end of file: the child closed stdout or exited.
    if (count <= 0) {
      error_ = "sandbox exited before listening (output: \"" + output + "\")";
      break;
    }
    output.append(buffer, static_cast<size_t>(count));
  }
  // The child is stopped on any failure so no process outlives the object.
  if (!error_.empty()) {
    stop();
    return;
  }
  const std::string line = output.substr(0, output.find('\n'));
  std::string tokenLine = output.substr(line.size() + 1);
  tokenLine.erase(tokenLine.find('\n'));
  // rfind(prefix, 0) == 0 is a starts-with test.
  if (line.rfind(kListeningPrefix, 0) != 0 || tokenLine.rfind(kTokenPrefix, 0) != 0) {
    error_ = "unexpected first lines from sandbox: \"" + output + "\"";
    stop();
    return;
  }
  hookToken_ = tokenLine.substr(std::strlen(kTokenPrefix));
  // atoi stops at the first non-digit, giving 5123 in the example; text that is not a number gives
  // 0, which the range check rejects.
  port_ = std::atoi(line.c_str() + std::strlen(kListeningPrefix));
  if (port_ <= 0 || port_ > 65535) {
    error_ = "bad port in \"" + line + "\"";
    port_ = 0;
    stop();
    return;
  }
  baseUrl_ = "http://127.0.0.1:" + std::to_string(port_);
}

// Returns -1 when the sandbox is not running, the hook fails or the body is not a JSON array; an
// empty fragment matches every entry.
int SandboxProcess::gatewayCallCount(const std::string& fragment) const {
  if (!running()) return -1;
  httplib::Client http(host(), port_);
  http.set_default_headers({{kHookTokenHeader, hookToken_}});
  const auto reply = http.Get("/__sandbox/log?path=/external-gateway/");
  if (!reply || reply->status != 200) return -1;
  // Parsing without exceptions turns bad JSON into a discarded value, which fails the array check.
  const auto log = nlohmann::json::parse(reply->body, nullptr, false);
  if (!log.is_array()) return -1;
  int count = 0;
  for (const auto& entry : log) {
    // An entry without a "path" counts as an empty path, which only an empty fragment matches.
    if (entry.value("path", std::string()).find(fragment) != std::string::npos) ++count;
  }
  return count;
}

// Polls waitpid every 5 ms for up to 5 s after SIGTERM; a waitpid error other than EINTR ends the
// wait early.
bool SandboxProcess::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    bool reaped = false;
    const auto started = std::chrono::steady_clock::now();
    while (millisecondsSince(started) < 5000) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_ || (done < 0 && errno != EINTR)) {
        reaped = done == pid_;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last non-blocking try, then SIGKILL and a blocking wait; exitedCleanly_ is updated only
    // when the process was reaped.
    if (!reaped && waitpid(pid_, &status, WNOHANG) != pid_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    } else {
      exitedCleanly_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Clearing pid_ makes later calls skip the signals and just return the stored exitedCleanly_.
    pid_ = -1;
    port_ = 0;
    baseUrl_.clear();
  }
  if (stdoutFd_ >= 0) {
    close(stdoutFd_);
    stdoutFd_ = -1;
  }
  return exitedCleanly_;
}

}  // namespace quizdeck::testing
