#pragma once
// The most recent requests the sandbox received (method, path, query,
// headers, body), for tests to check what the client sent. Thread-safe.

#include <cstdint>
#include <deque>
#include <mutex>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace quizdeck::sandbox {

class RequestLog final {
 public:
  explicit RequestLog(size_t capacity = 500) : capacity_(capacity) {}

  // Records one request; the oldest entry falls out when the log is full.
  void record(const httplib::Request& request);

  // Entries with an id above `since`, oldest first; `pathPrefix` filters.
  nlohmann::json entries(int64_t since, const std::string& pathPrefix) const;

  void clear();

 private:
  mutable std::mutex mutex_;
  const size_t capacity_;
  int64_t nextId_ = 1;
  std::deque<nlohmann::json> entries_;
};

}  // namespace quizdeck::sandbox
