#pragma once
// Faults that tests ask for by path prefix: a delay, a plain HTTP status, a
// dropped connection (no reply at all) or a reply cut short after N bytes of
// its body. A rule applies to the next `count` matching requests (0 or less:
// until the next reset). Routes under /__sandbox/ are never faulted.
// Thread-safe.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quizdeck::sandbox {

struct FaultRule {
  std::string pathPrefix;
  std::string method;  // empty: any
  int delayMs = 0;
  int status = 0;      // 0: none
  std::string body;    // body of the status reply
  bool drop = false;
  long long cutAfterBytes = -1;  // -1: none
  int count = 1;
};

class FaultInjector final {
 public:
  // Adds rules from a JSON object or an array of objects ({"rules": [...]} too).
  // Returns false (and adds nothing) when the text does not describe rules.
  bool add(const nlohmann::json& description, std::string& error);

  // The rule for this request, if any, counting it as used.
  std::optional<FaultRule> take(const std::string& method, const std::string& path);

  nlohmann::json describe() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
};

}  // namespace quizdeck::sandbox
