#pragma once
// The application's notification centre: named notifications with a JSON
// object and user info, delivered synchronously on the posting (main) thread
// to every observer registered for the name, in registration order.
//
// An observer is identified by an address (usually `this`); removeObserver()
// drops all its registrations, also while a notification is being delivered:
// an observer removed during delivery is not called afterwards. The same class
// serves the desktop and the tests. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quizdeck::platform {

struct Notification {
  std::string name;
  nlohmann::json object;    // the sender's value (for example a theme name)
  nlohmann::json userInfo;  // an object, or null when there is none
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  void addObserver(const void* observer, const std::string& name, Handler handler);
  void removeObserver(const void* observer);
  void removeObserver(const void* observer, const std::string& name);
  void post(const std::string& name, nlohmann::json object = nullptr,
            nlohmann::json userInfo = nullptr);
  // Number of registrations for a name; for tests and diagnostics.
  std::size_t observerCount(const std::string& name) const;

 private:
  struct Registration {
    const void* observer;
    std::string name;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<bool> alive;
  };
  std::vector<Registration> registrations_;
};

}  // namespace quizdeck::platform
