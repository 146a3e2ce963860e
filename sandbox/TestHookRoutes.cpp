// Test hooks: every request is logged and may be faulted before it is
// routed; /__sandbox/{log,faults,reset,config} let tests look and steer.

#include <sys/socket.h>
#include <netinet/in.h>

#include <chrono>
#include <thread>

#include "FaultInjector.h"
#include "Modules.h"
#include "RequestLog.h"
#include "SandboxState.h"

namespace quizdeck::sandbox {

namespace {

// What the fault rule of the request this thread is serving still asks for
// once the handler has run.
thread_local long long pendingCut = -1;
thread_local int pendingStatus = 0;
thread_local std::string pendingBody;

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return -1;
}

// Closes the connection of `request` without a reply. The server does not
// hand out its sockets, so the one whose far end is the client's port is
// looked up; the server closes the descriptor itself afterwards.
void dropConnection(const httplib::Request& request) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (portOf(peer) == request.remote_port && portOf(local) == request.local_port) {
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

int64_t queryNumber(const httplib::Request& request, const char* name, int64_t fallback) {
  if (!request.has_param(name)) return fallback;
  try {
    return std::stoll(request.get_param_value(name));
  } catch (...) {
    return fallback;
  }
}

}  // namespace

bool statusFaultPending() { return pendingStatus != 0; }

void registerTestHooks(SandboxContext& context) {
  RequestLog& log = context.log;
  FaultInjector& faults = context.faults;

  context.server.set_pre_routing_handler([&context, &faults](const httplib::Request& request,
                                                             httplib::Response& response) {
    pendingCut = -1;
    pendingStatus = 0;
    // Every route: only requests addressed to this server by its own name.
    if (!hostIsOurs(request.get_header_value("Host"), context.listenPort)) {
      response.status = 421;
      response.set_content("this server answers only to 127.0.0.1:" + std::to_string(context.listenPort) +
                               " and localhost:" + std::to_string(context.listenPort),
                           "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The hooks steer the whole server: only whoever started it may use them.
    if (request.path.rfind("/__sandbox/", 0) == 0 &&
        !hookTokenMatches(request.get_header_value("X-Sandbox-Token"), context.hookToken)) {
      replyJson(response, {{"error", "missing or wrong X-Sandbox-Token"}}, 403);
      return httplib::Server::HandlerResponse::Handled;
    }
    const auto rule = faults.take(request.method, request.path);
    if (!rule) return httplib::Server::HandlerResponse::Unhandled;
    if (rule->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule->delayMs));
    if (rule->drop) {
      dropConnection(request);
      response.status = 500;
      return httplib::Server::HandlerResponse::Handled;
    }
    // The body of a request is read only after this point; replying now would
    // leave it on a kept-alive connection, where it would be taken for the
    // next request. Such a reply is made once the body has been read
    // (handlers with side effects skip their work, see statusFaultPending).
    const bool hasBody = request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0";
    if (rule->status != 0 && hasBody) {
      pendingStatus = rule->status;
      pendingBody = rule->body;
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (rule->status != 0) {
      response.status = rule->status;
      response.set_content(rule->body.empty() ? "injected fault" : rule->body, "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    pendingCut = rule->cutAfterBytes;
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // A cut reply announces its full length, sends only the first N bytes of
  // its body and then closes the connection.
  // Requests are logged here, before the reply is written, so a test that
  // has its reply finds the request in the log.
  context.server.set_post_routing_handler([&log](const httplib::Request& request, httplib::Response& response) {
    if (!(request.method == "GET" && request.path == "/__sandbox/log")) log.record(request);
    if (pendingStatus != 0) {
      response.status = pendingStatus;
      response.headers.erase("Content-Type");
      response.headers.erase("Content-Length");
      response.set_content(pendingBody.empty() ? "injected fault" : pendingBody, "text/plain; charset=utf-8");
      // The length was settled before this handler; announce the new body's.
      response.set_header("Content-Length", std::to_string(response.body.size()));
      pendingStatus = 0;
      return;
    }
    if (pendingCut < 0) return;
    const size_t cut = static_cast<size_t>(pendingCut);
    pendingCut = -1;
    auto body = std::make_shared<std::string>(std::move(response.body));
    response.body.clear();
    const std::string contentType = response.get_header_value("Content-Type");
    response.headers.erase("Content-Type");
    response.headers.erase("Content-Length");
    response.set_header("Content-Length", std::to_string(body->size()));
    response.set_content_provider(
        body->size(), contentType.empty() ? "application/octet-stream" : contentType.c_str(),
        [body, cut](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset >= cut) return false;
          const size_t end = std::min(cut, body->size());
          sink.write(body->data() + offset, end - offset);
          return true;
        });
  });

  context.server.Get("/__sandbox/log", [&log](const httplib::Request& request, httplib::Response& response) {
    replyJson(response, log.entries(queryNumber(request, "since", 0), request.get_param_value("path")));
  });

  context.server.Get("/__sandbox/faults", [&faults](const httplib::Request&, httplib::Response& response) {
    replyJson(response, faults.describe());
  });

  context.server.Post("/__sandbox/faults", [&faults](const httplib::Request& request, httplib::Response& response) {
    const auto description = nlohmann::json::parse(request.body, nullptr, false);
    std::string error = "body is not JSON";
    if (description.is_discarded() || !faults.add(description, error)) {
      replyJson(response, {{"error", error}}, 400);
      return;
    }
    replyJson(response, faults.describe());
  });

  context.server.Delete("/__sandbox/faults", [&faults](const httplib::Request&, httplib::Response& response) {
    faults.clear();
    replyJson(response, nlohmann::json::array());
  });

  context.server.Post("/__sandbox/reset", [&context](const httplib::Request&, httplib::Response& response) {
    context.state.reset();
    context.faults.clear();
    context.log.clear();
    for (const auto& hook : context.resetHooks) hook();
    replyJson(response, {{"reset", true}});
  });

  context.server.Get("/__sandbox/config", [&context](const httplib::Request&, httplib::Response& response) {
    replyJson(response, context.state.read([](const nlohmann::json&, const nlohmann::json& config) { return config; }));
  });

  context.server.Post("/__sandbox/config", [&context](const httplib::Request& request, httplib::Response& response) {
    const auto changes = nlohmann::json::parse(request.body, nullptr, false);
    if (changes.is_discarded() || !changes.is_object()) {
      replyJson(response, {{"error", "body must be a JSON object"}}, 400);
      return;
    }
    const auto defaults = SandboxState::defaultConfig();
    for (const auto& [key, value] : changes.items()) {
      if (!defaults.contains(key)) {
        replyJson(response, {{"error", "unknown setting: " + key}}, 400);
        return;
      }
    }
    replyJson(response, context.state.write([&changes](nlohmann::json&, nlohmann::json& config) {
      for (const auto& [key, value] : changes.items()) config[key] = value;
      return config;
    }));
  });
}

}  // namespace quizdeck::sandbox
