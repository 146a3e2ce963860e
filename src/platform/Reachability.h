#pragma once
// Network reachability: whether the machine currently has a route to the
// outside world, and a notice whenever that changes.
//
// The sign-on screen uses it to retry its probe when the network comes back.
// The answer is a hint, not a promise: a reachable network may still fail a
// request, and requests are never held back because of it. Main thread only:
// observers are added, removed and called on the main thread.
//
// Implementations: the Qt shell's (QNetworkInformation, else the polling
// desktop one), desktop/RouteReachability (the routing table, polled from a
// main-loop timer) and headless/SwitchReachability (tests switch it).

#include <functional>
#include <map>
#include <memory>

namespace quizdeck::platform {

class Reachability {
 public:
  using ObserverId = int;
  using Observer = std::function<void(bool reachable)>;

  Reachability() = default;
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;
  virtual ~Reachability() = default;

  virtual bool isReachable() const = 0;
  // Calls `observer` with the new state after every change (not for the
  // current state). Returns an id for removeObserver().
  ObserverId addObserver(Observer observer);
  // Stops calling the observer; unknown ids are ignored. Safe to call from
  // inside an observer (a removed observer is not called afterwards).
  void removeObserver(ObserverId id);
  std::size_t observerCount() const { return observers_.size(); }

 protected:
  // Implementations call this on the main thread after the state changed.
  void notifyObservers(bool reachable);

 private:
  std::map<ObserverId, std::shared_ptr<Observer>> observers_;
  ObserverId nextId_ = 1;
};

}  // namespace quizdeck::platform
