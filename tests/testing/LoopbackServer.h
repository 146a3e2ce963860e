#pragma once
// An HTTP server on a free loopback port for tests that need a real far
// side (cpp-httplib on a thread of its own). Register handlers on server()
// at any time; the server runs from construction (it already accepts when
// the constructor returns) until destruction.

#include <httplib.h>

#include <string>
#include <thread>

namespace quizdeck::testing {

class LoopbackServer final {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& server() { return server_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  // The same address through the name "localhost".
  std::string localhostUrl(const std::string& path) const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace quizdeck::testing
