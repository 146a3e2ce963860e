/*
 * Keeps a bounded history of incoming requests, numbered by id, for tests to query. record() turns
 * each request into JSON, entries() filters by id and path prefix, and clear() empties the log.
 */
#include "RequestLog.h"

#include "SandboxContext.h"

namespace quizdeck::sandbox {

void RequestLog::record(const httplib::Request& request) {
  nlohmann::json headers = nlohmann::json::object();
  // Repeated headers are joined with ", ", so two Accept headers "a" and "b" become "a, b".
  for (const auto& [name, value] : request.headers) {
    if (headers.contains(name)) {
      headers[name] = headers[name].get<std::string>() + ", " + value;
    } else {
      headers[name] = value;
    }
  }
  const auto question = request.target.find('?');
  nlohmann::json entry = {
      {"method", request.method},
      {"path", request.path},
      {"query", question == std::string::npos ? std::string() : request.target.substr(question + 1)},
      {"headers", std::move(headers)},
      {"body", request.body},
      {"bodySize", request.body.size()},
      {"time", nowMilliseconds()},
  };
  std::lock_guard lock(mutex_);
  // Ids are handed out under the lock, so they rise in insertion order. clear() does not reset
  // nextId_, so a caller's `since` keeps its meaning after a clear.
  entry["id"] = nextId_++;
  entries_.push_back(std::move(entry));
  while (entries_.size() > capacity_) entries_.pop_front();
}

nlohmann::json RequestLog::entries(int64_t since, const std::string& pathPrefix) const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& entry : entries_) {
    if (entry["id"].get<int64_t>() <= since) continue;
    // rfind at position 0 tests for a prefix: "/cas" matches "/cas/login", and an empty prefix
    // matches every path.
    if (!pathPrefix.empty() && entry["path"].get<std::string>().rfind(pathPrefix, 0) != 0) continue;
    out.push_back(entry);
  }
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace quizdeck::sandbox
