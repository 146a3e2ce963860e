#pragma once
// Hands an address to the system (another application opens it). Main thread.

#include <string>

namespace quizdeck::platform {

class UrlOpener {
 public:
  UrlOpener() = default;
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;
  virtual ~UrlOpener() = default;
  // Returns false when no handler took the address.
  virtual bool openURL(const std::string& url) = 0;
};

}  // namespace quizdeck::platform
