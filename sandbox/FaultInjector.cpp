/*
 * Holds the fault rules that tests register and hands the matching one to each incoming request.
 * add parses every rule first and stores them only if all are valid. take scans the rules in
 * insertion order under the mutex, returns a copy of the first match, and uses up one of its
 * counts. describe and clear read or empty the same list under that lock.
 */
#include "FaultInjector.h"

#include <algorithm>

namespace quizdeck::sandbox {

namespace {

bool parseRule(const nlohmann::json& object, FaultRule& rule, std::string& error) {
  if (!object.is_object()) {
    error = "a rule must be a JSON object";
    return false;
  }
  // "path" wins over "pathPrefix". A rule whose prefix is absent, empty or not starting with '/'
  // is refused.
  rule.pathPrefix = object.value("path", object.value("pathPrefix", std::string()));
  if (rule.pathPrefix.empty() || rule.pathPrefix[0] != '/') {
    error = "a rule needs \"path\", a path prefix starting with /";
    return false;
  }
  rule.method = object.value("method", std::string());
  // The delay is clamped to 0–60000 ms, so -5 becomes 0 and 90000 becomes 60000.
  rule.delayMs = std::clamp(object.value("delayMs", 0), 0, 60000);
  rule.status = object.value("status", 0);
  rule.body = object.value("body", std::string());
  rule.drop = object.value("drop", false);
  // The default is given as long long so that json::value reads large byte counts at that width.
  rule.cutAfterBytes = object.value("cutAfterBytes", -1LL);
  rule.count = object.value("count", 1);
  // A status of 0 means no status fault; any other value outside 100–599 rejects the rule.
  if (rule.status != 0 && (rule.status < 100 || rule.status > 599)) {
    error = "status must be 100 to 599";
    return false;
  }
  return true;
}

}  // namespace

bool FaultInjector::add(const nlohmann::json& description, std::string& error) {
  const nlohmann::json* list = &description;
  // Accepts {"rules": [...]}, a bare array or a single rule object. The first invalid rule returns
  // false with its error, before anything is stored.
  if (description.is_object() && description.contains("rules")) list = &description["rules"];
  std::vector<FaultRule> parsed;
  if (list->is_array()) {
    for (const auto& item : *list) {
      FaultRule rule;
      if (!parseRule(item, rule, error)) return false;
      parsed.push_back(rule);
    }
  } else {
    FaultRule rule;
    if (!parseRule(*list, rule, error)) return false;
    parsed.push_back(rule);
  }
  std::lock_guard lock(mutex_);
  rules_.insert(rules_.end(), parsed.begin(), parsed.end());
  return true;
}

std::optional<FaultRule> FaultInjector::take(const std::string& method, const std::string& path) {
  // Routes under /__sandbox/ are checked before taking the lock and never consume a rule.
  if (path.rfind("/__sandbox/", 0) == 0) return std::nullopt;
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    // rfind at position 0 is a prefix test: "/api" matches "/api/x" and also "/apiary".
    if (path.rfind(it->pathPrefix, 0) != 0) continue;
    if (!it->method.empty() && it->method != method) continue;
    FaultRule rule = *it;
    // The rule is copied before a positive count is used up and the rule erased at zero. A count
    // of 0 or less is never decremented, so that rule matches until clear.
    if (it->count > 0 && --it->count == 0) rules_.erase(it);
    return rule;
  }
  return std::nullopt;
}

nlohmann::json FaultInjector::describe() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& rule : rules_) {
    out.push_back({{"path", rule.pathPrefix}, {"method", rule.method}, {"delayMs", rule.delayMs},
                   {"status", rule.status}, {"drop", rule.drop}, {"cutAfterBytes", rule.cutAfterBytes},
                   {"count", rule.count}});
  }
  return out;
}

void FaultInjector::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

}  // namespace quizdeck::sandbox
