#pragma once
// What every route module of the sandbox works with: the HTTP server, the
// exam state, the paper packages, the request log and the fault rules. A
// module is one function `registerXxx(SandboxContext&)` that adds its routes
// (see Modules.cpp); handlers run on the server's worker threads, so shared
// data of a module needs its own lock. A module with state of its own
// registers what POST /__sandbox/reset clears with onReset().

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace quizdeck::sandbox {

class SandboxState;
class PaperStore;
class RequestLog;
class FaultInjector;

struct SandboxContext {
  httplib::Server& server;
  SandboxState& state;
  PaperStore& papers;
  RequestLog& log;
  FaultInjector& faults;
  std::string dataDir;
  // The secret every /__sandbox/ request must carry in X-Sandbox-Token: a
  // web page on the same machine can reach the port, but cannot read the
  // token from the sandbox's standard output.
  std::string hookToken;
  // The port the server listens on, set once it is bound; every request's
  // Host must name it (127.0.0.1:PORT or localhost:PORT), so a page whose
  // own host name was re-pointed at 127.0.0.1 (DNS rebinding) is refused.
  int listenPort = 0;
  // Run (in registration order) by POST /__sandbox/reset. Register before
  // the server starts listening.
  std::vector<std::function<void()>> resetHooks;

  void onReset(std::function<void()> hook) { resetHooks.push_back(std::move(hook)); }
};

// True while the request this thread serves is to be answered with an
// injected HTTP status (a fault rule on a request with a body): a handler
// with side effects returns at once, as if the server had failed before it.
bool statusFaultPending();

// True when `host` (a Host header) names this server: 127.0.0.1:PORT or
// localhost:PORT, nothing else.
bool hostIsOurs(std::string_view host, int port);

// True when `given` equals `token` (a non-empty token), compared in time
// independent of where they differ.
bool hookTokenMatches(std::string_view given, std::string_view token);

// A fresh random token: 32 hex digits from the kernel's random source.
std::string makeHookToken();

// Milliseconds since 1970 from the real clock (the sandbox is a server).
int64_t nowMilliseconds();

// Compact JSON; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpJson(const nlohmann::json& value);

// Sets a JSON body ("application/json; charset=utf-8") and the status.
void replyJson(httplib::Response& response, const nlohmann::json& value, int status = 200);

// "http://<Host header>" of the request, for absolute addresses in replies
// (falls back to the local address when the Host header is missing).
std::string requestBaseUrl(const httplib::Request& request);

// Text made safe for HTML element content and quoted attribute values.
std::string htmlEscape(std::string_view text);

}  // namespace quizdeck::sandbox
