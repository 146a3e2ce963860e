#pragma once
// Starts the built quizdeck-sandbox (the organisation's servers on one local
// port) for one test: a free port chosen by the sandbox, a fresh state file
// in a temporary directory, the demo data unless told otherwise. The process
// is stopped (SIGTERM, then SIGKILL after a grace period) and its temporary
// directory removed when the object is destroyed.
//
// Usage:
//   quizdeck::testing::SandboxProcess sandbox;
//   ASSERT_TRUE(sandbox.running()) << sandbox.error();
//   httplib::Client http(sandbox.host(), sandbox.port());
//   http.set_default_headers({{SandboxProcess::kHookTokenHeader, sandbox.hookToken()}});
//   ... sandbox.baseUrl() == "http://127.0.0.1:PORT"
//
// The binary is <build dir>/sandbox/quizdeck-sandbox; the environment variable
// QUIZDECK_SANDBOX overrides it. Not copyable; use from one thread.

#include <string>
#include <vector>

namespace quizdeck::testing {

class SandboxProcess final {
 public:
  struct Options {
    // Extra command-line arguments, e.g. {"--data", dir}.
    std::vector<std::string> extraArguments;
    // State file to use; empty means a fresh one in a temporary directory.
    // Passing the statePath() of an earlier sandbox simulates a restart.
    std::string statePath;
    // How long to wait for the "listening on" line.
    int startTimeoutMs = 10000;
  };

  // Starts the sandbox with default options. On failure running() is false
  // and error() says why (binary missing, no listening line in time, ...).
  SandboxProcess();
  explicit SandboxProcess(Options options);
  ~SandboxProcess();

  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  bool running() const { return pid_ > 0 && port_ > 0; }
  const std::string& error() const { return error_; }

  // "http://127.0.0.1:PORT" (no trailing slash); empty when not running.
  const std::string& baseUrl() const { return baseUrl_; }
  std::string host() const { return "127.0.0.1"; }
  int port() const { return port_; }
  int pid() const { return pid_; }

  // The secret the sandbox printed at start-up, which its test hooks
  // (/__sandbox/...) ask for in the header X-Sandbox-Token.
  const std::string& hookToken() const { return hookToken_; }
  static constexpr const char* kHookTokenHeader = "X-Sandbox-Token";
  // How many gateway calls the sandbox has logged whose path holds
  // `fragment` (a service name such as "answerhandler.upanswer"); -1 when
  // the log cannot be read.
  int gatewayCallCount(const std::string& fragment) const;

  // The state file the sandbox keeps exam states and submissions in.
  const std::string& statePath() const { return statePath_; }
  // A scratch directory owned by this object (removed on destruction).
  const std::string& tempDir() const { return tempDir_; }

  // Stops the process now (SIGTERM, waits up to 5 s, then SIGKILL). Returns
  // true when it exited cleanly with status 0. Idempotent.
  bool stop();

  // The path of the sandbox binary these helpers start.
  static std::string binaryPath();

 private:
  void start(const Options& options);

  int pid_ = -1;
  int port_ = 0;
  int stdoutFd_ = -1;
  std::string baseUrl_;
  std::string hookToken_;
  std::string statePath_;
  std::string tempDir_;
  std::string error_;
  bool exitedCleanly_ = false;
};

}  // namespace quizdeck::testing
