/*
 * Binds a cpp-httplib server to a free loopback port, serves it from a thread of its own and
 * builds URLs for that port.
 */
#include "testing/LoopbackServer.h"

namespace quizdeck::testing {

LoopbackServer::LoopbackServer() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() {
  // stop() makes listen_after_bind return on the server thread, so the join below can finish.
  server_.stop();
  thread_.join();
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackServer::localhostUrl(const std::string& path) const {
  return "http://localhost:" + std::to_string(port_) + path;
}

}  // namespace quizdeck::testing
