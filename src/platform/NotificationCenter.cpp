/*
 * Keeps a flat list of registrations, each holding a shared handler and a shared alive flag.
 * post() delivers to a copy of the matching registrations. The removers clear the flag before
 * erasing, and because the copy shares that flag, a handler removed during delivery is skipped.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace quizdeck::platform {

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     Handler handler) {
  // There is no check for duplicates: registering the same observer and name twice delivers twice
  // and counts twice in observerCount.
  registrations_.push_back({observer, name, std::make_shared<Handler>(std::move(handler)),
                            std::make_shared<bool>(true)});
}

void NotificationCenter::removeObserver(const void* observer) {
  std::erase_if(registrations_, [&](const Registration& r) {
    if (r.observer != observer) return false;
    *r.alive = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
  std::erase_if(registrations_, [&](const Registration& r) {
    if (r.observer != observer || r.name != name) return false;
    *r.alive = false;
    return true;
  });
}

void NotificationCenter::post(const std::string& name, nlohmann::json object,
                              nlohmann::json userInfo) {
  const Notification note{name, std::move(object), std::move(userInfo)};
  // Deliver to a snapshot: handlers may add or remove observers while we run.
  std::vector<Registration> targets;
  for (const auto& r : registrations_)
    if (r.name == name) targets.push_back(r);
  for (const auto& r : targets)
    if (*r.alive) (*r.handler)(note);
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  return static_cast<std::size_t>(std::count_if(registrations_.begin(), registrations_.end(),
                                                [&](const Registration& r) { return r.name == name; }));
}

}  // namespace quizdeck::platform
