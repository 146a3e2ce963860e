// quizdeck-sandbox: the organisation's servers on one local port.
//   quizdeck-sandbox [--port N] [--data DIR] [--state FILE] [--threads N]
//                    [--hook-token-file FILE]
// Prints "listening on http://127.0.0.1:PORT" as its first line once it
// accepts connections, and "hook token: TOKEN" as its second (the secret the
// test hooks ask for); SIGINT or SIGTERM stop it cleanly.
//   quizdeck-sandbox --port N --print-config
// Prints the client's configuration file (quizdeck.conf) naming this
// sandbox at port N as every server of the organisation, and exits.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "FaultInjector.h"
#include "Modules.h"
#include "PaperStore.h"
#include "RequestLog.h"
#include "SandboxState.h"

namespace {

std::string defaultDataDir(const char* argv0) {
  std::error_code error;
  const auto self = std::filesystem::canonical("/proc/self/exe", error);
  const auto beside = (error ? std::filesystem::path(argv0) : self).parent_path() / "data";
  if (std::filesystem::exists(beside / "users.json")) return beside.string();
  return QUIZDECK_SANDBOX_DATA_DIR;
}

// Kept-alive connections would hold the worker threads (and so the exit) for
// their idle time-out; on stop they are shut down at once.
void closeClientConnections(int port) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) continue;
    sockaddr_in peer{};
    length = sizeof peer;
    if (ntohs(local.sin_port) == port && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
      shutdown(fd, SHUT_RDWR);
    }
  }
}

// The server library listens with a backlog of 5, so a burst of clients
// connecting at once would wait for SYN retries; listening again on the
// same socket widens the queue.
void widenListenBacklog(int port) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) continue;
    sockaddr_in peer{};
    length = sizeof peer;
    if (ntohs(local.sin_port) == port && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
      listen(fd, 1024);
      return;
    }
  }
}

int usage() {
  std::cerr << "usage: quizdeck-sandbox [--port N] [--data DIR] [--state FILE] [--threads N]"
               " [--hook-token-file FILE]\n"
               "       quizdeck-sandbox --port N --print-config\n";
  return 2;
}

// Writes the hook token where only this user can read it.
bool writeTokenFile(const std::string& path, const std::string& token) {
  const mode_t old = umask(077);
  FILE* file = std::fopen(path.c_str(), "w");
  umask(old);
  if (!file) return false;
  const bool ok = std::fprintf(file, "%s\n", token.c_str()) > 0;
  return std::fclose(file) == 0 && ok;
}

// The client's configuration for a sandbox at `port` of this machine, in the
// format of /etc/quizdeck/quizdeck.conf (see quizdeck(1)).
std::string clientConfig(int port) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::string text = "{\n";
  const char* keys[] = {"ssoBase", "gatewayBase", "portalBase", "userPortalBase", "autoUpdateBase"};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    text += std::string("  \"") + keys[i] + "\": \"" + base + "\"" + (i + 1 < std::size(keys) ? ",\n" : "\n");
  }
  return text + "}\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quizdeck::sandbox;
  int port = 0;
  int threads = 48;
  std::string dataDir = defaultDataDir(argv[0]);
  std::string statePath;
  std::string tokenFile;
  bool printConfig = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--print-config") {
      printConfig = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (argument == "--port") {
      port = std::atoi(value.c_str());
    } else if (argument == "--data") {
      dataDir = value;
    } else if (argument == "--state") {
      statePath = value;
    } else if (argument == "--hook-token-file") {
      tokenFile = value;
    } else if (argument == "--threads") {
      threads = std::max(2, std::atoi(value.c_str()));
    } else {
      return usage();
    }
  }

  if (printConfig) {
    if (port <= 0 || port > 65535) {
      std::cerr << "quizdeck-sandbox: --print-config needs the port the sandbox listens on (--port N)\n";
      return 2;
    }
    std::cout << clientConfig(port);
    return 0;
  }

  SandboxCatalog catalog;
  std::string error;
  if (!SandboxCatalog::load(dataDir, catalog, error)) {
    std::cerr << "quizdeck-sandbox: " << error << "\n";
    return 1;
  }

  // Signals are taken by one waiting thread, not by a handler, so stopping
  // the server happens in ordinary code.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  SandboxState state(std::move(catalog), statePath);
  PaperStore papers((std::filesystem::path(dataDir) / "papers").string());
  RequestLog log;
  FaultInjector faults;
  httplib::Server server;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // A reply goes out as a header write and a body write; with Nagle's
  // algorithm the body waits for the client's delayed ACK of the header
  // (40 ms on Linux) on every page, form and package.
  server.set_tcp_nodelay(true);
  SandboxContext context{server, state, papers, log, faults, dataDir, makeHookToken(), 0, {}};
  registerAllModules(context);

  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) {
    std::cerr << "quizdeck-sandbox: cannot listen on 127.0.0.1:" << port << "\n";
    return 1;
  }

  context.listenPort = bound;
  if (!tokenFile.empty() && !writeTokenFile(tokenFile, context.hookToken)) {
    std::cerr << "quizdeck-sandbox: cannot write the hook token to " << tokenFile << "\n";
    return 1;
  }
  widenListenBacklog(bound);
  server.set_keep_alive_max_count(100);

  std::thread signalWaiter([&server, stopSignals, bound] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    closeClientConnections(bound);
  });

  std::printf("listening on http://127.0.0.1:%d\nhook token: %s\n", bound, context.hookToken.c_str());
  std::fflush(stdout);
  std::cerr << "quizdeck-sandbox: data " << dataDir << (statePath.empty() ? "" : ", state " + statePath) << "\n";

  const bool ok = server.listen_after_bind();
  if (!ok && server.is_running()) server.stop();
  // The waiter is still in sigwait when the server stopped by itself.
  pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  return 0;
}
